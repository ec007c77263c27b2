// File > Open: choosing logs and decoding them one after the other into one
// run of records, keeping the window alive while a long log is read.
#pragma once

#include <QElapsedTimer>
#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "decoder_session.h"
#include "text_panes.h"

namespace tirvane {

// Asks the user for log files: full paths in the order chosen, or nullopt
// when the dialog was cancelled. Replaceable, so tests need no dialog.
using FileChooser = std::function<std::optional<QStringList>(QWidget* parent)>;

// Qt's multi-select open dialog with the filters "Log Files (*.kss)",
// "Text Files (*.txt)" and "All Files (*.*)".
FileChooser DialogFileChooser();

// The chosen names are refused when the folder and the names, one separator
// each, take more than this many characters.
inline constexpr int kMaxSelectionCharacters = 2048;
bool SelectionTooLong(const QStringList& paths);
extern const QString kTooManyFilesMessage;

class LogOpener : public QObject {
  Q_OBJECT
 public:
  // What the window does around the decoding.
  struct Steps {
    std::function<void()> reset;        // before the first file: labels and value boxes
    std::function<void()> fileDecoded;  // after every file: counter, chart, record view
    std::function<void(bool busy)> busy;  // commands off while decoding, on again after
  };

  LogOpener(QWidget& window, DecoderSession& session, TextPanes& panes, QLineEdit& status,
            Steps steps, QObject* parent = nullptr);

  void setChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  // The menu command: asks for files, then decodes them. A cancelled dialog
  // changes nothing.
  void OpenLogFiles();
  // Decodes these files as if they had been chosen (drops, tests).
  void openPaths(const QStringList& paths);
  // The same for paths as the file system spells them (the command line):
  // a name that is not valid UTF-8 is read as it stands.
  void openLocalPaths(std::vector<std::string> paths);

  bool decoding() const { return decoding_; }
  // Ends a running decode after the current frame (the window is closing).
  void stop() { stopRequested_ = true; }

  // The chosen paths and the last decoded one, as shown to the user.
  const QStringList& List3() const { return list3_; }
  const QString& CurrentInputPath() const { return currentInputPath_; }
  // The last decoded path as the file system spells it, for the exports.
  const std::string& currentLocalPath() const { return currentLocalPath_; }
  // The logs of the last open, which no export may replace.
  const InputFiles& inputFiles() const { return inputFiles_; }
  // Logs of the last open that could not be read.
  int failureCount() const { return failureCount_; }

 private:
  bool pump(const DecodeProgress& progress, int fileNumber, int fileCount);
  QString progressText(int fileNumber, int fileCount, int percent) const;

  QWidget& window_;
  DecoderSession& session_;
  TextPanes& panes_;
  QLineEdit& status_;
  Steps steps_;
  FileChooser chooser_;
  QStringList list3_;
  QString currentInputPath_;
  std::string currentLocalPath_;
  InputFiles inputFiles_;
  int failureCount_ = 0;
  bool decoding_ = false;
  bool stopRequested_ = false;
  QElapsedTimer sincePump_;
};

}  // namespace tirvane
