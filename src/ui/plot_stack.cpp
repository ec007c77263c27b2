#include "ui/plot_stack.h"

#include <QApplication>
#include <QMenu>
#include <algorithm>
#include <numeric>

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
  // After the splitter laid the plots out at their new heights.
  alignSoon_.setSingleShot(true);
  alignSoon_.setInterval(0);
  connect(&alignSoon_, &QTimer::timeout, this, &PlotStack::alignPlots);
  addCell();
  arrange();
}

// The plots row by row, each row's left to right: a plot beside the one
// before stands in its row.
std::vector<std::vector<std::size_t>> PlotStack::rows() const {
  std::vector<std::vector<std::size_t>> rows;
  for (std::size_t p = 0; p < charts_.size(); ++p) {
    if (p == 0 || !model_.charted().beside(p)) rows.emplace_back();
    rows.back().push_back(p);
  }
  return rows;
}

// Each row a splitter across in the splitter down, holding its plots.
void PlotStack::arrange() {
  const std::vector<std::vector<std::size_t>> rows = this->rows();
  const auto place = [&](QSplitter& down, std::vector<QSplitter*>& splitters, const auto& charts) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r == splitters.size()) {
        auto* row = new QSplitter(Qt::Horizontal);
        row->setObjectName(QStringLiteral("PlotRow"));
        row->setChildrenCollapsible(false);
        row->setHandleWidth(5);
        splitters.push_back(row);
      }
      down.insertWidget(static_cast<int>(r), splitters[r]);
      for (std::size_t i = 0; i < rows[r].size(); ++i) splitters[r]->insertWidget(static_cast<int>(i), charts[rows[r][i]]);
    }
    // Rows no longer wanted hold no plot now.
    while (splitters.size() > rows.size()) {
      delete splitters.back();
      splitters.pop_back();
    }
  };
  place(*runSplitter_, runRows_, charts_);
  place(*missionSplitter_, missionRows_, missions_);
}

void PlotStack::addCell() {
  const std::size_t plot = charts_.size();
  auto* chart = new ChannelChart(model_, runSplitter_, plot);
  auto* mission = new MissionChart(model_, missionSplitter_, plot);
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
  // A mission's drawing comes aside, its axes with it.
  connect(mission, &MissionChart::rangeInViewChanged, &alignSoon_, qOverload<>(&QTimer::start));
  connect(chart, &ChannelChart::recordClicked, this, &PlotStack::recordClicked);
  connect(mission, &MissionChart::passRequested, this, &PlotStack::passRequested);
  for (InteractiveChart* c : {static_cast<InteractiveChart*>(chart), static_cast<InteractiveChart*>(mission)}) {
    connect(c, &InteractiveChart::cursorMoved, this, [this, c](double key) { shareCursor(*c, key, true); });
    connect(c, &InteractiveChart::cursorLeft, this, [this, c] { shareCursor(*c, 0, false); });
    connect(c, &InteractiveChart::nothingToGoBackTo, this, &PlotStack::nothingToGoBackTo);
    connect(c, &InteractiveChart::menuWanted, this, [this, chart](const QPoint& at) { showPlotMenu(chart->plot(), at); });
    connect(c, &InteractiveChart::channelDropped, this, [this, chart](int channel) {
      if (channel < 0 || channel >= kChannelCount) return;
      const auto c = static_cast<ChannelIndex>(channel);
      if (!model_.putChannel(c, chart->plot()))
        model_.setStatus(ToQString(ChannelName(c)) +
                         QStringLiteral(" is the selected channel: it stays on the first plot"));
    });
  }
  mission->markPass(marked_);
  if (missionShown_) mission->showMission();
}

template <class Chart>
std::size_t PlotStack::indexOf(const std::vector<Chart*>& charts, const InteractiveChart* chart) const {
  const auto it = std::find(charts.begin(), charts.end(), chart);
  return static_cast<std::size_t>(it - charts.begin());
}

// One zoom for all: the others take the range the one moved shows.
void PlotStack::shareRange(InteractiveChart& from) {
  if (sharing_) return;
  sharing_ = true;
  const QCPRange range = from.xAxis->range();
  const bool run = indexOf(charts_, &from) < charts_.size();
  const auto pass = [&](InteractiveChart* other) {
    if (other == &from || other->xAxis->range() == range) return;
    other->xAxis->setRange(range);
    other->replot(QCustomPlot::rpQueuedReplot);
  };
  if (run)
    for (ChannelChart* other : charts_) pass(other);
  else
    for (MissionChart* other : missions_) pass(other);
  // The value axes' labels changed with the values in view.
  alignPlots();
  sharing_ = false;
}

// Each plot's axes take the room their labels need; stacked, each takes
// the most any of them needs, so that their data stand one above the other.
void PlotStack::alignPlots() {
  const std::vector<InteractiveChart*> shown = shownCharts();
  // Plots side by side: those of a column in rows of as many plots.
  std::vector<std::vector<InteractiveChart*>> columns;
  std::vector<std::pair<std::size_t, std::size_t>> keys;
  for (const std::vector<std::size_t>& row : rows())
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::pair key{row.size(), i};
      auto it = std::find(keys.begin(), keys.end(), key);
      if (it == keys.end()) {
        keys.push_back(key);
        columns.emplace_back();
        it = keys.end() - 1;
      }
      columns[static_cast<std::size_t>(it - keys.begin())].push_back(shown[row[i]]);
    }
  for (const std::vector<InteractiveChart*>& column : columns) alignColumn(column);
}

void PlotStack::alignColumn(const std::vector<InteractiveChart*>& charts) {
  if (charts.size() < 2 && charts.front()->axisRect()->minimumMargins().isNull()) return;
  int left = 0, right = 0;
  for (InteractiveChart* chart : charts) {
    QCPAxisRect& rect = *chart->axisRect();
    rect.setMinimumMargins(QMargins());
    if (!rect.autoMargins().testFlag(QCP::msRight)) rect.setMargins(QMargins(0, 0, ChannelChart::kRightRoom, 0));
    chart->layOutNow();
    left = std::max(left, rect.margins().left());
    right = std::max(right, rect.margins().right());
  }
  if (charts.size() < 2) return;
  for (InteractiveChart* chart : charts) {
    QCPAxisRect& rect = *chart->axisRect();
    rect.setMinimumMargins(QMargins(left, 0, right, 0));
    if (!rect.autoMargins().testFlag(QCP::msRight)) rect.setMargins(QMargins(0, 0, right, 0));
    chart->replot(QCustomPlot::rpQueuedReplot);
  }
}

void PlotStack::shareCursor(InteractiveChart& from, double key, bool shown) {
  const bool run = indexOf(charts_, &from) < charts_.size();
  for (InteractiveChart* other : run ? std::vector<InteractiveChart*>(charts_.begin(), charts_.end())
                                     : std::vector<InteractiveChart*>(missions_.begin(), missions_.end())) {
    if (other == &from) continue;
    if (shown) other->showCursorAt(key);
    else other->hideCursor();
  }
}

void PlotStack::refresh(bool keepZoom) {
  const std::size_t wanted = std::max<std::size_t>(1, model_.charted().plotCount());
  while (charts_.size() < wanted) addCell();
  while (charts_.size() > wanted) {
    delete charts_.back();
    charts_.pop_back();
    delete missions_.back();
    missions_.pop_back();
  }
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
  shareRange(*charts_.front());
  if (missionShown_) {
    sharing_ = true;
    for (MissionChart* mission : missions_) mission->refresh();
    sharing_ = false;
    shareRange(*missions_.front());
  }
  alignPlots();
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
    if (!missions_.front()->showMission()) on = false;
  }
  missionShown_ = on;
  missionSplitter_->setVisible(on);
  runSplitter_->setVisible(!on);
  if (on) {
    sharing_ = true;
    for (std::size_t p = 1; p < missions_.size(); ++p) missions_[p]->showMission();
    sharing_ = false;
    shareRange(*missions_.front());
  } else {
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

void PlotStack::layOutFor(QSize size) {
  refresh();
  setGeometry(QRect(QPoint(), size));
  runSplitter_->setGeometry(rect());
  missionSplitter_->setGeometry(rect());
  // The rows' heights by their shares, the plots of a row as wide each.
  const std::vector<std::vector<std::size_t>> rows = this->rows();
  const std::vector<int>& shares = model_.charted().sizes();
  int sum = 0;
  for (const auto& row : rows) sum += shares[row.front()];
  int y = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int height = size.height() * shares[rows[r].front()] / std::max(sum, 1);
    for (QSplitter* row : {runRows_[r], missionRows_[r]}) row->setGeometry(0, y, size.width(), height);
    const int width = size.width() / static_cast<int>(rows[r].size());
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      const std::size_t p = rows[r][i];
      for (QCustomPlot* chart : {static_cast<QCustomPlot*>(charts_[p]), static_cast<QCustomPlot*>(missions_[p])}) {
        chart->setGeometry(static_cast<int>(i) * width, 0, width, height);
        chart->setViewport(QRect(0, 0, width, height));
        chart->replot();
      }
    }
    y += height;
  }
}

std::vector<PlacedChart> PlotStack::placedCharts() const {
  std::vector<PlacedChart> placed;
  for (InteractiveChart* chart : shownCharts())
    placed.push_back({chart, QRect(chart->mapTo(this, QPoint()), chart->size())});
  return placed;
}

std::vector<InteractiveChart*> PlotStack::shownCharts() const {
  if (missionShown_) return {missions_.begin(), missions_.end()};
  return {charts_.begin(), charts_.end()};
}

InteractiveChart* PlotStack::chartInUse() const {
  const QWidget* focus = QApplication::focusWidget();
  for (InteractiveChart* chart : shownCharts())
    if (chart->isVisible() && (focus == chart || chart->underMouse())) return chart;
  return nullptr;
}

// The splitter's heights as the plots' shares, in the smallest whole
// numbers that keep their ratio to a hundredth.
void PlotStack::takeSizes() {
  const QList<int> heights = splitter().sizes();
  const std::vector<std::vector<std::size_t>> rows = this->rows();
  const int total = std::accumulate(heights.begin(), heights.end(), 0);
  if (total <= 0 || heights.size() != static_cast<int>(rows.size())) return;
  std::vector<int> rowShares;
  for (const int h : heights) rowShares.push_back(std::max(1, (h * 100 + total / 2) / total));
  int divisor = 0;
  for (const int s : rowShares) divisor = std::gcd(divisor, s);
  // A row's share is its first plot's.
  std::vector<int> shares = model_.charted().sizes();
  for (std::size_t r = 0; r < rows.size(); ++r) shares[rows[r].front()] = rowShares[r] / std::max(divisor, 1);
  model_.setPlotSizes(shares);
}

void PlotStack::giveSizes() {
  const std::vector<std::vector<std::size_t>> rows = this->rows();
  std::vector<int> shares;
  for (const auto& row : rows) shares.push_back(model_.charted().sizes()[row.front()]);
  QSplitter& shown = splitter();
  const QList<int> heights = shown.sizes();
  if (heights.size() != static_cast<int>(shares.size())) return;
  const int total = std::max(std::accumulate(heights.begin(), heights.end(), 0), 1);
  const int sum = std::max(std::accumulate(shares.begin(), shares.end(), 0), 1);
  QList<int> wanted;
  bool same = true;
  for (std::size_t r = 0; r < shares.size(); ++r) {
    wanted << total * shares[r] / sum;
    same = same && std::abs(wanted.back() - heights[static_cast<int>(r)]) <= 2 + total / 100;
  }
  if (same) return;
  runSplitter_->setSizes(wanted);
  missionSplitter_->setSizes(wanted);
}

void PlotStack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  runSplitter_->setGeometry(rect());
  missionSplitter_->setGeometry(rect());
  alignSoon_.start();
}

void PlotStack::showPlotMenu(std::size_t plot, const QPoint& globalPos) {
  QMenu menu(this);
  // The channels by the panel's groups; those on this plot checked.
  const ChartedChannels& charted = model_.charted();
  std::vector<std::pair<std::string_view, QMenu*>> groups;
  for (int n = 0; n < kChannelCount; ++n) {
    const auto c = static_cast<ChannelIndex>(n);
    const std::string_view group = ChannelTable[static_cast<std::size_t>(n)].group;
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
      if (on) model_.putChannel(c, plot);
      else model_.toggleChartedChannel(c);
    });
  }
  menu.addSeparator();
  connect(menu.addAction(QStringLiteral("&New Plot")), &QAction::triggered, this, [this] { model_.addPlot(); });
  connect(menu.addAction(QStringLiteral("&Clear Plot")), &QAction::triggered, this,
          [this, plot] { model_.clearPlot(plot); });
  QAction* beside = menu.addAction(QStringLiteral("&Beside the Plot Before"));
  beside->setCheckable(true);
  beside->setChecked(charted.beside(plot));
  beside->setEnabled(plot > 0);
  connect(beside, &QAction::triggered, this, [this, plot](bool on) { model_.setPlotBeside(plot, on); });
  QAction* remove = menu.addAction(QStringLiteral("&Remove Plot"));
  remove->setEnabled(plot > 0);
  connect(remove, &QAction::triggered, this, [this, plot] { model_.removePlot(plot); });
  if (menuShown_) menuShown_(menu);
  else menu.exec(globalPos);
}

}  // namespace tirvane
