// The mission archive as the window (and a chart of it) uses it: where it
// is, the station what is kept is kept under, whether what is opened and
// received is kept (File > Keep in Archive), the archive opened to read in
// the caller's thread, the writer that keeps on a thread of its own, and
// File > Export Range... over it.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "core/archive_writer.h"
#include "export/atomic_file.h"
#include "limits/limits.h"

namespace tirvane {

class ArchiveRangeExport;

class MissionArchive : public QObject {
  Q_OBJECT

 public:
  explicit MissionArchive(QObject* parent = nullptr);
  ~MissionArchive() override;

  // Where the archive is; it is opened at first use. A new place lets the
  // writer of the old one go (leaving() comes first).
  void setPath(std::string path);
  const std::string& path() const { return path_; }
  void setStation(std::string station) { station_ = std::move(station); }
  const std::string& station() const { return station_; }
  // Every log opened and every live session is kept while this is on (each
  // log whole or not at all, a session as it comes).
  void setKeeping(bool on) { keeping_ = on; }
  bool keeping() const { return keeping_; }

  // The archive opened to read, at first use; nullptr when it cannot be
  // opened (readError() says why). Reading makes no archive where there is
  // none; keeping does, on the writer's thread.
  Archive* reader();
  const QString& readError() const { return readError_; }

  // The writer, made at first use while keeping is on (writerMade() tells
  // of it before it is handed out); nullptr while keeping is off or no
  // place is set.
  ArchiveWriter* writer();
  // The writer if there is one, without making it.
  ArchiveWriter* writerIfMade() const { return writer_.get(); }
  // Logs, a live session or element sets are being kept: the archive's
  // answers are still to come.
  bool busy() const { return writer_ && writer_->busy(); }

  // The archive's records of a query written to a file as --query writes
  // them, on a thread of its own with a connection of its own
  // (rangeProgress, then rangeFinished); false when one runs already.
  bool exportRange(const std::string& outPath, TelemetryQuery query, char decimalMark, InputFiles inputs,
                   std::optional<Limits> limits);
  // Ends the export running, leaving no file.
  void cancelRange();
  bool exportingRange() const { return rangeExport_ != nullptr; }

 signals:
  void leaving();  // the place changes: the writer goes once this returns
  void writerMade(ArchiveWriter* writer);
  void grew();  // the writer kept more
  void rangeProgress(int percent);
  void rangeFinished(bool written, const QString& message);

 private:
  std::string path_;
  std::string station_;
  bool keeping_ = false;
  std::unique_ptr<Archive> reader_;
  QString readError_;
  std::unique_ptr<ArchiveWriter> writer_;
  ArchiveRangeExport* rangeExport_ = nullptr;  // a child while it runs
};

}  // namespace tirvane
