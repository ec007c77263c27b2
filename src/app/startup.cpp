/*
 * Finds the folders the program starts from, settles where conf.ini and images are, and puts the
 * result into the main window; it also ties the Info action to a single window. The application
 * object must exist before SystemStartUpPaths asks for the program's folder.
 */
#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/configuration.h"
#include "app/info_window.h"
#include "core/text_codec.h"

namespace tirvane {

StartUpPaths SystemStartUpPaths() {
  return {QCoreApplication::applicationDirPath(),
          QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
              .filePath(QStringLiteral("tirvane-decoder")),
          QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)};
}

QString ConfigurationPath(const StartUpPaths& paths) {
  const QString beside = QDir(paths.programDirectory).filePath(QStringLiteral("conf.ini"));
  // Without a user folder this path is returned even if no file is there, so callers must cope
  // with one that does not exist.
  if (QFileInfo::exists(beside) || paths.userConfigDirectory.isEmpty()) return beside;
  return QDir(paths.userConfigDirectory).filePath(QStringLiteral("conf.ini"));
}

QString DefaultImageDirectory(const StartUpPaths& paths) {
  const QFileInfo program(paths.programDirectory);
  const QString folder =
      program.isWritable() || paths.picturesDirectory.isEmpty() ? paths.programDirectory
                                                                : paths.picturesDirectory;
  // The result ends in a slash: /opt/x becomes /opt/x/, while / stays as it is.
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

Configuration LoadConfiguration(MainWindow& window, const StartUpPaths& paths) {
  Configuration config;
  config.imageDirectory = QFile::encodeName(DefaultImageDirectory(paths)).toStdString();
  if (const auto text = ReadConfigurationFile(LocalPath(ConfigurationPath(paths))))
    ApplyConfigurationText(*text, config);
  // Kept as bytes: a folder name need not be UTF-8.
  window.model().exportSettings().imageDirectory = config.imageDirectory;
  window.setScreenshotButtonVisible(config.screenshotButton);
  return config;
}

// The window is the parent and deletes its children, so a host on the stack must be declared after
// the window to be destroyed first.
InfoWindowHost::InfoWindowHost(MainWindow& window) : QObject(&window), main_(window) {
  connect(window.parts().info, &QAction::triggered, this, &InfoWindowHost::show);
}

// The QPointer turns null if the Info window is deleted, and the next call then builds a new one.
// The archive's path and station are passed only at creation.
void InfoWindowHost::show() {
  // Not modal: the main window stays usable beside it.
  if (!info_)
    info_ = new InfoWindow(&main_, QFile::decodeName(main_.model().missionArchive().path().c_str()),
                           QString::fromStdString(main_.model().missionArchive().station()));
  info_->show();
  info_->raise();
  info_->activateWindow();
}

}  // namespace tirvane
