// The window and the mission archive: File > Keep in Archive, and the
// "Mission" switch that charts the whole mission in the chart's place.
#include <QAction>
#include <QMenu>

#include "core/chart_series.h"
#include "core/settings.h"
#include "ui/main_window.h"
#include "ui/window_style.h"

namespace tirvane {

void MainWindow::buildMission() {
  mission_ = &plots_->mission(0);
  missionBox_ = new QCheckBox(QStringLiteral("Mission"), chartGroup_);
  missionBox_->setObjectName(QStringLiteral("MissionBox"));
  missionBox_->setFont(style::BaseFont());
  missionBox_->setToolTip(QStringLiteral("The charted channels over the whole mission, from the archive"));
  missionBox_->raise();
  connect(missionBox_, &QCheckBox::clicked, this, [this](bool on) { showMission(on); });
  connect(plots_, &PlotStack::passRequested, this, &MainWindow::openPass);
  connect(plots_, &PlotStack::nothingToGoBackTo, this, [this] {
    if (passFromMission_ && !missionShown()) showMission(true);
  });
  connect(&model_->missionArchive(), &MissionArchive::grew, plots_, &PlotStack::refreshMission);
  connect(&model_->alarmBook(), &AlarmBook::limitsChanged, plots_, &PlotStack::refreshMission);
  connect(&model_->charted(), &ChartedChannels::changed, plots_, &PlotStack::refreshMission);
  connect(&model_->charted(), &ChartedChannels::channelSelected, plots_, &PlotStack::refreshMission);
}

void MainWindow::setArchive(const std::string& path, const std::string& station) {
  model_->missionArchive().setPath(path);
  model_->missionArchive().setStation(station);
}

bool MainWindow::missionShown() const { return plots_->missionShown() || missionBox_->isChecked(); }

bool MainWindow::showMission(bool on) {
  on = plots_->showMission(on);
  missionBox_->setChecked(on);
  followMissionInXy();
  barsBox_->setVisible(!on);
  timeBox_->setVisible(!on);
  if (on) {
    mission_->setFocus();
    setChartCaption(QStringLiteral("Mission: ") + ToQString(ChartChannelNames(model_->charted().all())));
  } else {
    drawChart();
  }
  return on;
}

// A record picked on the mission chart: its pass becomes the run, shown in
// the panel and charted as a run is.
void MainWindow::openPass(std::int64_t timeMs) {
  if (model_->decoding()) return;
  if (model_->live() && !dialogs_.endLive(this, kEndLiveToOpen)) return;
  if (!model_->openPass(timeMs)) return;
  opened_ = true;
  // Marked on the mission, which keeps its zoom for when it is shown again
  // (the Mission box, or Back from the pass).
  const TelemetryStore& store = model_->session().store();
  const std::optional<std::int64_t> first = store.record(1).timeMs, last = store.record(store.recordCount()).timeMs;
  if (first && last) plots_->markPass(std::pair{*first, *last});
  passFromMission_ = true;
  showMission(false);
}

// Chart > Back: the shown chart's view before; from a pass opened from the
// mission, with no view before in it, the mission as it was.
void MainWindow::goBack() {
  // The plots share their views: any of them goes back for all.
  plots_->shownCharts().front()->back();
}

}  // namespace tirvane
