// The window's one model: it owns the run (records, current log, shown
// record, selected channel, chart type, image folder) and the work that
// feeds it, file decoding and live frames alike. The widgets are views of
// it; the menu commands are its operations.
//
// File decoding runs in steps from the event loop (no nested event loops):
// a step decodes blocks for a few milliseconds, then the window gets to
// run. Live frames are decoded as they arrive and shown in batches at most
// every kLiveBatchMs.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_keeper.h"
#include "core/archive_export.h"
#include "core/alarm_book.h"
#include "core/archive_writer.h"
#include "core/chart_layout.h"
#include "core/charted_channels.h"
#include "core/run_exports.h"
#include "core/run_report.h"
#include "core/mission_archive.h"
#include "core/live_session.h"
#include "core/orbit_state.h"
#include "limits/limits.h"
#include "decoder/decoder_session.h"
#include "export/atomic_file.h"
#include "core/sids_forwarder.h"

namespace tirvane {

class RunModel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kStepBudgetMs = 25;  // decoding per turn of the event loop
  static constexpr int kLiveBatchMs = LiveSession::kBatchMs;  // live frames reach the views this often
  static constexpr int kArchiveWaitMs = 50;  // decoding waits so long for the archive to catch up
  // The decode report names this many logs one by one and sums up the rest.
  static constexpr std::size_t kLogsReportedSingly = 200;
  // What the status line says of element sets until the archive has them
  // (then replaced by what it answered).
  static inline const QString kKeepingElements = QStringLiteral(", being kept in the archive");

  explicit RunModel(char decimalMark, QObject* parent = nullptr);
  ~RunModel() override;

  char decimalMark() const { return decimalMark_; }
  const DecoderSession& session() const { return session_; }
  // Where pane lines and the latest time go (the window's panes).
  void setPaneSink(PaneSink* panes) { session_.setPaneSink(panes); }

  // --- Opening logs -------------------------------------------------------
  // Decodes the logs (paths as the file system spells them) one after the
  // other into a new run. Returns at once; busyChanged(false) says when done.
  // `folder`: the folder the logs were found under, named in the status;
  // `unreadableFolders`: folders under it that could not be looked into,
  // "path: reason" each, named in the status and the report.
  void openLogs(std::vector<std::string> paths, const QString& folder = {},
                const std::vector<std::string>& unreadableFolders = {});
  // Ends a decode after its current step; what was decoded stays.
  void cancelDecoding();
  bool decoding() const { return decoding_; }
  // Decodes until the open is done (the command line's snapshot).
  void finishDecoding();

  // Each log of the last open that was not read whole: its path as given,
  // and why (the system's words).
  struct FailedLog {
    std::string path;
    std::string reason;
  };
  // The logs of the run.
  struct RunLogs {
    QStringList shown;         // those of the last open, as shown
    QString current;           // the one decoded last, as shown
    std::string currentLocal;  // the same as the file system spells it (exports are named after it)
    InputFiles inputs;         // the run's logs, which no export may replace
    int failures = 0;
    std::vector<FailedLog> failed;
  };
  const RunLogs& logs() const { return logs_; }
  // What each log of the last open (or the live session) gave, in full.
  QString decodeReport() const;

  // --- What is shown ------------------------------------------------------
  // The record on the panel: 1..recordCount (1 with no records).
  int shownRecord() const { return shownRecord_; }
  void showRecord(int n);
  // The channels charted, their plots and how the chart draws them.
  const ChartedChannels& charted() const { return charted_; }
  ChartedChannels& charted() { return charted_; }
  // The records whose place lies in the charted channels' range in view,
  // in order of place.
  std::vector<int> recordsInView() const;

  // --- Commands -----------------------------------------------------------
  // How the window's exports and screenshots are written: the folder a
  // screenshot goes into (as the file system spells it; empty: beside the
  // working folder), and whether the exports of the TLM File menu carry
  // computed values where the log has none.
  struct ExportSettings {
    std::string imageDirectory;
    bool computed = false;
  };
  ExportSettings& exportSettings() { return exportSettings_; }
  const ExportSettings& exportSettings() const { return exportSettings_; }
  // The TLM File menu: the run as CSV, the shown record as a TLM report,
  // the magnetometer's values; beside the run's log, never over a log.
  using Export = RunExport;
  void writeExport(Export kind);
  // File > Export Range...: the charted channels over the records in view
  // as CSV.
  void writeRangeFile(const std::string& path);
  const QString& status() const { return status_; }
  // More than the status line can say: every failure of the last open, a
  // path and its reason to a line (the status line's tooltip).
  const QString& statusDetail() const { return statusDetail_; }
  void setStatus(const QString& text, const QString& detail = {});

  // --- The mission archive ------------------------------------------------
  // Where it is, the station, File > Keep in Archive, its reader and writer.
  MissionArchive& missionArchive() { return archive_; }
  const MissionArchive& missionArchive() const { return archive_; }
  // The archive's records within kPassMinutes of a time become the run:
  // the pass of a record picked on the mission chart. The shown record is
  // the one nearest the time. False when the archive holds none there.
  static constexpr int kPassMinutes = 30;
  bool openPass(std::int64_t timeMs);

  // --- Where the satellite is ---------------------------------------------
  // The place, the satellite, its element sets, the track, the passes.
  const OrbitState& orbit() const { return orbit_; }
  OrbitState& orbit() { return orbit_; }

  // The limits in force and the run's alarms (File > Limits..., LIMITS=
  // in conf.ini): a log's records judged when it is decoded or the limits
  // change, a live session's as they come.
  const AlarmBook& alarmBook() const { return book_; }
  AlarmBook& alarmBook() { return book_; }
  // Reads a limits file: true when its limits are taken (the book's
  // limitsChanged), kept in the archive and judge the run; else the status
  // line names the fault and the limits before stay.
  bool loadLimitsFile(const std::string& path);

  // Every frame of the satellite a live session hears also goes to these
  // SiDS servers (by way of the queues on disk in `queues`).
  void setSidsForwarding(const std::vector<std::string>& urls, const std::string& queues, const SidsStation& station);
  const SidsForwarder* sidsForwarder() const { return forwarder_.get(); }

  // --- Live reception -----------------------------------------------------
  // Connects to a KISS TCP server and records the session into a new log
  // tirvane-YYYYMMDD-HHMMSS.kss (UTC) in `folder`. The session is a run of
  // its own, started empty; once the store is full the oldest records make
  // room for the newest.
  bool connectTo(const QString& host, quint16 port, const std::string& folder);
  void disconnectLive();
  // Live > Reconnect Now: a connection lost or never made, tried at once.
  void reconnectNow() {
    if (live_) live_->retryNow();
  }
  bool live() const { return live_ != nullptr; }
  // The live session at a glance, as the window's indicator tells it.
  struct LiveGlance {
    bool connected = false;
    std::uint64_t framesHeard = 0;
    std::uint64_t recordsReceived = 0;  // those that made room included
    // Milliseconds since the last frame arrived; nullopt before the first.
    std::optional<qint64> msSinceLastFrame;
    // Why the session is not connected now ("connecting", "connection
    // lost: ...; trying again"); empty while connected.
    QString state;
  };
  LiveGlance liveGlance() const;

 signals:
  // A new open began: labels, value boxes and the dump start afresh.
  void runStarted();
  // Logs were decoded (or could not be): the views show the run anew. Once
  // a turn of the event loop at most, however many logs the turn decoded.
  void fileDecoded();
  // Live frames added records: the views take them in.
  void recordsGrew();
  void shownRecordChanged(int n);
  // Decoding started or ended: the commands that would disturb it wait.
  void busyChanged(bool busy);
  void statusChanged(const QString& text);
  // Pane lines are waiting to be shown.
  void panesDue();
  void liveChanged(bool live);
  // A live session's first bytes made it the run (empty, then growing).
  void liveRunBegan();

 private:
  void decodeSome();
  void beginNextFile();
  void finishOpen();
  QString progressText() const;
  void clampShownRecord();
  void applyLiveBatch();
  void showLiveStatus();
  // Keeping logs and live sessions in the archive.
  void keepLogBegins();
  void keepLogEnds(bool whole);
  ArchiveWriter* writer() { return archive_.writer(); }
  void wireWriter(ArchiveWriter* writer);
  void keepingSettled();
  QString keepingProblem() const;
  // Said on the status line until the archive has answered.
  static inline const QString kKeepingLogs = QStringLiteral("; being kept in the archive");

  char decimalMark_;
  DecoderSession session_;
  ChartedChannels charted_;
  int shownRecord_ = 1;
  ExportSettings exportSettings_;
  QString status_;
  QString statusDetail_;

  // The open in progress.
  bool decoding_ = false;
  bool cancelRequested_ = false;
  std::vector<std::string> paths_;
  std::vector<std::string> givenPaths_;
  std::size_t nextFile_ = 0;
  bool fileOpen_ = false;
  RunLogs logs_;
  QStringList failures_;
  QString folder_;
  // The decode report, a part for each log and one for its archive line,
  // which is filled in when the archive answers.
  RunReport report_;
  DecodeReport openTotals_;
  DecodeReport furtherTotals_;  // of the logs beyond kLogsReportedSingly
  QStringList unreadableFolders_;
  bool filesDone_ = false;      // logs decoded in this turn
  QTimer stepTimer_;

  // The live session.
  std::unique_ptr<LiveSession> live_;
  QString liveState_;  // "connected", or why not
  // The live session became the run with its first bytes; until then the
  // run shown before stays. Its log's path, the run's once it begins.
  bool liveRunBegun_ = false;
  std::string pendingLiveLog_;
  void beginLiveRun();
  int recordsAtLastBatch_ = 0;
  QElapsedTimer lastFrame_;
  std::uint64_t droppedAtLastBatch_ = 0;

  // Where the satellite is.
  const TelemetryStore& exportStore();
  OrbitState orbit_;
  AlarmBook book_;
  TelemetryStore withComputed_;  // the run with computed values, for an export

  // Frames shared with SiDS servers.
  std::unique_ptr<SidsForwarder> forwarder_;

  // The archive.
  MissionArchive archive_;
  std::uint64_t keptLog_ = 0;  // the writer's number of the log being decoded
  QString keepingError_;  // why the archive did not take what it was given
  bool keepingNews_ = false;  // keepingError_ came since the status line said it
};

}  // namespace tirvane
