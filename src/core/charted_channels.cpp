/*
 * Keeps which channels are charted, on which plot and with which colour slot, and signals changes
 * to the views. toggle, put, addPlot and removePlot each call a quiet helper and signal after it,
 * so that a view sees a finished state. plots_, sizes_ and beside_ run in parallel, one entry a
 * plot, and the first plot is never removed. The selected channel is held in selected_, not in
 * plots_ or slots_; each other charted channel is on one plot and has one slot.
 */
#include "core/charted_channels.h"

#include <algorithm>
#include <string_view>

namespace tirvane {

namespace {

std::string_view UnitOf(ChannelIndex channel) { return ChannelTable[static_cast<std::size_t>(channel)].unit; }

}  // namespace

void ChartedChannels::select(ChannelIndex channel) {
  selectQuietly(channel);
  emit channelSelected(channel);
}

void ChartedChannels::selectQuietly(ChannelIndex channel) {
  // The channel may be on a further plot or among the extras, and would be drawn there as well if
  // it stayed. A further plot left empty by this is kept.
  take(channel);
  // The slots are freed before the list is cleared, as the loop reads it. The channel selected
  // before drops off the chart, being held in selected_ alone.
  for (const ChannelIndex c : plots_.front())
    slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [c](const auto& s) { return s.first == c; }),
                 slots_.end());
  plots_.front().clear();
  selected_ = channel;
  selectorOn_ = channel;
  chosen_ = true;
}

// Off every plot, its colour given up.
void ChartedChannels::take(ChannelIndex channel) {
  for (auto& plot : plots_) plot.erase(std::remove(plot.begin(), plot.end(), channel), plot.end());
  slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [channel](const auto& s) { return s.first == channel; }),
               slots_.end());
}

// Onto a plot, with the first colour none of the others has: each keeps
// its own while channels come and go.
void ChartedChannels::give(ChannelIndex channel, std::size_t p) {
  // The channel must have no plot and no slot yet, else it would be entered twice. The lowest free
  // number is taken: with 0 and 2 in use, the new channel gets 1.
  int slot = 0;
  while (std::any_of(slots_.begin(), slots_.end(), [slot](const auto& s) { return s.second == slot; })) ++slot;
  slots_.emplace_back(channel, slot);
  if (p == plots_.size() && !appendPlot()) p = plots_.size() - 1;  // no room: the last plot
  plots_[p].push_back(channel);
}

bool ChartedChannels::toggle(ChannelIndex channel) {
  if (!flip(channel)) return false;
  emit changed();
  return true;
}

bool ChartedChannels::flip(ChannelIndex channel) {
  if (channel == selected_) return false;
  if (const std::size_t p = plotOf(channel); p < plotCount()) {
    take(channel);
    // A plot it had alone goes with it, as it came with it.
    if (p > 0 && plots_[p].empty()) dropPlot(p);
    return true;
  }
  // The different units on a plot; plot(0) leads with selected_ even before a selection, hence the
  // test for chosen_.
  const auto units = [this](std::size_t p) {
    std::vector<std::string_view> seen;
    for (const ChannelIndex c : plot(p)) {
      if (p == 0 && c == selected_ && !chosen_) continue;  // nothing selected yet
      if (std::find(seen.begin(), seen.end(), UnitOf(c)) == seen.end()) seen.push_back(UnitOf(c));
    }
    return seen;
  };
  // plotCount() stands for no plot found, and give then opens one. With V and C on the first plot,
  // a third unit opens a new plot, and the next channel of that unit joins it there. A further
  // plot that is empty has no unit and is passed over.
  std::size_t target = plotCount();
  for (std::size_t p = 0; p < plotCount() && target == plotCount(); ++p) {
    const std::vector<std::string_view> seen = units(p);
    if (std::find(seen.begin(), seen.end(), UnitOf(channel)) != seen.end()) target = p;
  }
  if (target == plotCount() && units(0).size() < 2) target = 0;
  give(channel, target);
  return true;
}

bool ChartedChannels::takeOff(ChannelIndex channel) {
  if (channel == selected_ || plotOf(channel) == plotCount()) return false;
  take(channel);
  emit changed();
  return true;
}

int ChartedChannels::colourSlot(ChannelIndex channel) const {
  const auto it = std::find_if(slots_.begin(), slots_.end(), [channel](const auto& s) { return s.first == channel; });
  return it == slots_.end() ? -1 : it->second;
}

std::vector<ChannelIndex> ChartedChannels::all() const {
  std::vector<ChannelIndex> channels{selected_};
  for (const auto& plot : plots_) channels.insert(channels.end(), plot.begin(), plot.end());
  return channels;
}

std::vector<ChannelIndex> ChartedChannels::plot(std::size_t p) const {
  if (p >= plots_.size()) return {};
  std::vector<ChannelIndex> channels;
  if (p == 0) channels.push_back(selected_);
  channels.insert(channels.end(), plots_[p].begin(), plots_[p].end());
  return channels;
}

std::size_t ChartedChannels::plotOf(ChannelIndex channel) const {
  // The selected channel is not in plots_, so the search below would miss it.
  if (channel == selected_ && chosen_) return 0;
  for (std::size_t p = 0; p < plots_.size(); ++p)
    if (std::find(plots_[p].begin(), plots_[p].end(), channel) != plots_[p].end()) return p;
  return plotCount();
}

bool ChartedChannels::put(ChannelIndex channel, std::size_t p) {
  if (!move(channel, p)) return false;
  emit changed();
  return true;
}

bool ChartedChannels::move(ChannelIndex channel, std::size_t p) {
  if (p > plotCount()) return false;
  if (channel == selected_) return p == 0;
  const std::size_t was = plotOf(channel);
  if (was == plotCount()) {  // not charted yet
    give(channel, p);
    return true;
  }
  if (was == p) return true;
  // The colour stays with the channel from plot to plot.
  auto& from = plots_[was];
  // Erased before appendPlot, which may reallocate plots_ and leave from dangling. A plot emptied
  // here stays, unlike in flip.
  from.erase(std::remove(from.begin(), from.end(), channel), from.end());
  if (p == plots_.size() && !appendPlot()) p = plots_.size() - 1;  // no room: the last plot
  plots_[p].push_back(channel);
  return true;
}

bool ChartedChannels::addPlot() {
  if (!appendPlot()) return false;
  emit changed();
  return true;
}

bool ChartedChannels::appendPlot() {
  if (!roomForPlot()) return false;
  // The three lists must grow and shrink together, since one index serves them all.
  plots_.emplace_back();
  sizes_.push_back(1);
  beside_.push_back(false);
  return true;
}

void ChartedChannels::setBeside(std::size_t p, bool on) {
  if (p > 0 && p < beside_.size()) beside_[p] = on;
  emit changed();
}

bool ChartedChannels::removePlot(std::size_t p) {
  if (!dropPlot(p)) return false;
  emit changed();
  return true;
}

bool ChartedChannels::dropPlot(std::size_t p) {
  if (p == 0 || p >= plots_.size()) return false;
  // Walks a copy, because take erases from plots_[p] itself.
  for (const ChannelIndex c : std::vector<ChannelIndex>(plots_[p])) take(c);
  // Later plots move up and keep their beside flag: if plot 2 stands beside plot 1 and plot 1
  // goes, it becomes plot 1, beside plot 0.
  plots_.erase(plots_.begin() + static_cast<std::ptrdiff_t>(p));
  sizes_.erase(sizes_.begin() + static_cast<std::ptrdiff_t>(p));
  beside_.erase(beside_.begin() + static_cast<std::ptrdiff_t>(p));
  return true;
}

void ChartedChannels::clearPlot(std::size_t p) {
  if (p < plots_.size())
    for (const ChannelIndex c : std::vector<ChannelIndex>(plots_[p])) take(c);
  emit changed();
}

void ChartedChannels::setSizes(std::vector<int> sizes) {
  // For three plots {3, 0} becomes {3, 1, 1}: missing sizes are filled with 1, surplus ones cut,
  // and low ones raised to 1.
  sizes.resize(plots_.size(), 1);
  for (int& size : sizes) size = std::max(size, 1);
  sizes_ = std::move(sizes);
}

void ChartedChannels::setPlots(const std::vector<std::vector<ChannelIndex>>& plots, const std::vector<int>& sizes,
                               const std::vector<bool>& beside) {
  plots_.assign(1, {});
  sizes_.assign(1, 1);
  beside_.assign(1, false);
  slots_.clear();
  // With no first channel to select, one empty plot is left, and selected_ and chosen_ stay as
  // they were.
  if (plots.empty() || plots.front().empty()) return;
  // Before the loop, because it sets chosen_: plotOf then finds this channel on plot 0 and the
  // loop does not add it again.
  selectQuietly(plots.front().front());
  for (std::size_t p = 0; p < plots.size(); ++p) {
    // Finds room while plots has at most kMaxPlots entries, the limit ReadChartLayout keeps.
    if (p > 0) appendPlot();
    for (const ChannelIndex c : plots[p])
      if (plotOf(c) == plotCount()) give(c, p);
    if (p > 0 && p < beside_.size()) beside_[p] = p < beside.size() && beside[p];
  }
  // Last, because setSizes fits the list to the plots that stand by then.
  setSizes(sizes);
}

void ChartedChannels::setBars(bool bars) {
  bars_ = bars;
  emit chartTypeChanged(bars);
}

void ChartedChannels::setTimeAxis(bool on) {
  timeAxis_ = on;
  emit timeAxisChanged(on);
}

void ChartedChannels::setPointingError(bool on) {
  if (on == pointingError_) return;
  pointingError_ = on;
  emit changed();
}

void ChartedChannels::applyLayout(const ChartLayout& layout) {
  std::vector<std::vector<ChannelIndex>> plots;
  std::vector<int> sizes;
  std::vector<bool> beside;
  for (const ChartLayout::Plot& plot : layout.plots) {
    plots.push_back(plot.channels);
    sizes.push_back(plot.size);
    beside.push_back(plot.beside);
  }
  setPlots(plots, sizes, beside);
  // All is in place before the first signal, so a view reading back any part gets the new layout.
  // layout.mission is not kept here.
  bars_ = layout.bars;
  timeAxis_ = layout.timeAxis;
  emit chartTypeChanged(bars_);
  emit timeAxisChanged(timeAxis_);
  emit channelSelected(selected_);
}

ChartLayout ChartedChannels::layout() const {
  ChartLayout layout;
  // plot(0) puts the selected channel in front, where setPlots looks for it when the layout is
  // applied.
  for (std::size_t p = 0; p < plotCount(); ++p) layout.plots.push_back({plot(p), sizes()[p], beside(p)});
  // Nothing selected yet: the first plot holds what was added alone.
  if (!chosen()) layout.plots.front().channels = extras();
  layout.bars = bars_;
  layout.timeAxis = timeAxis_;
  return layout;
}

}  // namespace tirvane
