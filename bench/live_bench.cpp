// The live path under a flood: a local KISS TCP server sends frames as fast
// as loopback carries them (a binary time before each, as gr-satellites
// does), once to the headless recorder and once to the window.
//   live_bench PROGRAM [FRAMES]   (default 1,000,000 frames)
// Prints frames per second, the recorder's peak memory, and for the window
// the longest time its event loop was held up (it must stay responsive).
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "logkit/frame_builder.h"
#include "ui/main_window.h"

namespace {

using tirvane::logkit::Ax25Frame;
using tirvane::logkit::LogBuilder;

// A listening loopback socket and its port.
int Listen(quint16& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(fd, 1);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// Accepts one client and sends it `frames` frames, then closes.
std::thread Flood(int listener, long frames) {
  return std::thread([listener, frames] {
    LogBuilder block;  // 1,000 frames: telemetry, beacons, other stations
    for (int i = 0; i < 1000; ++i) {
      block.binaryTime(1'797'121'114'058ULL + static_cast<unsigned>(i));
      if (i % 10 == 0)
        block.frame(Ax25Frame{.info = tirvane::logkit::TelemetryInfo({.uptime = static_cast<std::uint32_t>(i)})});
      else if (i % 10 == 1)
        block.frame(Ax25Frame{.info = tirvane::logkit::BeaconInfo("M flood")});
      else
        block.frame(Ax25Frame{.source = "DL1ABC", .info = {1, 2, 3, 4}});
    }
    const int client = ::accept(listener, nullptr, nullptr);
    for (long sent = 0; sent < frames; sent += 1000) {
      const auto& bytes = block.bytes();
      for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::send(client, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
      }
    }
    ::close(client);
    ::close(listener);
  });
}

void Recorder(const QString& program, long frames) {
  quint16 port = 0;
  std::thread server = Flood(Listen(port), frames);
  QProcess recorder;
  recorder.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  recorder.start(QStringLiteral("/usr/bin/time"),
                 {QStringLiteral("-f"), QStringLiteral("peak %M KiB"), program, QStringLiteral("--live"),
                  QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--once")});
  recorder.waitForFinished(-1);
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  server.join();
  const QString err = QString::fromLocal8Bit(recorder.readAllStandardError()).trimmed();
  std::printf("recorder: %ld frames in %.2f s = %.0f frames/s, %s\n", frames * 2, seconds,
              static_cast<double>(frames * 2) / seconds, qPrintable(err.split('\n').last()));
}

void Window(long frames) {
  quint16 port = 0;
  std::thread server = Flood(Listen(port), frames);
  QTemporaryDir dir;
  tirvane::MainWindow window('.');
  window.show();
  QElapsedTimer clock, sinceTick;
  qint64 longestHold = 0;
  QTimer tick;  // how long the event loop is held up between two turns
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longestHold = std::max(longestHold, sinceTick.restart());
  });
  tick.start(5);
  clock.start();
  sinceTick.start();
  window.model().connectTo(QStringLiteral("127.0.0.1"), port, dir.path().toStdString());
  while (window.model().liveGlance().framesHeard < static_cast<std::uint64_t>(frames * 2))
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  server.join();
  std::printf("window:   %ld frames in %.2f s = %.0f frames/s, event loop held up at most %lld ms\n",
              frames * 2, seconds, static_cast<double>(frames * 2) / seconds, longestHold);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: live_bench PROGRAM [FRAMES]\n");
    return 2;
  }
  const long frames = argc > 2 ? std::atol(argv[2]) / 2 : 500'000;  // each with its time frame
  Recorder(QString::fromLocal8Bit(argv[1]), frames);
  Window(frames);
  return 0;
}
