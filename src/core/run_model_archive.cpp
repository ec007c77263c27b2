// The run model's mission archive: keeping what is opened and received,
// opening a pass from it, and exporting from it.
#include <QFile>
#include <cmath>

#include "archive/archive_csv.h"
#include "core/run_model.h"
#include "export/atomic_file.h"

namespace tirvane {

void RunModel::setArchivePath(std::string path) {
  if (path == archivePath_) return;
  // A live session keeps what it heard so far in the archive it began
  // with, and goes on without one: nothing may hand frames to a keeper
  // that is gone.
  if (liveKeeper_) {
    archiveFlushTimer_.stop();
    liveKeeper_ = nullptr;
    routeLiveFrames();
    keeper_->end(true);
  }
  keeper_.reset();
  archive_.reset();
  archiveError_.clear();
  archivePath_ = std::move(path);
}

Archive* RunModel::archive(ArchiveUse use) {
  // An archive opened to read is opened again to keep: only keeping makes
  // one, and only a keeper writes.
  if (archive_ && use == ArchiveUse::Keep && archiveUse_ == ArchiveUse::Read) {
    keeper_.reset();
    archive_.reset();
  }
  if (archive_ || archivePath_.empty()) return archive_.get();
  try {
    archive_ = OpenArchive(archivePath_, use);
    archiveUse_ = use;
    archiveError_.clear();
  } catch (const ArchiveError& error) {
    archiveError_ = QString::fromLocal8Bit(error.what());
  }
  return archive_.get();
}

void RunModel::keepLogBegins() {
  session_.setFrameSink(nullptr);
  if (!keepInArchive_ || !archive(ArchiveUse::Keep)) return;
  if (!keeper_) keeper_ = std::make_unique<ArchiveKeeper>(*archive_, station_);
  session_.setFrameSink(keeper_->beginLog(currentLocalLog_));
}

void RunModel::keepLogEnds(bool whole) {
  session_.setFrameSink(nullptr);
  if (!keeper_) return;
  keeper_->end(whole);
  if (whole && !keeper_->result().empty()) emit archiveGrew();
}

void RunModel::keepLiveBegins(const QString& server) {
  session_.setFrameSink(nullptr);
  liveKeeper_ = nullptr;
  if (keepInArchive_ && archive(ArchiveUse::Keep)) {
    if (!keeper_) keeper_ = std::make_unique<ArchiveKeeper>(*archive_, station_);
    liveKeeper_ = keeper_->beginLive(server.toStdString());
    // What arrived is kept every second: a crash loses at most that.
    if (liveKeeper_) archiveFlushTimer_.start();
  }
  routeLiveFrames();
}

// The live session's frames go to the archive's keeper and the SiDS
// forwarder of this moment: the one place that hands the session its
// sinks, called as a session begins and whenever a sink comes or goes
// during one.
void RunModel::routeLiveFrames() {
  liveSinks_.clear();
  liveSinks_.add(liveKeeper_);
  liveSinks_.add(forwarder_.get());
  session_.setFrameSink(liveSinks_.empty() ? nullptr : &liveSinks_);
}

void RunModel::setSidsForwarding(const std::vector<std::string>& urls, const std::string& queues,
                                 const SidsStation& station) {
  // The old forwarder leaves the live session before it goes: what waits
  // in its queues stays on disk, for a forwarder of the same server now or
  // later. The new one takes the session's next frame.
  std::unique_ptr<SidsForwarder> old = std::move(forwarder_);
  if (live()) routeLiveFrames();
  old.reset();
  if (!urls.empty()) forwarder_ = std::make_unique<SidsForwarder>(urls, queues, station);
  if (live()) routeLiveFrames();
}

void RunModel::keepLiveEnds() {
  archiveFlushTimer_.stop();
  session_.setFrameSink(nullptr);
  liveSinks_.clear();
  liveKeeper_ = nullptr;
  if (keeper_) keeper_->end(true);
  emit archiveGrew();
}

// Why frames were not kept, for the status line; empty when all was well.
QString RunModel::keepingProblem() const {
  if (!keepInArchive_) return {};
  if (!archiveError_.isEmpty()) return QStringLiteral("not kept in the archive: ") + archiveError_;
  if (keeper_ && !keeper_->error().empty())
    return QStringLiteral("not kept in the archive: ") + QString::fromLocal8Bit(keeper_->error().c_str());
  return {};
}

bool RunModel::openPass(std::int64_t timeMs) {
  if (decoding_ || !archive()) return false;
  TelemetryQuery query;
  query.fromMs = timeMs - kPassMinutes * 60'000;
  query.toMs = timeMs + kPassMinutes * 60'000;
  std::vector<ArchivedRecord> records;
  try {
    archive_->queryTelemetry(query, [&](const ArchivedRecord& r) { records.push_back(r); });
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
  logList_.clear();
  failedLogs_.clear();
  report_.clear();
  // Exports are named after a log; a pass has none. Nothing may replace
  // the archive.
  currentLocalLog_.clear();
  currentLog_.clear();
  inputFiles_ = InputFiles{};
  inputFiles_.add(archivePath_);
  emit runStarted();
  int nearest = 1;
  std::int64_t nearestApart = -1;
  for (const ArchivedRecord& r : records) {
    TelemetryRecord record;
    record.timestamp = ArchiveTimeText(r.timeMs);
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
                .arg(recordCount())
                .arg(QString::fromStdString(ArchiveTimeText(timeMs)))
                .arg(kPassMinutes));
  return true;
}

bool RunModel::exportArchiveRange(const std::string& path, std::int64_t fromMs, std::int64_t toMs) {
  if (rangeExport_) {
    setStatus(QStringLiteral("An export of the range is running already"));
    return false;
  }
  if (!archive()) {
    setStatus(archiveError_);
    return false;
  }
  TelemetryQuery query;
  query.fromMs = fromMs;
  query.toMs = toMs;
  for (const ChannelIndex c : chartedChannels()) query.channels.push_back(c);
  InputFiles inputs = inputFiles_;
  inputs.add(archivePath_);
  rangeExport_ = new ArchiveRangeExport(archivePath_, path, std::move(query), decimalMark_, std::move(inputs), this);
  connect(rangeExport_, &ArchiveRangeExport::progress, this, &RunModel::archiveRangeProgress);
  connect(rangeExport_, &ArchiveRangeExport::finished, this, [this](const QString& message, bool written) {
    // Its thread ends as it tells: gone at the next turn of the loop.
    rangeExport_->deleteLater();
    rangeExport_ = nullptr;
    setStatus(message);
    emit archiveRangeFinished(written);
  });
  rangeExport_->start();
  return true;
}

void RunModel::cancelArchiveRange() {
  if (rangeExport_) rangeExport_->cancel();
}

}  // namespace tirvane
