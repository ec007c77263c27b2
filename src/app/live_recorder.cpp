#include "app/live_recorder.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "core/kiss_tcp_client.h"
#include "decoder/live_stream.h"
#include "decoder/value_text.h"

namespace tirvane {
namespace {

int gSignalPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const char byte = 1;
  (void)!::write(gSignalPipe[1], &byte, 1);
}

// Prints every record and pane line as it comes; keeps nothing.
class RecorderLines final : public PaneSink {
 public:
  RecorderLines(std::ostream& out, char decimalMark) : out_(out), decimalMark_(decimalMark) {}

  bool wantsLines(Pane pane) const override { return pane != Pane::TelemetryDump; }
  void appendLine(Pane pane, std::string_view line) override {
    static constexpr std::string_view kKinds[] = {"beacon;", "experiment;", "image;", "dump;"};
    out_ << kKinds[static_cast<std::size_t>(pane)] << line << '\n' << std::flush;
  }
  void recordAdded(int, const TelemetryRecord& record) override {
    // Numbered by the recorder: the store starts over when full.
    out_ << "record;" << ++records_ << ';' << record.timestamp << ';';
    for (const double v : record.values) out_ << FormatFixed(v, 2, decimalMark_) << ';';
    out_ << '\n' << std::flush;
  }

 private:
  std::ostream& out_;
  char decimalMark_;
  unsigned long long records_ = 0;
};

}  // namespace

int RunLiveRecorder(const CommandLine& cl, char decimalMark, std::ostream& out,
                    std::ostream& err) {
  const HostPort& server = *cl.live;
  LiveLog log;
  if (!cl.logPath.empty() && !log.open(cl.logPath)) {
    err << "tirvane-decoder: " << cl.logPath << " could not be written: " << log.error() << '\n';
    return 1;
  }

  RecorderLines lines(out, decimalMark);
  DecoderSession session(&lines);
  session.beginRun();
  session.startStream();
  LiveDecoder live(session, cl.logPath.empty() ? nullptr : &log);
  live.setRecycleStore(true);

  // SIGINT and SIGTERM end the recorder between two frames: everything
  // received whole is in the log already.
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  QSocketNotifier stopNotifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, [] { QCoreApplication::exit(0); });
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGPIPE, SIG_IGN);

  const std::string name = server.text();
  KissTcpClient client;
  QObject::connect(&client, &KissTcpClient::connected, [&] {
    err << "tirvane-decoder: connected to " << name << '\n' << std::flush;
    live.startConnection();
  });
  QObject::connect(&client, &KissTcpClient::received, [&](const QByteArray& bytes, quint64 at) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (!live.feed({data, static_cast<std::size_t>(bytes.size())}, at)) {
      err << "tirvane-decoder: " << cl.logPath << " could not be written: " << live.logError()
          << '\n';
      client.stop();
      QCoreApplication::exit(1);
    }
  });
  QObject::connect(&client, &KissTcpClient::lost, [&](const QString& reason, bool byServer) {
    live.connectionEnded();
    if (cl.once) {
      if (!byServer) err << "tirvane-decoder: connection to " << name << " lost: "
                         << reason.toStdString() << '\n';
      QCoreApplication::exit(byServer ? 0 : 1);
      return;
    }
    err << "tirvane-decoder: connection to " << name << " lost: " << reason.toStdString()
        << "; trying again in " << KissTcpClient::kRetryMs / 1000 << " s\n"
        << std::flush;
  });
  QObject::connect(&client, &KissTcpClient::refused, [&](const QString& reason) {
    err << "tirvane-decoder: cannot connect to " << name << ": " << reason.toStdString();
    if (cl.once) {
      err << '\n';
      QCoreApplication::exit(1);
      return;
    }
    err << "; trying again in " << KissTcpClient::kRetryMs / 1000 << " s\n" << std::flush;
  });
  client.start(QString::fromStdString(server.host), static_cast<quint16>(server.port), !cl.once);
  const int status = QCoreApplication::exec();

  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  ::close(gSignalPipe[0]);
  ::close(gSignalPipe[1]);
  return status;
}

}  // namespace tirvane
