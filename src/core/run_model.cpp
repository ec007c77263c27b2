#include "core/run_model.h"

#include <algorithm>

#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "archive/archive_csv.h"
#include "core/chart_series.h"
#include "core/run_exports.h"
#include "core/text_codec.h"
#include "export/csv_export.h"

namespace tirvane {
namespace {

QString Shown(const std::string& localPath) { return QFile::decodeName(localPath.c_str()); }

std::uint64_t PassedOver(const DecodeReport& r) {
  return r.cutOffAtEnd + r.tooShort + r.beyondStore + r.truncated + r.badEscapes;
}

}  // namespace

RunModel::RunModel(char decimalMark, QObject* parent)
    : QObject(parent), decimalMark_(decimalMark), book_(decimalMark) {
  stepTimer_.setInterval(0);
  connect(&stepTimer_, &QTimer::timeout, this, &RunModel::decodeSome);
  // A decoded run's records judged in their order; a live session's are
  // judged as they come, by the limits it began with.
  connect(this, &RunModel::fileDecoded, this, [this] {
    if (!live_) book_.judgeRun(session_.store());
  });
  connect(this, &RunModel::runStarted, &book_, &AlarmBook::clear);
  // A live session keeps what it heard so far in the archive it began
  // with, and goes on without one: nothing may hand frames to a writer
  // that is gone.
  connect(&archive_, &MissionArchive::leaving, this, [this] {
    if (live_) live_->setSink(LiveSession::Sink::Archive, nullptr);
  });
  connect(&archive_, &MissionArchive::writerMade, this, &RunModel::wireWriter);
  connect(&archive_, &MissionArchive::rangeFinished, this,
          [this](bool, const QString& message) { setStatus(message); });
}

RunModel::~RunModel() {
  disconnectLive();
  session_.setPaneSink(nullptr);
}

void RunModel::setStatus(const QString& text, const QString& detail) {
  status_ = text;
  statusDetail_ = detail;
  emit statusChanged(status_);
}

// --- Opening logs ----------------------------------------------------------

void RunModel::openLogs(std::vector<std::string> paths, const QString& folder,
                        const std::vector<std::string>& unreadableFolders) {
  if (decoding_ || paths.empty()) return;
  folder_ = folder;
  unreadableFolders_.clear();
  for (const std::string& why : unreadableFolders) unreadableFolders_ << Shown(why);
  givenPaths_ = paths;
  logs_.failed.clear();
  // Paths are kept whole, so that every message says where.
  for (std::string& path : paths) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    if (!ec) path = absolute.string();
  }
  if (live()) disconnectLive();
  session_.beginRun();
  paths_ = std::move(paths);
  nextFile_ = 0;
  fileOpen_ = false;
  logs_.shown.clear();
  logs_.inputs = InputFiles{};
  for (const std::string& path : paths_) {
    logs_.shown << Shown(path);
    logs_.inputs.add(path);
  }
  failures_.clear();
  report_.clear();
  keepingError_.clear();
  keepingNews_ = false;
  openTotals_ = DecodeReport{};
  furtherTotals_ = DecodeReport{};
  filesDone_ = false;
  decoding_ = true;
  cancelRequested_ = false;
  emit runStarted();
  emit busyChanged(true);
  beginNextFile();
  stepTimer_.start();
}

void RunModel::cancelDecoding() {
  if (decoding_) cancelRequested_ = true;
}

void RunModel::finishDecoding() {
  while (decoding_) {
    if (archive_.writerIfMade() && archive_.writerIfMade()->behind()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    decodeSome();
  }
}

void RunModel::beginNextFile() {
  logs_.currentLocal = paths_[nextFile_];
  logs_.current = logs_.shown[static_cast<qsizetype>(nextFile_)];
  setStatus(progressText());
  const FileOutcome opened = session_.beginLogFile(logs_.currentLocal);
  fileOpen_ = opened.ok();
  if (fileOpen_) keepLogBegins();
  if (!fileOpen_) {
    logs_.failed.push_back({givenPaths_[nextFile_], opened.reason});
    failures_ << logs_.current + QStringLiteral(" could not be read: ") +
                     QString::fromLocal8Bit(opened.reason.c_str());
    ++nextFile_;
    filesDone_ = true;
  }
}

QString RunModel::progressText() const {
  const DecodeProgress progress = session_.stepProgress();
  const int percent =
      progress.bytesTotal ? static_cast<int>(progress.bytesRead * 100 / progress.bytesTotal) : 0;
  return QStringLiteral("Decoding %1 (file %2 of %3): %4%")
      .arg(QFileInfo(logs_.current).fileName())
      .arg(nextFile_ + 1)
      .arg(paths_.size())
      .arg(percent);
}

// One turn: decodes blocks until the budget is spent, then lets the window
// run. Between turns nothing of the run is half done.
void RunModel::decodeSome() {
  // Frames wait for the archive (another program writing): the decoding
  // pauses until it has caught up, the window answering meanwhile.
  if (archive_.writerIfMade() && archive_.writerIfMade()->behind() && !cancelRequested_) {
    stepTimer_.setInterval(kArchiveWaitMs);
    const QString why = archive_.writerIfMade()->waitingFor();
    setStatus(progressText() + QStringLiteral(" · waiting for the archive") +
              (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    return;
  }
  stepTimer_.setInterval(0);
  QElapsedTimer spent;
  spent.start();
  while (decoding_ && !cancelRequested_ && spent.elapsed() < kStepBudgetMs && !(archive_.writerIfMade() && archive_.writerIfMade()->behind())) {
    if (!fileOpen_) {
      if (nextFile_ >= paths_.size()) break;
      beginNextFile();
      continue;
    }
    const std::optional<FileOutcome> outcome = session_.decodeLogStep();
    if (!outcome) continue;
    fileOpen_ = false;
    keepLogEnds(outcome->ok());
    if (!outcome->ok()) logs_.failed.push_back({givenPaths_[nextFile_], outcome->reason});
    if (!outcome->ok())
      failures_ << logs_.current + QStringLiteral(" could not be read: ") +
                       QString::fromLocal8Bit(outcome->reason.c_str());
    // The report names the first logs one by one and sums up the rest:
    // a folder of 100,000 logs must not make a report of 84 million
    // characters.
    if (nextFile_ < kLogsReportedSingly) {
      // The archive's line beside it, when it has answered or once it does.
      report_.addLog(QString::fromLocal8Bit(ReportText(logs_.currentLocal, session_.fileReport()).c_str()), keptLog_);
    }
    else
      furtherTotals_ += session_.fileReport();
    openTotals_ += session_.fileReport();
    ++nextFile_;
    filesDone_ = true;
  }
  // The views show the run anew once a turn, not after every log.
  if (filesDone_) {
    filesDone_ = false;
    clampShownRecord();
    emit panesDue();
    emit fileDecoded();
  }
  emit panesDue();
  if (cancelRequested_ || (!fileOpen_ && nextFile_ >= paths_.size())) {
    finishOpen();
    return;
  }
  if (fileOpen_) setStatus(progressText());
}

void RunModel::finishOpen() {
  stepTimer_.stop();
  const bool cancelled = cancelRequested_ && (fileOpen_ || nextFile_ < paths_.size());
  if (fileOpen_) {
    session_.abandonLogFile();
    keepLogEnds(false);
    fileOpen_ = false;
    clampShownRecord();
    emit fileDecoded();
  }
  decoding_ = false;
  cancelRequested_ = false;
  logs_.failures = static_cast<int>(failures_.size());
  if (paths_.size() > kLogsReportedSingly) {
    const std::size_t further = std::min(nextFile_, paths_.size()) - kLogsReportedSingly;
    report_.add(QString::fromLocal8Bit(
        ReportText("the " + std::to_string(further) + " further logs together", furtherTotals_).c_str()));
  }
  const QStringList failuresNamed = failures_.mid(0, kLogsReportedSingly);
  for (const QString& failure : failuresNamed) report_.add(failure + QLatin1Char('\n'));
  if (failures_.size() > failuresNamed.size())
    report_.add(QStringLiteral("and %1 more logs could not be read\n").arg(failures_.size() - failuresNamed.size()));
  for (const QString& folder : unreadableFolders_) report_.add(folder + QLatin1Char('\n'));
  emit busyChanged(false);

  const auto fileCount = static_cast<int>(paths_.size());
  if (failures_.size() == 1) {
    setStatus(failures_.front(), failures_.front());
  } else if (!failures_.isEmpty()) {
    // Summed up; every path and reason in the tooltip and the decode report.
    setStatus(QStringLiteral("%1 of %2 logs could not be read").arg(failures_.size()).arg(fileCount),
              failuresNamed.join(QLatin1Char('\n')) +
                  (failures_.size() > failuresNamed.size()
                       ? QStringLiteral("\nand %1 more").arg(failures_.size() - failuresNamed.size())
                       : QString()));
  } else if (cancelled) {
    setStatus(QStringLiteral("Decoding cancelled: %1 records decoded").arg(session_.recordCount()));
  } else if (const auto lost = session_.framesNotStored()) {
    setStatus(QStringLiteral("%1 telemetry frames were not stored: the decoder holds at "
                             "most %2 records")
                  .arg(lost)
                  .arg(TelemetryStore::kCapacity));
  } else {
    QString text = QStringLiteral("%1 records decoded from %2 file%3")
                       .arg(session_.recordCount())
                       .arg(fileCount)
                       .arg(fileCount == 1 ? "" : "s");
    if (!folder_.isEmpty()) text += QStringLiteral(" in ") + folder_;
    // Folders under it that could not be looked into are named.
    if (unreadableFolders_.size() == 1)
      text += QStringLiteral("; ") + unreadableFolders_.front();
    else if (!unreadableFolders_.isEmpty())
      text += QStringLiteral("; %1 folders could not be read (File > Decode Report...)")
                  .arg(unreadableFolders_.size());
    // Why a log gave fewer records than expected, in short; the whole
    // report is one menu command away.
    if (PassedOver(openTotals_) > 0)
      text += QStringLiteral("; ") + QString::fromStdString(PassedOverText(openTotals_)) +
              QStringLiteral(" (File > Decode Report...)");
    // Limits that could not be read leave the run without alarms: said
    // with every run, not only when they were read.
    if (!book_.limits() && !book_.problem().isEmpty()) text += QStringLiteral("; ") + book_.problem();
    setStatus(text);
  }
  // Frames the archive could not take are named after the rest.
  keepingNews_ = false;
  if (const QString problem = keepingProblem(); !problem.isEmpty())
    setStatus(status_ + QStringLiteral("; ") + problem, statusDetail_);
  else if (archive_.busy())
    setStatus(status_ + kKeepingLogs, statusDetail_);
}

QString RunModel::decodeReport() const {
  if (live_) {
    QString text = QString::fromLocal8Bit(ReportText(pendingLiveLog_, live_->decoder().report()).c_str());
    // The frames counted are the session's; the window holds the newest.
    if (session_.store().recordsDropped() > 0)
      text += QStringLiteral("The window holds the newest %1 of the %2 records received; the session log keeps "
                             "every frame.\n")
                  .arg(session_.recordCount())
                  .arg(liveGlance().recordsReceived);
    return text;
  }
  return report_.text();
}

// --- What is shown ---------------------------------------------------------

void RunModel::clampShownRecord() {
  shownRecord_ = std::clamp(shownRecord_, 1, std::max(1, session_.recordCount()));
}

void RunModel::showRecord(int n) {
  shownRecord_ = n;
  clampShownRecord();
  emit shownRecordChanged(shownRecord_);
}

std::vector<int> RunModel::recordsInView() const {
  const auto [lower, upper] = charted_.rangeInView();
  return RecordsInRange(PlaceRecords(session_.store(), charted_.timeAxis()).keys, lower, upper);
}

// --- Commands --------------------------------------------------------------

void RunModel::writeExport(Export kind) {
  if (const std::optional<QString> said =
          WriteRunExport(kind, logs_.currentLocal, exportStore(), shownRecord_, decimalMark_, logs_.inputs))
    setStatus(*said);
}

void RunModel::writeRangeFile(const std::string& path) {
  const std::string text =
      RangeCsvText(session_.store(), charted_.all(), recordsInView(), decimalMark_);
  const WriteOutcome outcome = WriteWholeFile(path, text, &logs_.inputs);
  setStatus(QFile::decodeName(outcome.message().c_str()));
}

// --- Live reception --------------------------------------------------------

bool RunModel::connectTo(const QString& host, quint16 port, const std::string& folder) {
  if (decoding_) return false;
  disconnectLive();
  const QString name = QStringLiteral("tirvane-%1.kss")
                           .arg(QDateTime::currentDateTimeUtc().toString(
                               QStringLiteral("yyyyMMdd-HHmmss")));
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += QFile::encodeName(name).toStdString();
  auto log = std::make_unique<LiveLog>();
  if (!log->open(path)) {
    setStatus(Shown(path) + QStringLiteral(" could not be written: ") +
              QString::fromLocal8Bit(log->error().c_str()));
    return false;
  }

  // The run shown stays until the session's first bytes arrive: a server
  // that is not there yet takes nothing away.
  liveRunBegun_ = false;
  book_.endLive();
  pendingLiveLog_ = path;
  keepingError_.clear();
  lastFrame_.invalidate();
  live_ = std::make_unique<LiveSession>(session_, std::move(log));
  connect(live_.get(), &LiveSession::firstBytes, this, &RunModel::beginLiveRun);
  connect(live_.get(), &LiveSession::connected, this, [this] {
    liveState_.clear();
    showLiveStatus();
  });
  connect(live_.get(), &LiveSession::fed, this, [this](bool frames) {
    if (frames) lastFrame_.start();
  });
  connect(live_.get(), &LiveSession::batchDue, this, &RunModel::applyLiveBatch);
  connect(live_.get(), &LiveSession::logFailed, this, [this](const std::string& reason) {
    disconnectLive();
    setStatus(logs_.current + QStringLiteral(" could not be written: ") +
              QString::fromLocal8Bit(reason.c_str()));
  });
  connect(live_.get(), &LiveSession::lost, this, [this](const QString& reason) {
    liveState_ = QStringLiteral("connection lost: %1; trying again").arg(reason);
    applyLiveBatch();
  });
  connect(live_.get(), &LiveSession::refused, this, [this](const QString& reason) {
    liveState_ = QStringLiteral("cannot connect: %1; trying again").arg(reason);
    showLiveStatus();
  });
  liveState_ = QStringLiteral("connecting");
  live_->start(host, port, true);
  live_->keepIn(writer(), archive_.station());
  live_->forwardTo(forwarder_.get());
  showLiveStatus();
  emit liveChanged(true);
  return true;
}

// The session's first bytes: it becomes the run, which starts empty; once
// it holds as many records as the store, the oldest make room for the
// newest (the session log keeps every frame).
void RunModel::beginLiveRun() {
  if (liveRunBegun_) return;
  liveRunBegun_ = true;
  // The live log is the run's log: exports are named after it, and none
  // may replace it.
  logs_.currentLocal = pendingLiveLog_;
  logs_.current = Shown(pendingLiveLog_);
  logs_.shown = QStringList{logs_.current};
  logs_.inputs = InputFiles{};
  logs_.inputs.add(pendingLiveLog_);
  session_.beginRun(true);
  session_.startStream();
  shownRecord_ = 1;
  logs_.failed.clear();
  recordsAtLastBatch_ = 0;
  droppedAtLastBatch_ = 0;
  emit runStarted();
  book_.beginLive();
  emit liveRunBegan();
}

void RunModel::disconnectLive() {
  if (!live_) return;
  live_->stop();
  applyLiveBatch();
  // What the session gave stays on File > Decode Report; a session that
  // gave nothing leaves the run shown, and its report, as they were.
  if (liveRunBegun_) report_.replaceWith(decodeReport());
  report_.stopAwaiting();
  const QString server = live_->serverText();
  // The log is made with the session's first frame.
  const bool logged = live_->log()->isOpen();
  // The session may be what called us (its bytes could not be logged): it
  // goes once the event loop has it back, and says nothing more.
  live_->disconnect(this);
  live_->stopKeeping();
  live_.release()->deleteLater();
  book_.endLive();
  setStatus(logged ? QStringLiteral("Disconnected from %1; the session is in %2").arg(server, logs_.current)
                   : QStringLiteral("Disconnected from %1; nothing was received, so no log was written")
                         .arg(server));
  emit liveChanged(false);
}

// Hands the frames decoded since the last batch to the views. The panel
// follows the newest record while the user is on the last one.
void RunModel::applyLiveBatch() {
  if (live_) live_->takeBatch();
  if (!liveRunBegun_) {
    showLiveStatus();
    return;
  }
  // The session's log is made with its first frame; from then on no
  // export may replace it.
  if (const LiveLog* log = live_ ? live_->log() : nullptr;
      log && log->isOpen() && !logs_.inputs.contains(log->path()))
    logs_.inputs.add(log->path());
  emit panesDue();
  const int count = session_.recordCount();
  const std::uint64_t dropped = session_.store().recordsDropped();
  if (count != recordsAtLastBatch_ || dropped != droppedAtLastBatch_) {
    const bool followNewest = shownRecord_ >= recordsAtLastBatch_;
    // The record shown stays the same record while older ones make room,
    // as long as it is kept at all.
    const auto madeRoom = static_cast<int>(std::min<std::uint64_t>(
        dropped - droppedAtLastBatch_, TelemetryStore::kCapacity));
    // The new records judged by the limits, in their order: an alarm tells
    // in the live indicator and holds nothing up.
    const int fresh = count - std::max(0, recordsAtLastBatch_ - madeRoom);
    book_.judgeLive(session_.store(), std::max(1, count - fresh + 1), count);
    recordsAtLastBatch_ = count;
    droppedAtLastBatch_ = dropped;
    emit recordsGrew();
    showRecord(followNewest ? count : shownRecord_ - madeRoom);
  }
  showLiveStatus();
}

RunModel::LiveGlance RunModel::liveGlance() const {
  LiveGlance glance;
  glance.connected = live_ && live_->isConnected();
  glance.framesHeard = live_ ? live_->decoder().framesHeard() : 0;
  if (!live_ || liveRunBegun_)
    glance.recordsReceived = static_cast<std::uint64_t>(session_.recordCount()) + session_.store().recordsDropped();
  if (lastFrame_.isValid()) glance.msSinceLastFrame = lastFrame_.elapsed();
  glance.state = liveState_;
  return glance;
}

void RunModel::showLiveStatus() {
  if (!live_) return;
  QString text = live_->serverText() + QStringLiteral(": ");
  text += liveState_.isEmpty() ? QStringLiteral("connected") : liveState_;
  text += QStringLiteral(" · %1 frames, %2 records").arg(live_->decoder().framesHeard()).arg(liveRunBegun_ ? session_.recordCount() : 0);
  if (const auto dropped = liveRunBegun_ ? session_.store().recordsDropped() : 0)
    text += QStringLiteral(" (the newest; %1 older made room, the log keeps them)").arg(dropped);
  if (const std::string& last = live_->decoder().lastFrameTime(); !last.empty())
    text += QStringLiteral(" · last frame %1").arg(QString::fromLatin1(last.c_str()));
  // The log is made with the session's first frame: named once it is there.
  if (liveRunBegun_ && ::access(logs_.currentLocal.c_str(), F_OK) == 0)
    text += QStringLiteral(" · recording to ") + logs_.current;
  if (const QString problem = keepingProblem(); !problem.isEmpty()) text += QStringLiteral(" · ") + problem;
  setStatus(text);
}

// --- Limits ------------------------------------------------------------------

bool RunModel::loadLimitsFile(const std::string& path) {
  std::string text;
  if (!book_.load(path, text)) {
    setStatus(book_.problem());
    return false;
  }
  // Kept in the archive as a version of the team's limits, from now on.
  if (ArchiveWriter* w = writer()) w->keepLimits({QDateTime::currentMSecsSinceEpoch(), text});
  const auto count = book_.limits()->all().size();
  setStatus(QStringLiteral("%1 limit%2 from %3").arg(count).arg(count == 1 ? "" : "s").arg(book_.file()));
  if (!live_) book_.judgeRun(session_.store());
  return true;
}

// The run for an export: with computed values where the log has none,
// when File > Export asks for them.
const TelemetryStore& RunModel::exportStore() {
  if (!exportSettings_.computed) return session_.store();
  return orbit_.withComputed(session_.store(), withComputed_);
}

// --- The mission archive --------------------------------------------------

// What the mission archive's writer answers, in the run's status and
// report; wired once, when the writer is made.
void RunModel::wireWriter(ArchiveWriter* writer) {
  connect(writer, &ArchiveWriter::logKept, this, [this](quint64 log, const QString& result, const QString& error) {
    // A log found kept already is answered before its decoding ends.
    const QString said = error.isEmpty() ? result : QStringLiteral("not kept: ") + error;
    // Kept for its report part only while that log is still being read
    // and will get a part of its own.
    report_.answer(log, said, decoding_ && fileOpen_ && log == keptLog_ && nextFile_ < kLogsReportedSingly);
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
  report_.clear();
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

}  // namespace tirvane
