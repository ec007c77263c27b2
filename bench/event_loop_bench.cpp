// How long the window's event loop is held while it works with a large
// archive, offscreen: the Mission switch of four channels and zoom steps,
// Export Range of the whole mission, a log of 30,000 records kept, and
// another kept while a second connection holds the archive's write lock
// for five seconds (a file archive; a database server has no such lock);
// beside them the same log opened without keeping, the window's own work.
// Prints the longest wait of the loop for each, in milliseconds. The logs
// kept are new each run (the archive grows by them).
//   event_loop_bench ARCHIVE FOLDER
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "archive/archive.h"
#include "logkit/frame_builder.h"
#include "ui/main_window.h"
#include "ui/mission_chart.h"

namespace {

using namespace tirvane;

// The longest time between two turns of the event loop since reset().
class LoopWatch {
 public:
  LoopWatch() {
    clock_.start();
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    timer_.start();
  }
  void reset() {
    longest_ = 0;
    last_ = clock_.nsecsElapsed();
  }
  double longestMs() const { return static_cast<double>(longest_) / 1e6; }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0, longest_ = 0;
};

// Runs the event loop until done() or a minute has passed.
bool Until(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 60'000) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

QString NewLog(const QString& folder, const QString& name, std::uint64_t startMs) {
  using namespace logkit;
  LogBuilder log;
  for (unsigned i = 0; i < 30'000; ++i) {
    TelemetryWords words;
    words.uptime = static_cast<std::uint32_t>(startMs / 1000 + i);
    log.binaryTime(startMs + i * 1000ull).frame(Ax25Frame{.info = TelemetryInfo(words)});
  }
  const QString path = folder + QLatin1Char('/') + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(reinterpret_cast<const char*>(log.bytes().data()), static_cast<qint64>(log.bytes().size()));
  return path;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: event_loop_bench ARCHIVE FOLDER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string archive = argv[1];
  const QString folder = QString::fromLocal8Bit(argv[2]);
  MainWindow window('.');
  window.mission().setArchive(archive, "bench");
  window.model().missionArchive().setKeeping(true);
  window.resize(1366, 768);
  window.show();
  LoopWatch watch;
  const auto report = [&](const char* what, bool done) {
    std::printf("  %-44s %8.1f ms%s\n", what, watch.longestMs(), done ? "" : " (not done within a minute)");
    std::fflush(stdout);
  };

  // The mission, whole and zoomed in eight steps.
  RunModel& model = window.model();
  model.charted().select(31);
  for (const int c : {9, 10, 20}) model.charted().toggle(c);
  MissionChart& chart = window.parts().mission;
  watch.reset();
  bool done = window.mission().show(true) && Until([&] { return !chart.reading(); });
  for (int step = 1; done && step <= 8; ++step) {
    const QCPRange range = chart.xAxis->range();
    chart.xAxis->setRange(range.center() - range.size() / 6, range.center() + range.size() / 6);
    done = Until([&] { return !chart.reading(); });
  }
  report("the mission, whole and eight zoom steps", done);

  // Export Range of the whole mission.
  const auto times = OpenArchive(archive, ArchiveUse::Read)->telemetryTimes();
  const std::string out = (folder + QStringLiteral("/mission.csv")).toStdString();
  bool finished = false;
  QObject::connect(&model.missionArchive(), &MissionArchive::rangeFinished, [&] { finished = true; });
  watch.reset();
  TelemetryQuery whole;
  if (times) std::tie(whole.fromMs, whole.toMs) = *times;
  for (const ChannelIndex c : model.charted().all()) whole.channels.push_back(c);
  done = times && model.missionArchive().exportRange(out, whole, '.', {}, std::nullopt) && Until([&] { return finished; });
  report("Export Range of the whole mission", done);
  QFile::remove(QString::fromStdString(out));
  window.mission().show(false);

  // A log kept, then another behind a write lock held five seconds.
  const auto now = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
  const auto keep = [&](const QString& log) {
    window.openFiles({log});
    const bool kept = Until([&] { return !model.decoding() && !model.missionArchive().busy(); });
    QFile::remove(log);
    return kept;
  };
  // The same without the archive: what the window's own drawing takes.
  model.missionArchive().setKeeping(false);
  watch.reset();
  done = keep(NewLog(folder, QStringLiteral("bench-0.kss"), now));
  report("a log of 30,000 records, not kept", done);
  model.missionArchive().setKeeping(true);
  watch.reset();
  done = keep(NewLog(folder, QStringLiteral("bench-1.kss"), now));
  report("a log of 30,000 records kept", done);
  if (!IsDatabaseAddress(archive)) {
    const auto other = OpenArchive(archive);
    other->beginSource({ArchiveSource::Kind::Log, "bench-lock", "lock", now, 1, {}});
    QTimer::singleShot(5000, [&] { other->abandonSource(); });
    watch.reset();
    done = keep(NewLog(folder, QStringLiteral("bench-2.kss"), now + 86'400'000));
    report("the same behind a write lock held 5 s", done);
  }
  std::printf("  status: %s\n", qPrintable(model.status()));
  return 0;
}
