#include "app/chart_command.h"

#include <QFile>
#include <algorithm>

#include "app/diagnostic.h"
#include "app/headless_export.h"
#include "core/chart_series.h"
#include "core/run_model.h"
#include "ui/chart_export.h"
#include "ui/mission_chart.h"

namespace tirvane {

namespace {

// The archive over the mission (or the range), as the window's Mission
// switch draws it.
int RunArchiveChart(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err) {
  RunModel model(decimalMark);
  model.setArchivePath(cl.archivePath);
  if (!model.archive()) {
    Say(err, model.archiveError().toLocal8Bit().constData());
    return kExitFailure;
  }
  model.selectChannel(static_cast<ChannelIndex>(cl.channels.front()));
  for (std::size_t n = 1; n < cl.channels.size(); ++n)
    model.toggleChartedChannel(static_cast<ChannelIndex>(cl.channels[n]));
  MissionChart chart(model);
  chart.resize(1200, 600);
  chart.setViewport(chart.rect());
  chart.replot();
  if (!chart.showWholeMission()) {
    Say(err, model.status().toLocal8Bit().constData());
    Say(err, "nothing was written");
    return kExitFailure;
  }
  // The drawing is read aside: the picture waits for it.
  chart.waitForDrawing();
  if (cl.range) {
    chart.xAxis->setRange(cl.range->first, cl.range->second);
    chart.refresh();
    chart.waitForDrawing();
    if (chart.drawing().spans.empty() && chart.drawing().records.empty()) {
      Say(err, "no records between ", cl.rangeText.first, " and ", cl.rangeText.second);
      Say(err, "nothing was written");
      return kExitFailure;
    }
  }
  InputFiles inputs;
  inputs.add(cl.archivePath);
  const WriteOutcome outcome = SaveChart(chart, cl.chartPath, MissionChartTitle(model.charted().all()), &inputs);
  if (!outcome.ok) {
    Say(err, outcome.message());
    return kExitFailure;
  }
  out << outcome.message() << '\n';
  return 0;
}

}  // namespace

int RunChartCommand(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err) {
  if (cl.files.empty()) return RunArchiveChart(cl, decimalMark, out, err);
  // The logs decoded as File > Open decodes them, the channels chosen as
  // the window chooses them; the chart draws what the model says.
  RunModel model(decimalMark);
  model.openLogs(cl.files);
  model.finishDecoding();
  if (!model.failedLogs().empty()) {
    for (const auto& [file, reason] : model.failedLogs()) Say(err, file, ": ", reason);
    Say(err, "nothing was written");
    return kExitFailure;
  }
  model.selectChannel(static_cast<ChannelIndex>(cl.channels.front()));
  for (std::size_t n = 1; n < cl.channels.size(); ++n)
    model.toggleChartedChannel(static_cast<ChannelIndex>(cl.channels[n]));
  model.setBars(cl.channels.size() == 1);
  model.setTimeAxis(cl.timeAxis);

  // The records received between FROM and TO; a range without any is an
  // error, not a picture of everything.
  int first = 0, last = 0;
  if (cl.range) {
    const auto [from, to] = *cl.range;
    const std::vector<int> received =
        RecordsInRange(PlaceRecords(model.session().store(), true).keys, from, to);
    if (!received.empty()) {
      const auto [low, high] = std::minmax_element(received.begin(), received.end());
      first = *low;
      last = *high;
    }
    if (!first) {
      Say(err, "no records between ", cl.rangeText.first, " and ", cl.rangeText.second);
      Say(err, "nothing was written");
      return kExitFailure;
    }
  }

  // Laid out at its size before it is filled: the labels along the axis
  // are chosen for the room they have, as in the window.
  ChannelChart chart(model);
  chart.resize(1200, 600);
  chart.setViewport(chart.rect());
  chart.replot();
  chart.refresh();
  if (cl.range) {
    if (cl.timeAxis) chart.xAxis->setRange(cl.range->first, cl.range->second);
    else chart.xAxis->setRange(first - 0.5, last + 0.5);
  }

  const QString title = ChartTitle(model.charted().all(), QFile::decodeName(cl.files.back().c_str()));
  const WriteOutcome outcome = SaveChart(chart, cl.chartPath, title, &model.inputFiles());
  if (!outcome.ok) {
    Say(err, outcome.message());
    return kExitFailure;
  }
  out << outcome.message() << '\n';
  return StoreFullStatus(model.session().framesNotStored(), err);
}

}  // namespace tirvane
