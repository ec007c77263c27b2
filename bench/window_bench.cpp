// The window with a full store, offscreen: File > Open of a log with 10,000
// telemetry frames and 10,000 other frames up to the finished refresh, and
// one channel switch (caption, highlight and a chart of 10,000 bars); zoom
// steps of one chart beside four stacked plots of three channels each.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "logkit/frame_builder.h"
#include "ui/main_window.h"
#include "ui/plot_stack.h"

namespace {

QString FullLog(const QTemporaryDir& dir) {
  using namespace tirvane::logkit;
  LogBuilder log;
  for (int i = 0; i < 10000; ++i) {
    log.timestamp("asy: 2014-11-17 10:23:45.120 UTC;180.0;12.5;100");
    TelemetryWords words;
    words.uptime = static_cast<std::uint32_t>(i);
    words.imuTemperature = static_cast<std::int16_t>(i % 200);
    log.frame(Ax25Frame{.info = TelemetryInfo(words)});
    log.frame(Ax25Frame{.source = "DK3WN", .info = ToBytes("!5231.20N/01324.60E-")});
  }
  const QString path = dir.filePath("full.kss");
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(reinterpret_cast<const char*>(log.bytes().data()),
             static_cast<qint64>(log.bytes().size()));
  return path;
}

void BM_OpenFullLog(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = FullLog(dir);
  tirvane::MainWindow window('.');
  window.show();
  for (auto _ : state) {
    window.openFiles({path});
    window.model().finishDecoding();
    window.parts().chart.replot();  // until the chart is drawn
    QApplication::processEvents();
  }
}
BENCHMARK(BM_OpenFullLog)->Unit(benchmark::kMillisecond)->MinTime(2);

// File > Open Folder of many small logs, a pass each: the time grows with
// the number of logs, not with its square.
void BM_OpenFolder(benchmark::State& state) {
  using namespace tirvane::logkit;
  QTemporaryDir dir;
  LogBuilder pass;
  pass.timestamp("asy: 2014-11-17 10:23:45.120 UTC;180.0;12.5;100")
      .frame(Ax25Frame{.info = TelemetryInfo(TelemetryWords{})});
  const QByteArray bytes(reinterpret_cast<const char*>(pass.bytes().data()),
                         static_cast<qsizetype>(pass.bytes().size()));
  for (int i = 0; i < state.range(0); ++i) {
    QFile file(dir.filePath(QStringLiteral("pass-%1.kss").arg(i, 6, 10, QLatin1Char('0'))));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
  }
  tirvane::MainWindow window('.');
  window.show();
  window.dialogs().openFolder = [&](QWidget*) { return std::optional(dir.path()); };
  QAction* openFolder = window.findChild<QAction*>(QStringLiteral("MenuFileOpenFolder"));
  for (auto _ : state) {
    // As the window runs it: in turns of the event loop, a redraw each.
    openFolder->trigger();
    while (window.model().decoding()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    window.parts().chart.replot();
    QApplication::processEvents();
  }
  state.counters["logs"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_OpenFolder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SwitchChannel(benchmark::State& state) {
  QTemporaryDir dir;
  tirvane::MainWindow window('.');
  window.show();
  window.openFiles({FullLog(dir)});
  window.model().finishDecoding();
  int channel = 0;
  for (auto _ : state) {
    window.selectChannel(channel);
    window.parts().chart.replot();
    QApplication::processEvents();
    channel = (channel + 1) % 37;
  }
}
BENCHMARK(BM_SwitchChannel)->Unit(benchmark::kMillisecond)->MinTime(2);

// 10,000 records in ten passes, a second apart, the passes 90 minutes apart.
QString PassesLog(const QTemporaryDir& dir) {
  using namespace tirvane::logkit;
  LogBuilder log;
  for (int i = 0; i < 10000; ++i) {
    const long long t = 1416218400LL + (i / 1000) * 5400 + (i % 1000);
    log.binaryTime(static_cast<std::uint64_t>(t) * 1000);
    TelemetryWords words;
    words.uptime = static_cast<std::uint32_t>(i);
    words.imuTemperature = static_cast<std::int16_t>(i % 200);
    words.niceBattery = static_cast<std::uint16_t>(800 + i % 50);
    log.frame(Ax25Frame{.info = TelemetryInfo(words)});
  }
  const QString path = dir.filePath("passes.kss");
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(reinterpret_cast<const char*>(log.bytes().data()),
             static_cast<qint64>(log.bytes().size()));
  return path;
}

// The window at its design size with the passes decoded, on the time axis
// or not.
void OpenPasses(tirvane::MainWindow& window, const QTemporaryDir& dir, bool timeAxis) {
  window.resizeToDesign();
  window.show();
  window.openFiles({PassesLog(dir)});
  window.model().finishDecoding();
  window.model().charted().setTimeAxis(timeAxis);
}

// One zoom or pan step: the range moves, labels and value axes follow, the
// chart is drawn. Baseline: one channel on the record axis, as the chart
// was; then four channels on the time axis.
void ZoomSteps(benchmark::State& state, bool timeAxis, std::vector<tirvane::ChannelIndex> extra) {
  QTemporaryDir dir;
  tirvane::MainWindow window('.');
  OpenPasses(window, dir, timeAxis);
  for (const auto c : extra) window.model().charted().toggle(c);
  tirvane::ChannelChart& chart = window.parts().chart;
  const QCPRange all = chart.rangeInView();
  int step = 0;
  for (auto _ : state) {
    const double width = all.size() / (2 + step % 8);
    const double from = all.lower + (all.size() - width) * ((step * 37) % 100) / 100.0;
    chart.xAxis->setRange(from, from + width);
    chart.replot();
    ++step;
  }
  window.model().charted().setTimeAxis(false);
}
void BM_ZoomStepOneChannelRecordAxis(benchmark::State& state) { ZoomSteps(state, false, {}); }

// The same steps over four stacked plots of three channels each, on the
// time axis: the first plot's range goes to the others, each is drawn.
void BM_ZoomStepFourPlotsThreeChannelsTimeAxis(benchmark::State& state) {
  QTemporaryDir dir;
  tirvane::MainWindow window('.');
  OpenPasses(window, dir, true);
  window.resize(1366, 708);
  tirvane::ChartLayout layout;
  layout.plots = {{{31, 20, 21}, 1}, {{9, 8, 11}, 1}, {{10, 12, 13}, 1}, {{25, 26, 27}, 1}};
  layout.timeAxis = true;
  window.plots().applyLayout(layout);
  QApplication::processEvents();
  tirvane::PlotStack& plots = window.parts().plots;
  const QCPRange all = plots.chart(0).rangeInView();
  int step = 0;
  for (auto _ : state) {
    const double width = all.size() / (2 + step % 8);
    const double from = all.lower + (all.size() - width) * ((step * 37) % 100) / 100.0;
    plots.chart(0).xAxis->setRange(from, from + width);
    for (std::size_t p = 0; p < plots.plotCount(); ++p) plots.chart(p).replot();
    ++step;
  }
  state.counters["plots"] = static_cast<double>(plots.plotCount());
  window.model().charted().setTimeAxis(false);
}
BENCHMARK(BM_ZoomStepFourPlotsThreeChannelsTimeAxis)->Unit(benchmark::kMillisecond)->MinTime(1);
void BM_ZoomStepFourChannelsTimeAxis(benchmark::State& state) { ZoomSteps(state, true, {9, 20, 8}); }
BENCHMARK(BM_ZoomStepOneChannelRecordAxis)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ZoomStepFourChannelsTimeAxis)->Unit(benchmark::kMillisecond)->MinTime(1);

// A channel added by Ctrl+click to three on the time axis, and taken away.
void BM_AddChannelTimeAxis(benchmark::State& state) {
  QTemporaryDir dir;
  tirvane::MainWindow window('.');
  OpenPasses(window, dir, true);
  window.model().charted().toggle(9);
  window.model().charted().toggle(20);
  for (auto _ : state) {
    window.model().charted().toggle(8);
    window.parts().chart.replot();
  }
  window.model().charted().setTimeAxis(false);
}
BENCHMARK(BM_AddChannelTimeAxis)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
