// The chart area: one plot, or several stacked one above the other in a
// splitter (and side by side in a row), each a view of one of the model's
// plots. They share the time (or record) axis: a zoom, pan or Back in any
// moves them all, the cursor stands at the same record in each, each marks
// the record shown, and their data stand one above the other. The Mission
// switch shows every plot over the mission. A channel dropped on a plot
// goes to it; each plot's menu puts, clears, places and removes.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/channel_chart.h"
#include "ui/chart_export.h"
#include "ui/mission_chart.h"

namespace tirvane {

class RunModel;

class PlotStack : public QWidget {
  Q_OBJECT
 public:
  explicit PlotStack(RunModel& model, QWidget* parent = nullptr);

  std::size_t plotCount() const { return charts_.size(); }
  // The first plot's charts stay as long as the stack.
  ChannelChart& chart(std::size_t plot) const { return *charts_.at(plot); }
  MissionChart& mission(std::size_t plot) const { return *missions_.at(plot); }
  // As many plots as the model has, their shares of the height, each
  // drawn anew (keepZoom: a zoom the user made stays).
  void refresh(bool keepZoom = false);
  void markShownRecord();
  // Every plot over the mission, or the run again; false when the first
  // plot's mission cannot be shown (the model's status says why).
  bool showMission(bool on);
  bool missionShown() const { return missionShown_; }
  // A pass opened from the mission, marked on every plot's (nullopt: none).
  void markPass(std::optional<std::pair<std::int64_t, std::int64_t>> fromTo);
  // The mission drawn anew in every plot (the archive grew, the channels
  // changed).
  void refreshMission();
  // Without a window (--chart): each plot laid out at its share of this
  // size, before it is drawn, as the splitter would lay it out.
  void layOutFor(QSize size);
  // The charts shown now, in the order of the plots.
  std::vector<InteractiveChart*> shownCharts() const;
  // The same where they stand in the stack, for one picture of them all.
  std::vector<PlacedChart> placedCharts() const;
  // The chart under the pointer or with the focus, if any.
  InteractiveChart* chartInUse() const;
  QSplitter& splitter() const { return *(missionShown_ ? missionSplitter_ : runSplitter_); }
  // A plot's menu (the right button): its channels, a new plot, clear,
  // beside the plot before, remove.
  void showPlotMenu(std::size_t plot, const QPoint& globalPos);
  // In place of the menu's own loop (tests): it is given the menu to act on.
  void setMenuShown(std::function<void(QMenu&)> shown) { menuShown_ = std::move(shown); }

 signals:
  void recordClicked(int record);
  void passRequested(std::int64_t timeMs);
  // Back found no view before in the plots.
  void nothingToGoBackTo();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void addCell();
  void shareRange(InteractiveChart& from);
  void shareCursor(InteractiveChart& from, double key, bool shown);
  // The plots row by row (plot numbers), each row a splitter across.
  std::vector<std::vector<std::size_t>> rows() const;
  void arrange();
  // The splitter's heights as the plots' shares, and back.
  void takeSizes();
  void giveSizes();
  // The left edge of every plot's data at the same pixel, and the right
  // one, column by column: the same time stands at the same place in each.
  void groupMargins();
  // After a plot drew itself: the others of its kind follow its margins.
  void marginsDrawn(InteractiveChart& chart);
  // The charts of the kind this one is: the run's, or the mission's.
  std::vector<InteractiveChart*> chartsBeside(const InteractiveChart& chart) const;

  RunModel& model_;
  QSplitter* runSplitter_;
  QSplitter* missionSplitter_;
  std::vector<ChannelChart*> charts_;
  std::vector<MissionChart*> missions_;
  std::vector<QSplitter*> runRows_, missionRows_;  // a row of plots side by side each
  std::vector<std::vector<std::size_t>> arranged_;  // the rows as they stand
  int cellsMade_ = 0, cellsArranged_ = -1;          // plots made, and when arranged
  bool missionShown_ = false;
  std::optional<std::pair<std::int64_t, std::int64_t>> marked_;  // the pass opened from the mission
  std::function<void(QMenu&)> menuShown_;
  bool sharing_ = false;  // a range is being passed on
  std::vector<QPointer<QCPMarginGroup>> marginGroups_;
};

}  // namespace tirvane
