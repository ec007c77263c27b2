#include "app/chart_command.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "app/diagnostic.h"
#include "app/headless_export.h"
#include "core/chart_layout.h"
#include "core/chart_series.h"
#include "core/run_model.h"
#include "core/text_codec.h"
#include "ui/chart_export.h"
#include "app/orbit_commands.h"
#include "ui/plot_stack.h"
#include "ui/sky_plot.h"
#include "ui/xy_plot.h"

namespace tirvane {

namespace {

// A picture written ("... has been written" on out) or not (why, on err).
int Reported(const WriteOutcome& outcome, std::ostream& out, std::ostream& err) {
  if (!outcome.ok) {
    Say(err, outcome.message());
    return kExitFailure;
  }
  out << outcome.message() << '\n';
  return 0;
}

// The picture's size: 1200 by 600 for one row of plots, more height for
// more rows.
QSize PictureSize(const ChartedChannels& charted) {
  int rows = 1;
  for (std::size_t p = 1; p < charted.plotCount(); ++p) rows += charted.beside(p) ? 0 : 1;
  return {1200, std::max(600, 280 * rows)};
}

// The plots the command line asks for: --layout's (read is false with its
// fault said when it is no layout), else those of --channels.
struct Plots {
  bool read = true;
  std::optional<ChartLayout> layout;
};
Plots ReadPlots(const CommandLine& cl, std::ostream& err) {
  if (cl.layoutPath.empty()) return {};
  ChartLayoutRead read = ReadChartLayoutFile(cl.layoutPath);
  if (!read.layout) {
    Say(err, read.error);
    Say(err, "nothing was written");
    return {false, {}};
  }
  return {true, std::move(read.layout)};
}

// The layout's plots, or the channels as the window charts them: one
// clicked, the others added with Ctrl (a third unit gets a plot of its own).
void ChoosePlots(const CommandLine& cl, const Plots& plots, RunModel& model) {
  if (plots.layout) {
    model.charted().applyLayout(*plots.layout);
    if (cl.timeAxis) model.charted().setTimeAxis(true);
    return;
  }
  model.charted().select(static_cast<ChannelIndex>(cl.channels.front()));
  for (std::size_t n = 1; n < cl.channels.size(); ++n)
    model.charted().toggle(static_cast<ChannelIndex>(cl.channels[n]));
  model.charted().setBars(cl.channels.size() == 1);
  model.charted().setTimeAxis(cl.timeAxis);
}

// --xy: one channel against another, as the window's XY plot draws it,
// for the records in view of the model (or the mission between two
// times); the title says what the points are.
int SaveXy(const CommandLine& cl, RunModel& model, std::optional<std::pair<std::int64_t, std::int64_t>> mission,
           const QString& source, const InputFiles& inputs, std::ostream& out, std::ostream& err) {
  XyWindow xy(model);
  xy.plot().resize(1000, 800);
  xy.plot().setViewport(xy.plot().rect());
  xy.setChannels(static_cast<ChannelIndex>(cl.xy[0]), static_cast<ChannelIndex>(cl.xy[1]));
  if (mission) {
    xy.setMission(mission);
    xy.refresh();
    while (xy.reading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  if (xy.points().empty()) {
    Say(err, xy.heading().toLocal8Bit().constData());
    Say(err, "nothing was written");
    return kExitFailure;
  }
  const QString title = ToQString(ChannelName(static_cast<ChannelIndex>(cl.xy[1]))) + QStringLiteral(" against ") +
                        ToQString(ChannelName(static_cast<ChannelIndex>(cl.xy[0]))) + QStringLiteral(" \u2014 ") +
                        source + QLatin1Char('\n') + xy.heading();
  return Reported(SaveChart(xy.plot(), cl.chartPath, title, &inputs), out, err);
}

// The archive over the mission (or the range), as the window's Mission
// switch draws it.
int RunArchiveChart(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err) {
  RunModel model(decimalMark);
  model.missionArchive().setPath(cl.archivePath);
  if (!model.missionArchive().reader()) {
    Say(err, model.missionArchive().readError().toLocal8Bit().constData());
    return kExitFailure;
  }
  if (!cl.xy.empty()) {
    std::optional<std::pair<std::int64_t, std::int64_t>> times;
    try {
      times = model.missionArchive().reader()->telemetryTimes();
    } catch (const ArchiveError& e) {
      Say(err, e.what());
      return kExitFailure;
    }
    if (cl.range)
      times = std::pair{static_cast<std::int64_t>(cl.range->first * 1000), static_cast<std::int64_t>(cl.range->second * 1000)};
    if (!times) {
      Say(err, "the archive holds no telemetry records with a time yet: ", cl.archivePath);
      return kExitFailure;
    }
    InputFiles inputs;
    inputs.add(cl.archivePath);
    return SaveXy(cl, model, times, QStringLiteral("the mission archive"), inputs, out, err);
  }
  const Plots chosen = ReadPlots(cl, err);
  if (!chosen.read) return kExitFailure;
  ChoosePlots(cl, chosen, model);
  PlotStack plots(model);
  plots.layOutFor(PictureSize(model.charted()));
  if (!plots.showMission(true)) {
    Say(err, model.status().toLocal8Bit().constData());
    Say(err, "nothing was written");
    return kExitFailure;
  }
  // The drawing is read aside: the picture waits for it.
  const auto waitForAll = [&] {
    for (std::size_t p = 0; p < plots.plotCount(); ++p) plots.mission(p).waitForDrawing();
  };
  waitForAll();
  if (cl.range) {
    plots.mission(0).xAxis->setRange(cl.range->first, cl.range->second);
    plots.refreshMission();
    waitForAll();
    const MissionDrawing& drawing = plots.mission(0).drawing();
    if (drawing.spans.empty() && drawing.records.empty()) {
      Say(err, "no records between ", cl.rangeText.first, " and ", cl.rangeText.second);
      Say(err, "nothing was written");
      return kExitFailure;
    }
  }
  InputFiles inputs;
  inputs.add(cl.archivePath);
  if (!cl.layoutPath.empty()) inputs.add(cl.layoutPath);
  return Reported(SavePlots(plots.placedCharts(), cl.chartPath, MissionChartTitle(model.charted().all()), &inputs),
                  out, err);
}

// --sky: the records in view on the sky, as Chart > Sky Plot... shows
// them, the track computed from the element sets seen from the station.
int SaveSky(const CommandLine& cl, RunModel& model, std::ostream& out, std::ostream& err) {
  std::string place;
  const std::optional<Track> track = TrackOf(cl, err, &place);
  if (!track) {
    Say(err, "nothing was written");
    return kExitFailure;
  }
  model.orbit().setLocationText(QString::fromStdString(place));
  model.orbit().setElementsHint(QStringLiteral("--tle FILE takes sets of the time."));
  model.orbit().setSets(track->sets());
  const SkyOfRun run = SkyOfRecordsInView(model);
  if (run.computed.empty() && run.logged.empty()) {
    Say(err, run.heading.toLocal8Bit().constData());
    Say(err, "nothing was written");
    return kExitFailure;
  }
  SkyPlot sky;
  sky.resize(800, 800);
  sky.show(run.computed, run.logged, std::nullopt);  // no record is shown
  const QString title = QStringLiteral("On the sky \u2014 ") +
                        QFileInfo(QFile::decodeName(cl.files.back().c_str())).fileName() + QLatin1Char('\n') +
                        run.heading;
  const int status = Reported(
      SavePicture(
          cl.chartPath,
          [&](ChartFormat format) { return PaintedBytes(sky.size(), format, title, [&](QCPPainter& p) { sky.render(&p); }); },
          &model.logs().inputs),
      out, err);
  return status ? status : StoreFullStatus(model.session().framesNotStored(), err);
}

}  // namespace

int RunChartCommand(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err) {
  if (cl.files.empty()) return RunArchiveChart(cl, decimalMark, out, err);
  // The logs decoded as File > Open decodes them, the channels chosen as
  // the window chooses them; the chart draws what the model says.
  // A layout that is no layout is said before any log is read.
  const Plots chosen = ReadPlots(cl, err);
  if (!chosen.read) return kExitFailure;
  RunModel model(decimalMark);
  model.openLogs(cl.files);
  model.finishDecoding();
  if (!model.logs().failed.empty()) {
    for (const auto& [file, reason] : model.logs().failed) Say(err, file, ": ", reason);
    Say(err, "nothing was written");
    return kExitFailure;
  }
  ChoosePlots(cl, chosen, model);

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

  // The records received in the range, else every one.
  if ((!cl.xy.empty() || cl.sky) && cl.range) {
    model.charted().setTimeAxis(true);
    model.charted().setRangeInView(cl.range->first, cl.range->second);
  }
  if (cl.sky) return SaveSky(cl, model, out, err);
  if (!cl.xy.empty()) {
    const int status =
        SaveXy(cl, model, std::nullopt, QFileInfo(QFile::decodeName(cl.files.back().c_str())).fileName(),
               model.logs().inputs, out, err);
    return status ? status : StoreFullStatus(model.session().framesNotStored(), err);
  }
  // Laid out at its size before it is filled: the labels along the axis
  // are chosen for the room they have, as in the window.
  PlotStack plots(model);
  plots.layOutFor(PictureSize(model.charted()));
  plots.refresh();
  if (cl.range) {
    if (model.charted().timeAxis()) plots.chart(0).xAxis->setRange(cl.range->first, cl.range->second);
    else plots.chart(0).xAxis->setRange(first - 0.5, last + 0.5);
  }

  const QString title = ChartTitle(model.charted().all(), QFile::decodeName(cl.files.back().c_str()));
  InputFiles inputs = model.logs().inputs;
  if (!cl.layoutPath.empty()) inputs.add(cl.layoutPath);
  const int status = Reported(SavePlots(plots.placedCharts(), cl.chartPath, title, &inputs), out, err);
  return status ? status : StoreFullStatus(model.session().framesNotStored(), err);
}

}  // namespace tirvane
