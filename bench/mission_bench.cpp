// The mission chart over an archive, offscreen, as a user works it: the
// whole mission of four channels drawn, then zoom steps in towards single
// records, and pans at every zoom, each step read from the archive and
// drawn. Prints the times (milliseconds) and the peak memory.
//   mission_bench ARCHIVE
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

#include "core/run_model.h"
#include "ui/mission_chart.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mission_bench ARCHIVE\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tirvane::RunModel model('.');
  model.setArchivePath(argv[1]);
  model.selectChannel(31);
  for (const int c : {9, 10, 20}) model.toggleChartedChannel(c);
  tirvane::MissionChart chart(model);
  chart.resize(1600, 700);
  chart.setViewport(chart.rect());
  chart.replot();

  QElapsedTimer clock;
  clock.start();
  if (!model.archive()) {
    std::fprintf(stderr, "%s\n", qPrintable(model.archiveError()));
    return 1;
  }
  // The chart reads on a thread of its own: a step ends when its drawing
  // has come and been drawn.
  const auto drawn = [&] { chart.waitForDrawing(); };
  if (!chart.showWholeMission()) {
    std::fprintf(stderr, "%s\n", qPrintable(model.status()));
    return 1;
  }
  drawn();
  const double whole = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  // A step: a new range, read and drawn.
  std::vector<double> zooms, pans;
  const auto step = [&](double lower, double upper, std::vector<double>& into) {
    clock.restart();
    chart.xAxis->setRange(lower, upper);
    chart.refresh();
    drawn();
    into.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    if (qEnvironmentVariableIsSet("MISSION_BENCH_STEPS"))
      std::printf("    %10.0f s wide: %7.1f ms, %zu spans of %lld ms, %zu records\n", upper - lower, into.back(),
                  chart.drawing().spans.size(), static_cast<long long>(chart.drawing().spanWidthMs),
                  chart.drawing().records.size());
  };
  QCPRange range = chart.xAxis->range();
  const double centre = range.lower + range.size() * 0.61;
  int bands = 0, records = 0;
  while (range.size() > 600) {  // to ten minutes on 1600 pixels: single records
    range = QCPRange(centre - range.size() * 0.35, centre + range.size() * 0.35);
    step(range.lower, range.upper, zooms);
    (chart.showsBands() ? bands : records)++;
    for (const double shift : {0.25, -0.5, 0.25}) {
      range += range.size() * shift;
      step(range.lower, range.upper, pans);
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("  whole mission, 4 channels, 1600 px     %8.1f ms\n", whole);
  std::printf("  zoom step: median %.1f ms, slowest %.1f ms (%zu steps: %d drawn as bands, %d as records)\n",
              Median(zooms), *std::max_element(zooms.begin(), zooms.end()), zooms.size(), bands, records);
  std::printf("  pan step:  median %.1f ms, slowest %.1f ms (%zu steps)\n", Median(pans),
              *std::max_element(pans.begin(), pans.end()), pans.size());
  std::printf("  peak memory                            %8.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
