// The keeping of logs, live sessions and element sets in the archive for
// the window and the recorder, on a thread of its own with a connection of
// its own: the caller hands frames over and goes on; the archive's answers
// come back by signals, in the caller's thread. Another program holding the archive
// (an import, a recorder) is waited for here, however long, never in the
// window; a log's frames wait meanwhile, up to kMostWaiting of them
// (behind() asks the decoding to pause).
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/live_keeper.h"
#include "decoder/decoder_session.h"
#include "orbit/elements.h"

namespace tirvane {

class ArchiveWriter : public QObject, private FrameSink {
  Q_OBJECT

 public:
  static constexpr std::size_t kMostWaiting = 20'000;

  explicit ArchiveWriter(std::string archivePath, QObject* parent = nullptr);
  // Keeps what a live session heard, forgets a log not read whole, and
  // waits for the archive's answer to that.
  ~ArchiveWriter() override;

  const std::string& archivePath() const { return archivePath_; }

  // A log about to be decoded, kept under a station: the sink to give the
  // decoding. logKept answers with the number returned here.
  std::uint64_t beginLog(const std::string& path, const std::string& station);
  // The log ends: kept when read whole, else forgotten.
  void endLog(bool whole);
  // A live session: what it hears is kept every second, and at its end.
  void beginLive(const std::string& server, const std::string& station);
  void endLive();
  FrameSink* sink() { return this; }
  void keepElementSets(std::vector<ElementSet> sets);
  // Keeps a version of the limits, unless it is the one kept last.
  void keepLimits(ArchivedLimits version);

  // Work handed over is not yet answered (as the caller's thread sees it:
  // every answer before idle() has come).
  bool busy() const { return answered_ != handed_; }
  // So many frames wait that the decoding should let the archive catch up.
  bool behind() const { return framesWaiting_.load() >= kMostWaiting; }
  // Why the archive keeps us waiting (another program writing); empty
  // while it does not.
  QString waitingFor() const;

 signals:
  // A log's end: what it gave ("120 telemetry records new, ..."), or that
  // it was there already; error empty unless it was not kept.
  void logKept(quint64 log, const QString& result, const QString& error);
  // A second (or the end) of a live session was kept, or not (error);
  // `notKept` frames wait (or, at the end, were not kept: the session's
  // log has them).
  void liveKept(const QString& error, quint64 notKept);
  void elementSetsKept(const QString& error);
  void limitsKept(const QString& error);
  // The archive took in new frames.
  void grew();
  // All that was handed over has been answered.
  void idle();
  // The writer's thread to its own: so much work was done when it had no
  // more.
  void settled(quint64 done);

 private:
  struct Job {
    enum class Kind { BeginLog, Frame, EndLog, BeginLive, EndLive, Elements, Limits };
    explicit Job(Kind k) : kind(k) {}
    Kind kind;
    std::uint64_t log = 0;
    std::string text, station;  // the log's path or the server
    bool whole = false;
    HeardFrame frame;
    std::vector<ElementSet> sets;
    ArchivedLimits limits;
  };

  void frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t end,
                  const TelemetryRecord* record) override;
  void push(Job job);
  void run();
  // Work tried until it is not refused for another program's lock, or the
  // writer stops, or the log it waits for is dropped. work(busy) is true
  // when done or failed for good, false with why it was refused.
  template <typename Work>
  void patiently(Work work);
  // The same for work that throws ArchiveError; `failed` says why it
  // failed in the end, empty when it was done.
  template <typename Work>
  void patientlyTry(Work work, std::string& failed);
  void setWaitingFor(const std::string& why);

  std::string archivePath_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::string waitingFor_;
  std::uint64_t handed_ = 0, answered_ = 0;  // jobs, counted in the caller's thread
  std::atomic<int> pending_{0};
  std::atomic<std::size_t> framesWaiting_{0};
  std::atomic<int> logsDropped_{0};  // ends of logs not read whole, not yet taken
  std::uint64_t lastLog_ = 0;
  std::thread thread_;
};

}  // namespace tirvane
