// Every question the window and its controllers put to the user through a
// dialog, in one place: each a function that a test (or a picture maker)
// sets to answer without a dialog. One left empty asks with the real
// dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ui/file_open.h"

class QWidget;

namespace tirvane {

// The server and the folder of a live session (File > Connect...).
struct LiveTarget {
  QString host;
  quint16 port = 0;
  QString folder;
};
using LiveTargetChooser = std::function<std::optional<LiveTarget>(QWidget* parent, const LiveTarget& last)>;
LiveTargetChooser DialogLiveTargetChooser();
// Chart > Save As...: a file dialog that starts at the suggested path and
// gives a name typed without a known ending the type chosen in it.
using ChartFileChooser = std::function<std::optional<QString>(QWidget* parent, const QString& suggested)>;
ChartFileChooser DialogChartFileChooser();

// What File > SiDS Servers... sets: the servers, and the satellite's
// catalog number the reports name.
struct SidsChoice {
  QStringList urls;
  std::optional<int> norad;
};

struct Dialogs {
  FileChooser openFiles;       // File > Open
  FolderChooser openFolder;    // File > Open Folder
  ChartFileChooser chartFile;  // Chart > Save As...
  // Where File > Export Range... writes, suggesting a path.
  std::function<std::optional<QString>(QWidget*, const QString& suggested)> rangeFile;
  // File > Limits..., from the file loaded last.
  std::function<std::optional<QString>(QWidget*, const QString& suggested)> limitsFile;
  // File > Save Layout... (save: true) and Load Layout...
  std::function<std::optional<QString>(QWidget*, const QString& suggested, bool save)> layoutFile;
  LiveTargetChooser liveTarget;  // File > Connect...
  // Before File > Open or closing the window ends a live session: true to go on.
  std::function<bool(QWidget*, const QString& question)> endLive;
  std::function<std::optional<QString>(QWidget*)> elementFile;  // File > Load Elements...
  // File > Station Location..., from the place now.
  std::function<std::optional<QString>(QWidget*, const QString& now)> place;
  // File > SiDS Servers..., from the servers and satellite now.
  std::function<std::optional<SidsChoice>(QWidget*, const SidsChoice& now)> sidsServers;
};

}  // namespace tirvane
