#include "app/live_recorder.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "app/archive_commands.h"
#include "app/diagnostic.h"
#include "app/exit_status.h"
#include "app/limits_command.h"
#include "app/output_queue.h"
#include "app/sids_station.h"
#include "archive/archive.h"
#include "core/archive_writer.h"
#include "core/live_session.h"
#include "core/sids_forwarder.h"
#include "decoder/value_text.h"

namespace tirvane {
namespace {

int gSignalPipe[2] = {-1, -1};

// How long output that waits for its reader may hold up the end.
constexpr int kDrainMs = 300;

// SIGINT and SIGTERM stop the recorder; SIGHUP has the log opened anew.
constexpr char kStop = 's', kReopen = 'h';

extern "C" void OnSignal(int signal) {
  const char byte = signal == SIGHUP ? kReopen : kStop;
  (void)!::write(gSignalPipe[1], &byte, 1);
}

// Prints every record and pane line as it comes, and with limits every
// alarm a record raises; keeps nothing.
class RecorderLines final : public PaneSink {
 public:
  RecorderLines(OutputQueue& out, char decimalMark, const Limits* limits)
      : out_(out), decimalMark_(decimalMark) {
    if (limits) watch_.emplace(*limits);
  }

  bool wantsLines(Pane pane) const override { return pane != Pane::TelemetryDump; }
  void appendLine(Pane pane, std::string_view line) override {
    static constexpr std::string_view kKinds[] = {"beacon;", "experiment;", "image;", "dump;"};
    line_.assign(kKinds[static_cast<std::size_t>(pane)]);
    line_ += line;
    line_ += '\n';
    out_.push(line_);
  }
  void recordAdded(int, const TelemetryRecord& record) override {
    // Numbered by the recorder: the store starts over when full.
    line_ = "record;" + std::to_string(++records_) + ';' + record.timestamp + ';';
    for (const double v : record.values) {
      AppendFixed(v, 2, decimalMark_, line_);
      line_ += ';';
    }
    line_ += '\n';
    out_.push(line_);
    if (watch_)
      watch_->judge(record, [this](const Alarm& alarm) {
        out_.push("alarm;" + AlarmLine(alarm, decimalMark_) + '\n');
      });
  }

 private:
  OutputQueue& out_;
  char decimalMark_;
  std::optional<AlarmWatch> watch_;
  unsigned long long records_ = 0;
  std::string line_;
};



// Lines for the recorder's standard error: each whole line handed to its
// queue as it ends.
struct Messages {
  OutputQueue& queue;
  std::string text;
  Messages& operator<<(std::string_view part) {
    text += part;
    if (!text.empty() && text.back() == '\n') {
      queue.push(text);
      text.clear();
    }
    return *this;
  }
  Messages& operator<<(long long n) { return *this << std::string_view(std::to_string(n)); }
};

// The archive the recorder keeps in: its writer works on a thread of its
// own and never holds up the session. An archive that cannot take the
// frames (another program writing, a server away, a full disk) is tried
// again each second, what arrived meanwhile waiting; the log has it all.
// Its trouble is said once when it begins and once when it is over.
class RecorderArchive {
 public:
  explicit RecorderArchive(Messages& err) : err_(err) {}

  // False (said why) for an archive that cannot be opened at all; one that
  // another program holds is waited for by the writer.
  bool open(const std::string& path) {
    try {
      OpenArchive(path, ArchiveUse::Keep, 500);
    } catch (const ArchiveError& error) {
      if (!error.tryAgain()) {
        Say(err_, error.what());
        return false;
      }
    }
    writer_ = std::make_unique<ArchiveWriter>(path);
    QObject::connect(writer_.get(), &ArchiveWriter::liveKept, writer_.get(),
                     [this](const QString& error, quint64 waiting) { told(error, waiting); });
    return true;
  }
  ArchiveWriter* writer() const { return writer_.get(); }

  // What waits is kept now, or said to be only in the log: false then.
  bool finish(LiveSession& live, const std::string& logPath) {
    if (!writer_) return true;
    ending_ = true;
    live.stopKeeping();
    while (writer_->busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (notKept_ == 0) return true;
    const std::string where = logPath.empty() ? std::string("were not logged either (no --log)") : "are in " + logPath;
    Say(err_, static_cast<long long>(notKept_), " frames were not kept in the archive; they ", where);
    return false;
  }

 private:
  void told(const QString& error, quint64 waiting) {
    notKept_ = waiting;
    const std::string why = error.toLocal8Bit().toStdString();
    // At the end, the reason once more only where it is new.
    if (ending_) {
      if (!why.empty() && (trouble_.empty() || why.rfind(trouble_, 0) != 0)) Say(err_, why);
      return;
    }
    // Once when the trouble begins, once when it is over: the words of
    // each try (a countdown to the next) are not news.
    if (why.empty() && !trouble_.empty()) Say(err_, "the archive took the frames that waited");
    else if (!why.empty() && trouble_.empty()) Say(err_, why, "; trying again every second (the log has every frame)");
    trouble_ = why;
  }

  Messages& err_;
  std::unique_ptr<ArchiveWriter> writer_;
  std::string trouble_;      // said once, until it is over
  std::uint64_t notKept_ = 0;  // frames waiting as last said
  bool ending_ = false;
};

// What the session does, said on standard error when its state changes
// (not at every try); with --once a connection that ends ends the
// recorder, with exit 1 where it ended badly.
void SayWhatTheSessionDoes(LiveSession& live, const std::string& name, const CommandLine& cl, Messages& err) {
  auto lastRefusal = std::make_shared<std::string>();
  QObject::connect(&live, &LiveSession::connected, [&err, name, lastRefusal] {
    lastRefusal->clear();
    Say(err, "connected to ", name);
  });
  QObject::connect(&live, &LiveSession::logNotice, [&err](const std::string& notice) { Say(err, notice); });
  QObject::connect(&live, &LiveSession::logFailed, [&err, &cl](const std::string& reason) {
    Say(err, cl.logPath, " could not be written: ", reason);
    QCoreApplication::exit(1);
  });
  QObject::connect(&live, &LiveSession::lost, [&err, &cl, name](const QString& reason, bool byServer, bool cutOff) {
    // A server that stops in the middle of a frame has not ended its pass.
    const std::string why = "connection to " + name + " lost: " + reason.toStdString() +
                            (cutOff ? ", in the middle of a frame" : "");
    if (cl.once) {
      const bool error = cutOff || !byServer;
      if (error) Say(err, why);
      QCoreApplication::exit(error ? 1 : 0);
      return;
    }
    Say(err, why, "; trying again in ", static_cast<long long>(KissTcpClient::kRetryMs / 1000), " s");
  });
  QObject::connect(&live, &LiveSession::refused, [&err, &cl, name, lastRefusal](const QString& reason) {
    const std::string why = reason.toStdString();
    if (cl.once) {
      Say(err, "cannot connect to ", name, ": ", why);
      QCoreApplication::exit(1);
      return;
    }
    if (why == *lastRefusal) return;
    *lastRefusal = why;
    Say(err, "cannot connect to ", name, ": ", why,
        "; trying again, less often the longer it lasts (at most a minute apart)");
  });
}

}  // namespace

int RunLiveRecorder(const CommandLine& cl, char decimalMark) {
  const HostPort& server = *cl.live;
  std::unique_ptr<LiveLog> log;
  if (!cl.logPath.empty()) {
    log = std::make_unique<LiveLog>();
    if (!log->open(cl.logPath)) {
      const std::string message =
          std::string(kProgramPrefix) + cl.logPath + " could not be written: " + log->error() + '\n';
      (void)!::write(STDERR_FILENO, message.data(), message.size());
      return 1;
    }
  }

  // Standard output and error are written by threads of their own: a
  // reader that does not read never holds up the log or a stop signal. A
  // write that fails ends the recorder.
  std::atomic<int> outputError{0};
  const auto failed = [&outputError](int error) {
    int none = 0;
    if (outputError.compare_exchange_strong(none, error))
      QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
  };
  OutputQueue out(STDOUT_FILENO, failed);
  OutputQueue errors(STDERR_FILENO, nullptr);
  Messages err{errors, {}};

  // With --limits each record is judged as it comes.
  std::optional<Limits> limits;
  if (!cl.limitsPath.empty()) {
    std::ostringstream why;
    limits = LoadLimits(cl, why);
    if (!limits) {
      errors.push(why.str());
      errors.drain(kDrainMs);
      return 1;
    }
  }
  RecorderLines lines(out, decimalMark, limits ? &*limits : nullptr);
  DecoderSession session(&lines);
  session.beginRun();
  session.startStream();

  // With --archive every frame is kept: what arrived is made durable every
  // second, so a crash or a kill loses at most that.
  RecorderArchive archive(err);
  if (!cl.archivePath.empty() && !archive.open(cl.archivePath)) {
    errors.drain(kDrainMs);
    return 1;
  }

  // With --sids (or SIDS= in conf.ini) every frame of the satellite goes
  // to those servers too, by way of a queue on disk.
  std::unique_ptr<SidsForwarder> forwarder;
  // One setup: the command line, the window's place where conf.ini gives
  // none, conf.ini.
  const Setup setup = ResolveSetup(cl, ReadConfiguration(), CommandsWindowSide());
  if (const auto& urls = setup.sidsUrls; !urls.empty()) {
    std::string why;
    const auto station = SidsStationOf(setup, why);
    if (!station) {
      Say(err, why);
      errors.drain(kDrainMs);
      return 1;
    }
    forwarder = std::make_unique<SidsForwarder>(urls, SidsQueueFolder(), *station);
    if (!forwarder->problem().isEmpty()) Say(err, forwarder->problem().toStdString());
  }
  LiveSession live(session, std::move(log));
  live.decoder().setRecycleStore(true);
  live.forwardTo(forwarder.get());

  // SIGINT and SIGTERM end the recorder between two frames: everything
  // received whole is in the log already.
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  QSocketNotifier signalNotifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
    char bytes[64];
    const ssize_t n = ::read(gSignalPipe[0], bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == kStop) {
        QCoreApplication::exit(0);
        return;
      }
    }
    // Log rotation: the log moved away is left whole, and the frames that
    // follow go into a new one under the log's name.
    if (LiveLog* log = live.log(); log && !log->reopen()) {
      Say(err, cl.logPath, " could not be written: ", log->error());
      QCoreApplication::exit(1);
    }
  });
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGHUP, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);

  SayWhatTheSessionDoes(live, server.text(), cl, err);
  live.start(QString::fromStdString(server.host), static_cast<quint16>(server.port), !cl.once);
  live.keepIn(archive.writer(), setup.station.name);
  int status = QCoreApplication::exec();
  live.stop();
  if (!archive.finish(live, cl.logPath)) status = 1;

  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  ::close(gSignalPipe[0]);
  ::close(gSignalPipe[1]);
  // What waits for a reader gets a moment, not more: a stop signal ends the
  // recorder within a second whatever the reader does.
  out.drain(kDrainMs);
  if (const int error = outputError.load(); error == EPIPE) {
    status = kExitOutputGone;  // as SIGPIPE ends Unix tools, the log whole
  } else if (error != 0) {
    Say(err, "standard output could not be written: ", std::strerror(error));
    status = 1;
  } else if (const auto dropped = out.dropped()) {
    Say(err, static_cast<long long>(dropped),
        " lines were not printed: standard output was not read (every frame is in the log)");
  }
  errors.drain(kDrainMs);
  return status;
}

}  // namespace tirvane
