// The channels a chart shows: the one selected, then those added beside it,
// each of them keeping its colour while others come and go.
#pragma once

#include <vector>

#include "decoder/telemetry_store.h"

namespace tirvane {

class ChartedChannels {
 public:
  ChannelIndex selected() const { return selected_; }
  // The selector that is on: channel 5's at start, before a channel was
  // selected (selected() is 0 then and no value box is marked), and the
  // selected channel's from the first selection on.
  ChannelIndex selectorOn() const { return selectorOn_; }
  // Whether a channel was selected yet (the chart group has a caption).
  bool chosen() const { return chosen_; }
  // This channel alone.
  void select(ChannelIndex channel);
  // A channel besides the selected one, or no longer; false for the
  // selected one (nothing changes).
  bool toggle(ChannelIndex channel);
  // Those besides the selected one, in the order added.
  const std::vector<ChannelIndex>& extras() const { return extras_; }
  // The colour of a channel besides the selected one, as a slot 0, 1, ...
  // that it keeps while others come and go; -1 for others.
  int colourSlot(ChannelIndex channel) const;
  // The selected channel, then those added.
  std::vector<ChannelIndex> all() const;

 private:
  ChannelIndex selected_ = 0;
  ChannelIndex selectorOn_ = 5;
  bool chosen_ = false;
  std::vector<ChannelIndex> extras_;
  std::vector<int> colourSlots_;  // of extras_, index for index
};

}  // namespace tirvane
