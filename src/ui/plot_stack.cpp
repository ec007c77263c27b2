/*
 * Keeps a run chart and a mission chart for each of the model's plots, in two splitters of which
 * one is shown at a time. The model leads: refresh() makes or deletes chart pairs until their
 * number matches, arranges them and draws them again, while menu choices, dropped channels and
 * dragged heights go back to the model. charts_ and missions_ are indexed by plot number and grow
 * and shrink together. Range changes pass through shareRange(), where sharing_ keeps one chart's
 * change from echoing among the others; after a redraw the rest take the first chart's range.
 */
#include "ui/plot_stack.h"

#include <QApplication>
#include <QMenu>
#include <algorithm>

#include "core/chart_series.h"
#include "core/run_model.h"
#include "core/text_codec.h"

namespace tirvane {

PlotStack::PlotStack(RunModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      runSplitter_(new QSplitter(Qt::Vertical, this)),
      missionSplitter_(new QSplitter(Qt::Vertical, this)) {
  for (QSplitter* splitter : {runSplitter_, missionSplitter_}) {
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(5);
    connect(splitter, &QSplitter::splitterMoved, this, &PlotStack::takeSizes);
  }
  runSplitter_->setObjectName(QStringLiteral("PlotSplitter"));
  missionSplitter_->setObjectName(QStringLiteral("MissionPlotSplitter"));
  missionSplitter_->hide();
  addCell();
  arrange();
}

void PlotStack::addCell() {
  // rows() holds plot numbers only, so this count is what tells arrange() that new widgets stand
  // behind numbers it has already placed.
  ++cellsMade_;
  const std::size_t plot = charts_.size();
  auto* chart = new ChannelChart(model_, runSplitter_, plot);
  auto* mission = new MissionChart(model_, missionSplitter_, plot);
  // Later plots are tied to the first pair, which must therefore outlive them: refresh() keeps at
  // least one pair and deletes from the end.
  if (plot > 0) {
    chart->setObjectName(QStringLiteral("MSChart1_%1").arg(plot + 1));
    mission->setObjectName(QStringLiteral("MissionChart_%1").arg(plot + 1));
    chart->shareViewsWith(*charts_.front());
    mission->shareViewsWith(*missions_.front());
    mission->drawWhatReads(*missions_.front());
  } else {
    mission->readForEveryPlot();
  }
  chart->setMinimumHeight(60);
  mission->setMinimumHeight(60);
  // Shown with their splitter, whichever of the two is shown.
  chart->show();
  mission->show();
  charts_.push_back(chart);
  missions_.push_back(mission);
  connect(chart, &ChannelChart::rangeInViewChanged, this, [this, chart] { shareRange(*chart); });
  connect(mission->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this, mission] { shareRange(*mission); });
  connect(chart, &ChannelChart::recordClicked, this, &PlotStack::recordClicked);
  connect(mission, &MissionChart::passRequested, this, &PlotStack::passRequested);
  for (InteractiveChart* c : {static_cast<InteractiveChart*>(chart), static_cast<InteractiveChart*>(mission)}) {
    connect(c, &QCustomPlot::afterReplot, this, [this, c] { marginsDrawn(*c); });
    connect(c, &InteractiveChart::cursorMoved, this, [this, c](double key) { shareCursor(*c, key, true); });
    connect(c, &InteractiveChart::cursorLeft, this, [this, c] { shareCursor(*c, 0, false); });
    connect(c, &InteractiveChart::nothingToGoBackTo, this, &PlotStack::nothingToGoBackTo);
    // The mission chart's menu and drops also ask the run chart for the plot number: the two of a
    // cell stand for the same plot and are deleted together.
    connect(c, &InteractiveChart::menuWanted, this, [this, chart](const QPoint& at) { showPlotMenu(chart->plot(), at); });
    connect(c, &InteractiveChart::channelDropped, this, [this, chart](int channel) {
      if (channel < 0 || channel >= kChannelCount) return;
      const auto c = static_cast<ChannelIndex>(channel);
      if (!model_.charted().put(c, chart->plot()))
        model_.setStatus(ToQString(ChannelName(c)) +
                         QStringLiteral(" is the selected channel: it stays on the first plot"));
    });
  }
  // A plot made while a pass is marked or the mission is on catches up here, since markPass() and
  // showMission() reached only the plots there were at the time.
  mission->markPass(marked_);
  if (missionShown_) mission->showMission();
}

std::vector<InteractiveChart*> PlotStack::chartsBeside(const InteractiveChart& chart) const {
  if (std::find(charts_.begin(), charts_.end(), &chart) != charts_.end()) return {charts_.begin(), charts_.end()};
  return {missions_.begin(), missions_.end()};
}

// One zoom for all: the others take the range the one moved shows.
void PlotStack::shareRange(InteractiveChart& from) {
  // setRange() below makes the other chart signal its own change, which comes back here; the flag
  // turns that call away.
  if (sharing_) return;
  sharing_ = true;
  const QCPRange range = from.xAxis->range();
  for (InteractiveChart* other : chartsBeside(from)) {
    if (other == &from || other->xAxis->range() == range) continue;
    other->xAxis->setRange(range);
    other->replot(QCustomPlot::rpQueuedReplot);
  }
  sharing_ = false;
}

void PlotStack::shareCursor(InteractiveChart& from, double key, bool shown) {
  for (InteractiveChart* other : chartsBeside(from)) {
    if (other == &from) continue;
    if (shown) other->showCursorAt(key);
    else other->hideCursor();
  }
}

void PlotStack::refresh(bool keepZoom) {
  // Never below one: rows().back() and the front() calls further down need a chart to be there.
  const std::size_t wanted = std::max<std::size_t>(1, model_.charted().plotCount());
  while (charts_.size() < wanted) addCell();
  // The last pair goes, whichever plot the model removed: with three plots and the second removed,
  // the third pair of widgets is deleted and the first two are redrawn from what the model now
  // holds.
  while (charts_.size() > wanted) {
    delete charts_.back();
    charts_.pop_back();
    delete missions_.back();
    missions_.pop_back();
  }
  // arrange() comes first, as giveSizes() does nothing while the splitter's rows and the shares
  // differ in number.
  arrange();
  giveSizes();
  // Each drawn, then all at the first one's range; the bottom row titles
  // the time axis they share.
  sharing_ = true;
  const std::vector<std::size_t> bottom = rows().back();
  for (std::size_t p = 0; p < charts_.size(); ++p) {
    charts_[p]->setAxisTitled(std::find(bottom.begin(), bottom.end(), p) != bottom.end());
    charts_[p]->refresh(keepZoom);
  }
  sharing_ = false;
  // Only after the flag is lowered, as shareRange() returns at once while it is set.
  shareRange(*charts_.front());
  if (missionShown_) {
    sharing_ = true;
    for (MissionChart* mission : missions_) mission->refresh();
    sharing_ = false;
    shareRange(*missions_.front());
  }
}

void PlotStack::markShownRecord() {
  for (ChannelChart* chart : charts_) chart->markShownRecord();
}

bool PlotStack::showMission(bool on) {
  if (on) {
    // Shown before it is drawn: it draws for the pixels it has.
    missionSplitter_->setSizes(runSplitter_->sizes());
    for (std::size_t r = 0; r < runRows_.size(); ++r) missionRows_[r]->setSizes(runRows_[r]->sizes());
    missionSplitter_->show();
    // The first plot decides. When it fails, the code below runs as for switching off, and the run
    // is shown again.
    if (!missions_.front()->showMission()) on = false;
  }
  missionShown_ = on;
  missionSplitter_->setVisible(on);
  runSplitter_->setVisible(!on);
  if (on) {
    sharing_ = true;
    // The first is shown already. The flag keeps the others from passing on their ranges
    // meanwhile; the first one's range then goes to them all.
    for (std::size_t p = 1; p < missions_.size(); ++p) missions_[p]->showMission();
    sharing_ = false;
    shareRange(*missions_.front());
  } else {
    // Heights and widths dragged while the mission was shown carry over to the run.
    runSplitter_->setSizes(missionSplitter_->sizes());
    for (std::size_t r = 0; r < runRows_.size(); ++r) runRows_[r]->setSizes(missionRows_[r]->sizes());
  }
  return on;
}

void PlotStack::markPass(std::optional<std::pair<std::int64_t, std::int64_t>> fromTo) {
  marked_ = fromTo;
  for (MissionChart* mission : missions_) mission->markPass(fromTo);
}

void PlotStack::refreshMission() {
  if (!missionShown_) return;
  for (MissionChart* mission : missions_) mission->refresh();
}

std::vector<InteractiveChart*> PlotStack::shownCharts() const {
  if (missionShown_) return {missions_.begin(), missions_.end()};
  return {charts_.begin(), charts_.end()};
}

// The first match in plot order wins: with the focus on plot 2 and the pointer over plot 1, plot 1
// is returned.
InteractiveChart* PlotStack::chartInUse() const {
  const QWidget* focus = QApplication::focusWidget();
  for (InteractiveChart* chart : shownCharts())
    if (chart->isVisible() && (focus == chart || chart->underMouse())) return chart;
  return nullptr;
}

void PlotStack::showPlotMenu(std::size_t plot, const QPoint& globalPos) {
  QMenu menu(this);
  // The channels by the panel's groups; those on this plot checked.
  const ChartedChannels& charted = model_.charted();
  std::vector<std::pair<std::string_view, QMenu*>> groups;
  for (int n = 0; n < kChannelCount; ++n) {
    const auto c = static_cast<ChannelIndex>(n);
    const std::string_view group = ChannelTable[static_cast<std::size_t>(n)].group;
    // Submenus stand in the order in which their groups first appear in ChannelTable; a group that
    // comes up again later joins its submenu.
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == group; });
    if (it == groups.end()) {
      groups.emplace_back(group, menu.addMenu(ToQString(group).trimmed()));
      it = groups.end() - 1;
    }
    QAction* action = it->second->addAction(ToQString(ChartChannelCaption(c)));
    action->setCheckable(true);
    action->setChecked(charted.plotOf(c) == plot);
    // The selected channel leads the first plot.
    action->setEnabled(!(c == charted.selected() && charted.chosen()));
    connect(action, &QAction::triggered, this, [this, c, plot](bool on) {
      // Off, the plot stays, empty or not.
      if (on) model_.charted().put(c, plot);
      else model_.charted().takeOff(c);
    });
  }
  menu.addSeparator();
  QAction* newPlot = menu.addAction(QStringLiteral("&New Plot"));
  newPlot->setEnabled(model_.charted().roomForPlot());
  connect(newPlot, &QAction::triggered, this, [this] { model_.charted().addPlot(); });
  connect(menu.addAction(QStringLiteral("&Clear Plot")), &QAction::triggered, this,
          [this, plot] { model_.charted().clearPlot(plot); });
  QAction* beside = menu.addAction(QStringLiteral("&Beside the Plot Before"));
  beside->setCheckable(true);
  beside->setChecked(charted.beside(plot));
  beside->setEnabled(plot > 0);
  connect(beside, &QAction::triggered, this, [this, plot](bool on) { model_.charted().setBeside(plot, on); });
  QAction* remove = menu.addAction(QStringLiteral("&Remove Plot"));
  remove->setEnabled(plot > 0);
  connect(remove, &QAction::triggered, this, [this, plot] { model_.charted().removePlot(plot); });
  // The menu lives on this call's stack, so menuShown_ must be done with it before returning.
  if (menuShown_) menuShown_(menu);
  else menu.exec(globalPos);
}

}  // namespace tirvane
