// The run model's mission archive: keeping what is opened and received,
// opening a pass from it, and exporting from it.
#include <QFile>
#include <cmath>

#include "archive/archive_csv.h"
#include "core/run_model.h"
#include "export/atomic_file.h"

namespace tirvane {

// What the mission archive's writer answers, in the run's status and
// report; wired once, when the writer is made.
void RunModel::wireWriter(ArchiveWriter* writer) {
  connect(writer, &ArchiveWriter::logKept, this, [this](quint64 log, const QString& result, const QString& error) {
    // A log found kept already is answered before its decoding ends.
    const QString said = error.isEmpty() ? result : QStringLiteral("not kept: ") + error;
    // Kept for its report part only while that log is still being read
    // and will get a part of its own.
    if (archiveLines_.count(log)) sayKept(log, said);
    else if (decoding_ && fileOpen_ && log == keptLog_ && nextFile_ < kLogsReportedSingly)
      archiveAnswers_[log] = said;
    if (!error.isEmpty()) {
      keepingError_ = error;
      keepingNews_ = true;
    }
  });
  connect(writer, &ArchiveWriter::idle, this, &RunModel::keepingSettled);
  connect(writer, &ArchiveWriter::liveKept, this, [this](const QString& error) {
    keepingError_ = error;
    if (live()) showLiveStatus();
  });
  connect(writer, &ArchiveWriter::elementSetsKept, this, [this](const QString& error) {
    const qsizetype at = status_.indexOf(kKeepingElements);
    if (at < 0) return;
    setStatus(QString(status_).replace(at, kKeepingElements.size(),
                                       error.isEmpty() ? QStringLiteral(", kept in the archive")
                                                       : QStringLiteral(" (not kept in the archive: %1)").arg(error)),
              statusDetail_);
  });
}

// The archive's answer for a log, in its place in the decode report.
void RunModel::sayKept(std::uint64_t log, const QString& said) {
  const auto it = archiveLines_.find(log);
  if (!said.isEmpty()) reportParts_[it->second] = QStringLiteral("  archive: ") + said + QLatin1Char('\n');
  archiveLines_.erase(it);
}

// The archive has answered all it was given: the status line of a
// finished open says how keeping went.
void RunModel::keepingSettled() {
  if (decoding_ || live()) return;
  QString text = status_;
  if (text.endsWith(kKeepingLogs)) text.chop(kKeepingLogs.size());
  else if (!keepingNews_) return;
  keepingNews_ = false;
  if (const QString problem = keepingProblem(); !problem.isEmpty() && !text.endsWith(problem))
    text += QStringLiteral("; ") + problem;
  if (text != status_) setStatus(text, statusDetail_);
}

void RunModel::keepLogBegins() {
  session_.setFrameSink(nullptr);
  keptLog_ = 0;
  ArchiveWriter* w = writer();
  if (!w) return;
  keptLog_ = w->beginLog(logs_.currentLocal, archive_.station());
  session_.setFrameSink(w->sink());
}

void RunModel::keepLogEnds(bool whole) {
  session_.setFrameSink(nullptr);
  if (ArchiveWriter* w = archive_.writerIfMade(); w && keptLog_) w->endLog(whole);
}

void RunModel::setSidsForwarding(const std::vector<std::string>& urls, const std::string& queues,
                                 const SidsStation& station) {
  // The old forwarder leaves the live session as it goes: what waits in
  // its queues stays on disk, for a forwarder of the same server now or
  // later. The new one takes the session's next frame.
  forwarder_.reset();
  if (!urls.empty()) forwarder_ = std::make_unique<SidsForwarder>(urls, queues, station);
  if (live_) live_->forwardTo(forwarder_.get());
}

// Why frames were not kept, for the status line; empty when all was well.
QString RunModel::keepingProblem() const {
  if (!archive_.keeping() || keepingError_.isEmpty()) return {};
  return QStringLiteral("not kept in the archive: ") + keepingError_;
}

bool RunModel::openPass(std::int64_t timeMs) {
  Archive* archive = archive_.reader();
  if (decoding_ || !archive) return false;
  TelemetryQuery query;
  query.fromMs = timeMs - kPassMinutes * 60'000;
  query.toMs = timeMs + kPassMinutes * 60'000;
  std::vector<ArchivedRecord> records;
  try {
    archive->queryTelemetry(query, [&](const ArchivedRecord& r) { records.push_back(r); });
  } catch (const ArchiveError& error) {
    setStatus(QString::fromLocal8Bit(error.what()));
    return false;
  }
  if (records.empty()) {
    setStatus(QStringLiteral("The archive holds no records within %1 minutes of %2")
                  .arg(kPassMinutes)
                  .arg(QString::fromStdString(ArchiveTimeText(timeMs))));
    return false;
  }
  if (live()) disconnectLive();
  session_.beginRun();
  paths_.clear();
  logs_.shown.clear();
  logs_.failed.clear();
  reportParts_.clear();
  archiveLines_.clear();
  // Exports are named after a log; a pass has none. Nothing may replace
  // the archive.
  logs_.currentLocal.clear();
  logs_.current.clear();
  logs_.inputs = InputFiles{};
  logs_.inputs.add(archive_.path());
  emit runStarted();
  int nearest = 1;
  std::int64_t nearestApart = -1;
  for (const ArchivedRecord& r : records) {
    TelemetryRecord record;
    record.timestamp = ArchiveTimeText(r.timeMs);
    record.timeMs = r.timeMs;
    record.values = r.values;
    record.stationGiven = r.stationGiven;
    const auto n = session_.appendRecord(record);
    if (!n) break;
    if (const std::int64_t apart = std::abs(r.timeMs - timeMs); nearestApart < 0 || apart < nearestApart) {
      nearest = *n;
      nearestApart = apart;
    }
  }
  emit fileDecoded();
  showRecord(nearest);
  setStatus(QStringLiteral("%1 records of the pass at %2 from the archive (%3 minutes either side)")
                .arg(session_.recordCount())
                .arg(QString::fromStdString(ArchiveTimeText(timeMs)))
                .arg(kPassMinutes));
  return true;
}

bool RunModel::exportArchiveRange(const std::string& path, std::int64_t fromMs, std::int64_t toMs) {
  if (archive_.exportingRange()) {
    setStatus(QStringLiteral("An export of the range is running already"));
    return false;
  }
  if (!archive_.reader()) {
    setStatus(archive_.readError());
    return false;
  }
  TelemetryQuery query;
  query.fromMs = fromMs;
  query.toMs = toMs;
  for (const ChannelIndex c : charted_.all()) query.channels.push_back(c);
  // With limits loaded, each value's level beside it.
  return archive_.exportRange(path, std::move(query), decimalMark_, logs_.inputs,
                              book_.limits() ? std::optional<Limits>(*book_.limits()) : std::nullopt);
}

}  // namespace tirvane
