// The stacked plots' places: rows of plots side by side, their heights
// from the plots' shares, their data aligned one above the other.
#include <algorithm>
#include <numeric>

#include "core/run_model.h"
#include "ui/plot_stack.h"

namespace tirvane {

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
  // The same plots as they stand already (records came in live): nothing
  // to move.
  if (rows == arranged_ && cellsMade_ == cellsArranged_) return;
  arranged_ = rows;
  cellsArranged_ = cellsMade_;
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
  groupMargins();
}

// Each plot's axes take the room their labels need; the plots of a column
// (in rows of as many plots) take the most any of them needs on the left
// and the right, so that their data stand one above the other. Kept by
// the toolkit's margin groups as each plot is laid out: no layout more.
void PlotStack::groupMargins() {
  for (QCPMarginGroup* group : marginGroups_)
    if (group) group->clear();
  qDeleteAll(marginGroups_);  // QPointer: those gone with their plot are null
  marginGroups_.clear();
  const std::vector<std::vector<std::size_t>> rows = this->rows();
  for (const bool mission : {false, true}) {
    std::vector<std::pair<std::size_t, std::size_t>> keys;
    std::vector<QCPMarginGroup*> groups;
    for (const std::vector<std::size_t>& row : rows)
      for (std::size_t i = 0; i < row.size(); ++i) {
        InteractiveChart* chart = mission ? static_cast<InteractiveChart*>(missions_[row[i]]) : charts_[row[i]];
        const std::pair key{row.size(), i};
        auto it = std::find(keys.begin(), keys.end(), key);
        if (it == keys.end()) {
          keys.push_back(key);
          groups.push_back(new QCPMarginGroup(chart));
          marginGroups_.emplace_back(groups.back());
          it = keys.end() - 1;
        }
        chart->axisRect()->setMarginGroup(QCP::msLeft | QCP::msRight, groups[static_cast<std::size_t>(it - keys.begin())]);
        chart->replot(QCustomPlot::rpQueuedReplot);
      }
  }
}

// A plot's margins follow the widest of its column as the others last
// drew themselves: one whose own axes came to need more or less room (a
// channel put on it, a zoom that widens its numbers) has the others of its
// kind draw themselves again, so that they follow too. Plots whose margins
// stay as they were ask nothing more.
void PlotStack::marginsDrawn(InteractiveChart& chart) {
  const QMargins now = chart.axisRect()->margins();
  const QVariant last = chart.property("drawnMargins");
  if (last.isValid() && last.value<QMargins>() == now) return;
  chart.setProperty("drawnMargins", QVariant::fromValue(now));
  for (InteractiveChart* other : chartsBeside(chart))
    if (other != &chart) other->replot(QCustomPlot::rpQueuedReplot);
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
  model_.charted().setSizes(shares);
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
}

}  // namespace tirvane
