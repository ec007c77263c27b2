// A chart layout: the stacked plots, their channels and shares of the
// height, bars or line, the time axis and the Mission switch, as a small
// text file people edit and share in a team:
//
//   [chart]
//   style = line        ; bars or line
//   axis = time         ; records or time
//   mission = off       ; on or off
//
//   [plot]              ; top to bottom, a section a plot
//   size = 2            ; its share of the height, 1 to 100
//   channel = Nice Batt Voltage
//   channel = 12        ; as the panel names a channel, or its number
//   beside = on         ; beside the plot before rather than below it (a
//                       ; row's share of the height is its first plot's)
//
// The window remembers its layout in this form between sessions, File >
// Save Layout... and Load Layout... write and read it, and --chart
// --layout draws it without a window. Plain C++.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/telemetry_store.h"

namespace tirvane {

// The most plots a layout holds, in the window or in a file: each is a
// row of a picture, which stays of a bounded size.
inline constexpr std::size_t kMaxPlots = 16;

struct ChartLayout {
  struct Plot {
    std::vector<ChannelIndex> channels;
    int size = 1;
    bool beside = false;  // beside the plot before, in its row
    bool operator==(const Plot&) const = default;
  };
  std::vector<Plot> plots;
  bool bars = false;
  bool timeAxis = false;
  bool mission = false;
  bool operator==(const ChartLayout&) const = default;
};

struct ChartLayoutRead {
  std::optional<ChartLayout> layout;
  std::string error;  // "line 4: ...", when there is no layout
};

// A layout's text read whole: every fault is named with its line, and
// nothing of a faulty text is taken.
ChartLayoutRead ReadChartLayout(std::string_view text);
// The same from a file; the error begins with its path.
ChartLayoutRead ReadChartLayoutFile(const std::string& path);
// The text of a layout, read back as the same layout.
std::string ChartLayoutText(const ChartLayout& layout);

}  // namespace tirvane
