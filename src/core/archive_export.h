// Export Range over the mission: the archive's records in a range written
// as CSV on a thread of its own, with a connection of its own, so that the
// window goes on answering however long the mission. It tells how far it
// got and can be cancelled; a cancelled or failed export leaves no file.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "archive/archive.h"
#include "export/atomic_file.h"
#include "limits/limits.h"

namespace tirvane {

class ArchiveRangeExport : public QObject {
  Q_OBJECT

 public:
  // `inputs`: files the export must never replace (the archive among them).
  // With `limits`, each value's level in a column after it.
  ArchiveRangeExport(std::string archivePath, std::string outPath, TelemetryQuery query, char decimalMark,
                     InputFiles inputs, std::optional<Limits> limits, QObject* parent = nullptr);
  ~ArchiveRangeExport() override;  // cancels, and waits for the thread

  void start();
  void cancel() { cancelled_ = true; }

 signals:
  // How far through the range's time the export is, 0 to 100.
  void progress(int percent);
  // The end: the writer's message, that it was cancelled, or why it failed.
  void finished(const QString& message, bool written);

 private:
  void run();

  std::string archivePath_, outPath_;
  TelemetryQuery query_;
  char decimalMark_;
  InputFiles inputs_;
  std::optional<Limits> limits_;
  std::atomic<bool> cancelled_{false};
  std::thread thread_;
};

}  // namespace tirvane
