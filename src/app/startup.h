// What runs before the main window is first shown: the image folder's
// default, conf.ini, and the Info window behind the "Info" menu.
#pragma once

#include "app/configuration.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/info_window.h"
#include "ui/main_window.h"

namespace tirvane {

struct StartUpPaths {
  QString programDirectory;     // the folder that holds the program
  QString userConfigDirectory;  // ~/.config/tirvane-decoder
  QString picturesDirectory;    // the user's pictures folder
};

StartUpPaths SystemStartUpPaths();

// conf.ini beside the program, or in the user's configuration folder when
// there is none beside the program (an installed program's folder is not
// the user's to write).
QString ConfigurationPath(const StartUpPaths& paths);

// The image folder before conf.ini: the program's folder, or the user's
// pictures folder when the program's folder cannot be written to.
QString DefaultImageDirectory(const StartUpPaths& paths);

// Sets the image folder and the screenshot button from the defaults and
// conf.ini, and returns what conf.ini said. A missing or unreadable
// conf.ini leaves the defaults.
Configuration LoadConfiguration(MainWindow& window, const StartUpPaths& paths);

// Shows the one Info window, creating it on first use.
class InfoWindowHost : public QObject {
  Q_OBJECT
 public:
  explicit InfoWindowHost(MainWindow& window);
  void show();
  InfoWindow* window() const { return info_; }

 private:
  MainWindow& main_;
  QPointer<InfoWindow> info_;
};

}  // namespace tirvane
