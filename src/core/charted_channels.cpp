/*
 * Keeps a selected channel and the extras beside it, with the extras' colours in a second vector
 * that must grow, shrink and empty in step with the first.
 */
#include "core/charted_channels.h"

#include <algorithm>

namespace tirvane {

void ChartedChannels::select(ChannelIndex channel) {
  selected_ = channel;
  selectorOn_ = channel;
  chosen_ = true;
  extras_.clear();
  colourSlots_.clear();
}

bool ChartedChannels::toggle(ChannelIndex channel) {
  if (channel == selected_) return false;
  const auto it = std::find(extras_.begin(), extras_.end(), channel);
  if (it != extras_.end()) {
    // Goes before the erase below, which invalidates the iterator the index is taken from.
    colourSlots_.erase(colourSlots_.begin() + (it - extras_.begin()));
    extras_.erase(it);
  } else {
    // The first colour none of the others has: each keeps its own while
    // channels come and go.
    int slot = 0;
    while (std::find(colourSlots_.begin(), colourSlots_.end(), slot) != colourSlots_.end()) ++slot;
    // With slots 0 and 2 in use the search stops at 1, so a freed colour is used again.
    extras_.push_back(channel);
    colourSlots_.push_back(slot);
  }
  return true;
}

int ChartedChannels::colourSlot(ChannelIndex channel) const {
  const auto it = std::find(extras_.begin(), extras_.end(), channel);
  return it == extras_.end() ? -1 : colourSlots_[static_cast<std::size_t>(it - extras_.begin())];
}

std::vector<ChannelIndex> ChartedChannels::all() const {
  std::vector<ChannelIndex> channels{selected_};
  channels.insert(channels.end(), extras_.begin(), extras_.end());
  return channels;
}

}  // namespace tirvane
