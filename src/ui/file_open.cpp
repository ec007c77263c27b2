#include "file_open.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "text_codec.h"

namespace tirvane {
namespace {

// Pending events run at most this often while a log is decoded: often
// enough to keep the window alive, rarely enough not to slow decoding.
constexpr int kPumpIntervalMs = 30;

}  // namespace

const QString kTooManyFilesMessage = QStringLiteral("Es wurden zu viele Dateien ausgewählt!");

FileChooser DialogFileChooser() {
  return [](QWidget* parent) -> std::optional<QStringList> {
    const QStringList paths = QFileDialog::getOpenFileNames(
        parent, QString(), QString(),
        QStringLiteral("Log Files (*.kss);;Text Files (*.txt);;All Files (*.*)"));
    if (paths.isEmpty()) return std::nullopt;
    return paths;
  };
}

bool SelectionTooLong(const QStringList& paths) {
  if (paths.isEmpty()) return false;
  qsizetype length = QFileInfo(paths.front()).absolutePath().size();
  for (const QString& path : paths) length += 1 + QFileInfo(path).fileName().size();
  return length > kMaxSelectionCharacters;
}

LogOpener::LogOpener(QWidget& window, DecoderSession& session, TextPanes& panes,
                     QLineEdit& status, Steps steps, QObject* parent)
    : QObject(parent),
      window_(window),
      session_(session),
      panes_(panes),
      status_(status),
      steps_(std::move(steps)),
      chooser_(DialogFileChooser()) {}

void LogOpener::OpenLogFiles() {
  if (decoding_) return;
  const std::optional<QStringList> chosen = chooser_(&window_);
  if (!chosen || chosen->isEmpty()) return;
  openPaths(*chosen);
}

QString LogOpener::progressText(int fileNumber, int fileCount, int percent) const {
  return QStringLiteral("Decoding %1 (file %2 of %3): %4%")
      .arg(QFileInfo(currentInputPath_).fileName())
      .arg(fileNumber)
      .arg(fileCount)
      .arg(percent);
}

bool LogOpener::pump(const DecodeProgress& progress, int fileNumber, int fileCount) {
  if (sincePump_.elapsed() < kPumpIntervalMs) return !stopRequested_;
  const int percent =
      progress.bytesTotal ? static_cast<int>(progress.bytesRead * 100 / progress.bytesTotal) : 0;
  panes_.flush();
  status_.setText(progressText(fileNumber, fileCount, percent));
  QCoreApplication::processEvents();
  sincePump_.restart();
  return !stopRequested_;
}

void LogOpener::openPaths(const QStringList& paths) {
  std::vector<std::string> local;
  for (const QString& path : paths) local.push_back(LocalPath(path));
  openLocalPaths(std::move(local));
}

void LogOpener::openLocalPaths(std::vector<std::string> paths) {
  if (decoding_ || paths.empty()) return;
  QStringList shown;
  for (const std::string& path : paths) shown << QFile::decodeName(path.c_str());
  if (SelectionTooLong(shown)) {
    QMessageBox::warning(&window_, window_.windowTitle(), kTooManyFilesMessage, QMessageBox::Ok);
    return;
  }

  steps_.reset();
  session_.beginRun();
  panes_.resetDump();
  list3_ = shown;
  inputFiles_ = InputFiles{};
  for (const std::string& path : paths) inputFiles_.add(path);
  decoding_ = true;
  stopRequested_ = false;
  steps_.busy(true);

  QStringList failures;
  const int fileCount = static_cast<int>(list3_.size());
  for (int i = 0; i < fileCount && !stopRequested_; ++i) {
    currentInputPath_ = list3_[i];
    currentLocalPath_ = paths[static_cast<std::size_t>(i)];
    status_.setText(progressText(i + 1, fileCount, 0));
    QCoreApplication::processEvents();
    sincePump_.start();
    window_.setCursor(Qt::WaitCursor);
    const FileOutcome outcome = session_.DecodeLogFile(
        currentLocalPath_,
        [&](const DecodeProgress& progress) { return pump(progress, i + 1, fileCount); });
    panes_.flush();
    window_.unsetCursor();
    if (outcome.status == FileOutcome::Status::CannotOpen ||
        outcome.status == FileOutcome::Status::ReadError)
      failures << currentInputPath_ + QStringLiteral(" could not be read: ") +
                      QString::fromLocal8Bit(outcome.reason.c_str());
    steps_.fileDecoded();
  }
  decoding_ = false;
  failureCount_ = static_cast<int>(failures.size());
  steps_.busy(false);

  if (!failures.isEmpty()) {
    status_.setText(failures.join(QStringLiteral("; ")));
  } else if (const auto lost = session_.framesNotStored()) {
    status_.setText(QStringLiteral("%1 telemetry frames were not stored: the decoder holds at "
                                   "most %2 records")
                        .arg(lost)
                        .arg(TelemetryStore::kCapacity));
  } else {
    status_.setText(QStringLiteral("%1 records decoded from %2 file%3")
                        .arg(session_.RecordCount())
                        .arg(fileCount)
                        .arg(fileCount == 1 ? "" : "s"));
  }
}

}  // namespace tirvane
