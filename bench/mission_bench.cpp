// The mission chart over an archive, offscreen, as a user works it: the
// whole mission of four channels drawn, then zoom steps in towards single
// records, and pans at every zoom, each step read from the archive and
// drawn; with --plots, four stacked plots of three channels each sharing
// the steps, to set beside the one chart. Prints the times (milliseconds)
// and the peak memory.
//   mission_bench ARCHIVE [--plots]
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <string_view>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

#include "core/run_model.h"
#include "ui/mission_chart.h"
#include "ui/plot_stack.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool stacked = argc == 3 && std::string_view(argv[2]) == "--plots";
  if (argc != 2 && !stacked) {
    std::fprintf(stderr, "usage: mission_bench ARCHIVE [--plots]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tirvane::RunModel model('.');
  model.missionArchive().setPath(argv[1]);
  if (stacked) {
    tirvane::ChartLayout layout;
    layout.plots = {{{31, 20, 21}, 1}, {{9, 8, 11}, 1}, {{10, 12, 13}, 1}, {{25, 26, 27}, 1}};
    model.charted().applyLayout(layout);
  } else {
    model.charted().select(31);
    for (const int c : {9, 10, 20}) model.charted().toggle(c);
  }
  tirvane::PlotStack plots(model);
  plots.layOutFor(QSize(1600, 700));
  tirvane::MissionChart& chart = plots.mission(0);

  QElapsedTimer clock;
  clock.start();
  if (!model.missionArchive().reader()) {
    std::fprintf(stderr, "%s\n", qPrintable(model.missionArchive().readError()));
    return 1;
  }
  // The chart reads on a thread of its own: a step ends when its drawing
  // has come and been drawn.
  const auto drawn = [&] {
    for (std::size_t p = 0; p < plots.plotCount(); ++p) plots.mission(p).waitForDrawing();
  };
  if (!plots.showMission(true)) {
    std::fprintf(stderr, "%s\n", qPrintable(model.status()));
    return 1;
  }
  drawn();
  const double whole = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  // A step: a new range, read and drawn.
  std::vector<double> zooms, pans;
  const auto step = [&](double lower, double upper, std::vector<double>& into) {
    clock.restart();
    chart.xAxis->setRange(lower, upper);  // and every plot with it
    plots.refreshMission();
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
  std::printf("  whole mission, %s, 1600 px %8.1f ms\n", stacked ? "4 plots of 3 channels" : "one plot of 4 channels",
              whole);
  std::printf("  zoom step: median %.1f ms, slowest %.1f ms (%zu steps: %d drawn as bands, %d as records)\n",
              Median(zooms), *std::max_element(zooms.begin(), zooms.end()), zooms.size(), bands, records);
  std::printf("  pan step:  median %.1f ms, slowest %.1f ms (%zu steps)\n", Median(pans),
              *std::max_element(pans.begin(), pans.end()), pans.size());
  std::printf("  peak memory                            %8.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
