// The window with a full store, offscreen: File > Open of a log with 10,000
// telemetry frames and 10,000 other frames up to the finished refresh, and
// one channel switch (caption, highlight and a chart of 10,000 bars).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "frame_builder.h"
#include "main_window.h"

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
    window.chart().replot();  // until the chart is drawn
    QApplication::processEvents();
  }
}
BENCHMARK(BM_OpenFullLog)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_SwitchChannel(benchmark::State& state) {
  QTemporaryDir dir;
  tirvane::MainWindow window('.');
  window.show();
  window.openFiles({FullLog(dir)});
  window.model().finishDecoding();
  int channel = 0;
  for (auto _ : state) {
    window.SelectChannel(channel);
    window.chart().replot();
    QApplication::processEvents();
    channel = (channel + 1) % 37;
  }
}
BENCHMARK(BM_SwitchChannel)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
