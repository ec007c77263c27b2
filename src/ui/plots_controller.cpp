/*
 * Carries out the commands on what the plots chart: collecting and applying a layout, keeping it
 * in a file, saving the picture and opening the XY window. The layout comes from two places, the
 * run model's charted channels and the mission switch, which are joined in layout() and parted
 * again in applyLayout(). File names are asked through callables in the shared Dialogs, filled in
 * here where they are empty, so one set beforehand is used instead. Outcomes of saving and loading
 * go to the model's status line.
 */
#include "ui/plots_controller.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "core/chart_series.h"
#include "core/run_model.h"
#include "core/settings.h"
#include "core/text_codec.h"
#include "export/csv_export.h"
#include "ui/chart_export.h"
#include "ui/dialogs.h"
#include "ui/mission_controller.h"
#include "ui/plot_stack.h"
#include "ui/xy_plot.h"

namespace tirvane {
namespace {

// Qt gives an empty path when the user cancels; turned into nullopt here, so callers have one test
// for "do nothing".
std::optional<QString> DialogLayoutFile(QWidget* parent, const QString& suggested, bool save) {
  const QString filter = QStringLiteral("Chart layouts (*.layout *.txt *.ini);;All files (*)");
  const QString path = save ? QFileDialog::getSaveFileName(parent, QStringLiteral("Save the chart's layout"), suggested, filter)
                            : QFileDialog::getOpenFileName(parent, QStringLiteral("Load a chart layout"), suggested, filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace

// The name is lowered only for the comparison, so "Pass.PNG" comes back as typed. Other endings do
// not count: "run.v2" with "SVG (*.svg)" becomes "run.v2.svg".
QString WithChosenType(const QString& path, const QString& nameFilter) {
  const QString lower = QFileInfo(path).fileName().toLower();
  for (const char* ending : {".png", ".svg", ".pdf"})
    if (lower.endsWith(QLatin1String(ending))) return path;
  // "PNG (*.png)" -> ".png"
  const qsizetype star = nameFilter.indexOf(QStringLiteral("*."));
  if (star < 0) return path;
  // For "PNG (*.png)" the star is at 5, so mid(6) gives ".png)" and the first cut leaves ".png".
  // The cut at a blank keeps the first of several patterns.
  const QString ending = nameFilter.mid(star + 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(' '), 0, 0);
  return path + ending;
}

ChartFileChooser DialogChartFileChooser() {
  return [](QWidget* parent, const QString& suggested) -> std::optional<QString> {
    QFileDialog dialog(parent, QStringLiteral("Save the chart"), suggested,
                       QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(suggested);
    // The dialog adds no ending by itself: the type chosen in it does.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return WithChosenType(dialog.selectedFiles().front(), dialog.selectedNameFilter());
  };
}

PlotsController::PlotsController(RunModel& model, PlotStack& plots, MissionController& mission, QWidget* window,
                                 Dialogs& dialogs)
    : QObject(window), model_(model), plots_(plots), mission_(mission), window_(window), dialogs_(dialogs) {
  // Filled here so that saveChartAs can call it without a test; the layout chooser is filled at
  // its first use instead.
  if (!dialogs_.chartFile) dialogs_.chartFile = DialogChartFileChooser();
  connect(&mission_, &MissionController::shownChanged, this, &PlotsController::followMissionInXy);
}

ChartLayout PlotsController::layout() const {
  ChartLayout layout = model_.charted().layout();
  layout.mission = mission_.shown();
  return layout;
}

void PlotsController::applyLayout(const ChartLayout& layout) {
  // The switch is touched only where it differs from the layout. Off is asked before the plots
  // change and on after, so plots that belong to the run are not rearranged under a mission about
  // to go.
  if (mission_.shown() && !layout.mission) mission_.show(false);
  model_.charted().applyLayout(layout);
  if (layout.mission && !mission_.shown()) mission_.show(true);
}

void PlotsController::saveLayout() {
  if (!dialogs_.layoutFile) dialogs_.layoutFile = DialogLayoutFile;
  const QString suggested = QDir(Settings().openFolder()).filePath(QStringLiteral("chart.layout"));
  const std::optional<QString> path = dialogs_.layoutFile(window_, suggested, true);
  if (!path) return;
  // Never over a log of the run.
  const WriteOutcome outcome = WriteWholeFile(LocalPath(*path), ChartLayoutText(layout()), &model_.logs().inputs);
  model_.setStatus(QString::fromLocal8Bit(outcome.message().c_str()));
}

void PlotsController::loadLayout() {
  if (!dialogs_.layoutFile) dialogs_.layoutFile = DialogLayoutFile;
  const std::optional<QString> path = dialogs_.layoutFile(window_, Settings().openFolder(), false);
  if (!path) return;
  const ChartLayoutRead read = ReadChartLayoutFile(LocalPath(*path));
  // This return comes before applyLayout, and that is what keeps the chart unchanged when the file
  // cannot be read as a layout.
  if (!read.layout) {
    model_.setStatus(QString::fromLocal8Bit(read.error.c_str()) + QStringLiteral("; the chart is as it was"));
    return;
  }
  applyLayout(*read.layout);
  model_.setStatus(QStringLiteral("Chart layout loaded from ") + *path);
}

void PlotsController::saveChartAs() {
  const RunModel::RunLogs& logs = model_.logs();
  // Beside the log, named after it; before any log, in the open folder.
  const QString suggested =
      logs.currentLocal.empty()
          ? QDir(Settings().openFolder()).filePath(QStringLiteral("chart.png"))
          : QFile::decodeName(OutputPathFor(logs.currentLocal, "_chart.png").c_str());
  const std::optional<QString> path = dialogs_.chartFile(window_, suggested);
  if (!path) return;
  // Every plot where it stands, in one picture.
  const std::vector<PlacedChart> charts = plots_.placedCharts();
  if (mission_.shown()) {
    // A copy, so the archive's path can be added for this one save without the run's own list of
    // inputs growing.
    InputFiles inputs = logs.inputs;
    inputs.add(model_.missionArchive().path());
    const WriteOutcome outcome =
        SavePlots(charts, LocalPath(*path), MissionChartTitle(model_.charted().all()), &inputs);
    model_.setStatus(QFile::decodeName(outcome.message().c_str()));
    return;
  }
  const QString title = ChartTitle(model_.charted().all(), logs.current);
  const WriteOutcome outcome = SavePlots(charts, LocalPath(*path), title, &logs.inputs);
  model_.setStatus(QFile::decodeName(outcome.message().c_str()));
}

// The XY window follows the mission in view, or the run.
void PlotsController::followMissionInXy() {
  // The mission switch can change before the XY window was ever asked for; showXy calls this again
  // once it is made.
  if (!xy_) return;
  xy_->setMission(mission_.shown() ? std::optional(mission_.rangeInView()) : std::nullopt);
}

void PlotsController::showXy() {
  // The window and its connections are made once and kept; connecting at each call would refresh
  // it several times for one change.
  if (!xy_) {
    xy_ = new XyWindow(model_, window_);
    // With xy_ as the context the connection ends with the window. A hidden window is not
    // refreshed, as setChannels below is called whenever it is shown again.
    connect(&plots_.chart(0), &ChannelChart::rangeInViewChanged, xy_, [this] {
      if (xy_->isVisible()) xy_->refresh();
    });
    // Over the mission: the archive's records in view, once drawn.
    connect(&plots_.mission(0), &MissionChart::rangeInViewChanged, xy_, [this] { followMissionInXy(); });
    connect(xy_, &XyWindow::passRequested, &mission_, &MissionController::openPass);
  }
  followMissionInXy();
  const ChannelIndex y = model_.charted().selected();
  const auto& extras = model_.charted().extras();
  // The remainder wraps round: with the last channel selected, kChannelCount - 1, and nothing
  // charted beside it, x is channel 0.
  const ChannelIndex x = !extras.empty() ? extras.front() : (y + 1) % kChannelCount;
  xy_->show();
  xy_->setChannels(x, y);
  xy_->raise();
}

}  // namespace tirvane
