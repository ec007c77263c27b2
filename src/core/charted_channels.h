// The channels the chart shows, on one plot or several stacked plots that
// share the time axis: the first plot holds the channel selected, then
// those added beside it; each further plot the channels put on it. A
// channel stands on one plot at most and keeps its colour while others
// come and go. With them, how the chart draws: bars or a line, along the
// records or a time axis. A change is signalled to the views; the run
// chart, the Mission and the window's menus follow it.
#pragma once

#include <QObject>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "core/chart_layout.h"
#include "decoder/telemetry_store.h"

namespace tirvane {

class ChartedChannels : public QObject {
  Q_OBJECT

 public:
  explicit ChartedChannels(QObject* parent = nullptr) : QObject(parent) {}

  ChannelIndex selected() const { return selected_; }
  // The selector that is on: channel 5's at start, before a channel was
  // selected (selected() is 0 then and no value box is marked), and the
  // selected channel's from the first selection on.
  ChannelIndex selectorOn() const { return selectorOn_; }
  // Whether a channel was selected yet (the chart group has a caption).
  bool chosen() const { return chosen_; }
  // This channel alone on the first plot (a channel of another plot leaves
  // it); the other plots keep theirs. A click on its round button.
  void select(ChannelIndex channel);
  // A channel charted, or no longer (Ctrl+click); false for the selected
  // one (nothing changes). A channel added goes to the first plot that
  // has its unit, else to the first plot while that has fewer than two
  // units (its left and right axes), else to a new plot of its own. A
  // further plot left empty by a channel taken off goes too.
  bool toggle(ChannelIndex channel);
  // A channel off the plot it stands on, which stays even when empty (a
  // plot's menu); false for the selected one and one not charted.
  bool takeOff(ChannelIndex channel);
  // Those besides the selected one on the first plot, in the order added.
  const std::vector<ChannelIndex>& extras() const { return plots_.front(); }
  // The colour of a channel besides the selected one, as a slot 0, 1, ...
  // that it keeps while others come and go; -1 for others.
  int colourSlot(ChannelIndex channel) const;
  // Every channel charted: the selected one, those beside it, then those
  // of the further plots, plot by plot.
  std::vector<ChannelIndex> all() const;

  // --- Plots ----------------------------------------------------------------
  std::size_t plotCount() const { return plots_.size(); }
  // A plot's channels in the order drawn (the first plot's: the selected
  // one first); a further plot may be empty.
  std::vector<ChannelIndex> plot(std::size_t p) const;
  // The plot a channel stands on; plotCount() for none.
  std::size_t plotOf(ChannelIndex channel) const;
  // Puts a channel on a plot (plotCount(): a new one), taking it from the
  // plot it stood on. False for the selected channel off the first plot
  // and for a plot that is not there; nothing changes then.
  bool put(ChannelIndex channel, std::size_t p);
  // A new empty plot at the bottom; false when kMaxPlots stand already.
  bool addPlot();
  bool roomForPlot() const { return plots_.size() < kMaxPlots; }
  // A further plot and its channels go (the first stays: false).
  bool removePlot(std::size_t p);
  // A plot's channels go: the first plot keeps the selected one.
  void clearPlot(std::size_t p);
  // Each plot's share of the chart's height (1 each at first); of plots
  // side by side, the first one's is their row's.
  const std::vector<int>& sizes() const { return sizes_; }
  void setSizes(std::vector<int> sizes);
  // Whether a plot stands beside the one before it, in its row, rather
  // than below (never the first).
  bool beside(std::size_t p) const { return p > 0 && p < beside_.size() && beside_[p]; }
  void setBeside(std::size_t p, bool on);
  // Plots as a layout gives them (the selected channel first of the
  // first); what the layout names twice is taken once. Signals nothing:
  // applyLayout does.
  void setPlots(const std::vector<std::vector<ChannelIndex>>& plots, const std::vector<int>& sizes,
                const std::vector<bool>& beside = {});

  // --- How the chart draws --------------------------------------------------
  bool bars() const { return bars_; }
  void setBars(bool bars);
  // Records along a time axis instead of one after the other.
  bool timeAxis() const { return timeAxis_; }
  void setTimeAxis(bool on);
  // The first plot also draws how far the logged pointing was from the
  // computed one (Chart > Pointing Error).
  bool pointingError() const { return pointingError_; }
  void setPointingError(bool on);
  // The part of the x axis the chart shows: record numbers, or seconds on
  // the time axis. The whole run until a chart says otherwise.
  void setRangeInView(double lower, double upper) { inView_ = {lower, upper}; }
  std::pair<double, double> rangeInView() const { return inView_; }
  // The plots, bars or line and the axis as a layout gives them, and the
  // layout of what is charted now (its Mission switch is the window's).
  void applyLayout(const ChartLayout& layout);
  ChartLayout layout() const;

 signals:
  // select() and applyLayout().
  void channelSelected(ChannelIndex channel);
  // A channel charted or no longer, a plot added, removed, cleared or put
  // beside another (not a change of the plots' sizes).
  void changed();
  void chartTypeChanged(bool bars);
  void timeAxisChanged(bool on);

 private:
  // What the public changes do, without a signal.
  void selectQuietly(ChannelIndex channel);
  bool flip(ChannelIndex channel);
  bool move(ChannelIndex channel, std::size_t p);
  bool appendPlot();
  bool dropPlot(std::size_t p);
  void take(ChannelIndex channel);
  void give(ChannelIndex channel, std::size_t p);

  ChannelIndex selected_ = 0;
  ChannelIndex selectorOn_ = 5;
  bool chosen_ = false;
  // Each plot's channels but the selected one, which leads the first.
  std::vector<std::vector<ChannelIndex>> plots_{{}};
  std::vector<int> sizes_{1};
  std::vector<bool> beside_{false};
  // Every channel besides the selected one with its colour slot.
  std::vector<std::pair<ChannelIndex, int>> slots_;
  bool bars_ = true;
  bool timeAxis_ = false;
  bool pointingError_ = false;
  std::pair<double, double> inView_{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
};

}  // namespace tirvane
