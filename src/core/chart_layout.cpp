/*
 * Turns the text of a chart layout into a ChartLayout and back. ReadChartLayout goes through the
 * lines once, keeping track of the section it is in, and puts each value straight into a local
 * layout; the first fault returns at once, so the caller gets a whole layout or only an error.
 * ReadChartLayoutFile adds a size limit and the path in front of errors. ChartLayoutText writes
 * the same keys, so a key added on one side is needed on the other.
 */
#include "core/chart_layout.h"

#include <algorithm>
#include <charconv>

#include "keyfile/key_file.h"
#include "keyfile/plain_text.h"

namespace tirvane {

namespace {

// A choice of two words in any case: the first gives true.
std::optional<bool> Choice(std::string_view value, std::string_view yes, std::string_view no) {
  // Folds only the value, and only A to Z, so yes and no must be passed in lower case. The sizes
  // are compared first because std::equal reads as many characters of value as word has.
  const auto same = [value](std::string_view word) {
    return value.size() == word.size() && std::equal(word.begin(), word.end(), value.begin(), [](char a, char b) {
             return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
  };
  if (same(yes)) return true;
  if (same(no)) return false;
  return std::nullopt;
}

}  // namespace

ChartLayoutRead ReadChartLayout(std::string_view text) {
  ChartLayout layout;
  int lineNumber = 0;
  // Holds lineNumber by reference, so a message carries the line reached when the fault is found.
  const auto fault = [&](const std::string& what) {
    return ChartLayoutRead{std::nullopt, "line " + std::to_string(lineNumber) + ": " + what};
  };
  enum class In { Nothing, Chart, Plot } in = In::Nothing;
  int chartLine = 0;
  std::vector<std::string_view> keysSeen;  // of the section read
  std::vector<std::pair<ChannelIndex, int>> channelLines;
  std::vector<int> plotLines;
  for (const KeyLine& line : ReadKeyLines(text)) {
    lineNumber = line.number;
    if (std::string why = LineFault(line); !why.empty()) return fault(why);
    if (line.kind == KeyLine::Kind::Section) {
      // A key may come once in a section, not once in the text: a second [plot] may give size
      // again.
      keysSeen.clear();
      if (line.name == "chart") {
        if (chartLine) return fault("[chart] is given twice (first on line " + std::to_string(chartLine) + ")");
        chartLine = lineNumber;
        in = In::Chart;
      } else if (line.name == "plot") {
        if (layout.plots.size() >= kMaxPlots)
          return fault("a layout holds at most " + std::to_string(kMaxPlots) + " plots");
        layout.plots.emplace_back();
        plotLines.push_back(lineNumber);
        in = In::Plot;
      } else {
        return fault("no section " + Quoted(line.name) + " ([chart] or [plot])");
      }
      continue;
    }
    const std::string_view key = line.name, value = line.value;
    if (in == In::Nothing) return fault(ControlsEscaped(key) + " comes before any [chart] or [plot]");
    const std::string section = in == In::Chart ? "[chart]" : "[plot]";
    static constexpr std::string_view kChartKeys[] = {"style", "axis", "mission"};
    static constexpr std::string_view kPlotKeys[] = {"channel", "size", "beside"};
    const bool known = in == In::Chart
                           ? std::find(std::begin(kChartKeys), std::end(kChartKeys), key) != std::end(kChartKeys)
                           : std::find(std::begin(kPlotKeys), std::end(kPlotKeys), key) != std::end(kPlotKeys);
    if (!known)
      return fault("no key " + Quoted(key) + " in " + section +
                   (in == In::Chart ? " (style, axis, mission)" : " (channel, size, beside)"));
    if (key != "channel") {
      if (std::find(keysSeen.begin(), keysSeen.end(), key) != keysSeen.end())
        return fault(section + " gives " + std::string(key) + " twice");
      keysSeen.push_back(key);
    }
    // Even "beside = off" is refused in the first [plot].
    if (key == "beside" && layout.plots.size() == 1) return fault("the first [plot] has none before it to stand beside");
    if (key == "style" || key == "axis" || key == "mission" || key == "beside") {
      // The first word of a pair sets the flag true, so "line" and "records" give false.
      const auto [yes, no] = key == "style"  ? std::pair{"bars", "line"}
                             : key == "axis" ? std::pair{"time", "records"}
                                             : std::pair{"on", "off"};
      const std::optional<bool> on = Choice(value, yes, no);
      if (!on)
        return fault(std::string(key) + " takes " + (key == "axis" ? "records or time" : std::string(yes) + " or " + no) +
                     ", not " + Quoted(value));
      (key == "style"   ? layout.bars
       : key == "axis"  ? layout.timeAxis
       : key == "beside" ? layout.plots.back().beside
                         : layout.mission) = *on;
    } else if (key == "size") {
      int size = 0;
      // from_chars is content with a leading part, so end is checked too: "12x" gives 12 but stops
      // at the x and is refused. A number too large for int shows in ec; 0 and 101 fail the range.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
      if (value.empty() || ec != std::errc{} || end != value.data() + value.size() || size < 1 || size > 100)
        return fault("size takes a whole number from 1 to 100, not " + Quoted(value));
      layout.plots.back().size = size;
    } else {
      const std::optional<ChannelIndex> channel = ChannelNamed(value);
      if (!channel)
        return fault("no channel " + Quoted(value) + " (a channel is named as the panel names it, or by its number 0 to 36)");
      // Covers the plots before this one too, and compares indexes, so a channel given once by
      // name and once by number is caught.
      for (const auto& [c, at] : channelLines)
        if (c == *channel)
          return fault(Quoted(ChannelName(c)) + " is on a plot already (line " + std::to_string(at) + ")");
      channelLines.emplace_back(*channel, lineNumber);
      layout.plots.back().channels.push_back(*channel);
    }
  }
  if (layout.plots.empty()) return {std::nullopt, "no [plot]: a layout has one plot at least"};
  // Further plots may stay empty; the first may not, as ChartedChannels::setPlots selects its
  // first channel.
  if (layout.plots.front().channels.empty()) {
    // lineNumber still stands at the last line read; set back, the error points to the first
    // [plot].
    lineNumber = plotLines.front();
    return fault("the first [plot] names no channel");
  }
  return {std::move(layout), {}};
}

ChartLayoutRead ReadChartLayoutFile(const std::string& path) {
  // A layout is a few dozen lines; anything far larger is not one.
  constexpr std::size_t kMaxBytes = 64 * 1024;
  std::string text, error;
  if (!ReadSmallFile(path, kMaxBytes, text, error)) {
    if (text.size() > kMaxBytes) return {std::nullopt, path + ": no chart layout (over 64 kB)"};
    return {std::nullopt, path + " could not be read: " + error};
  }
  ChartLayoutRead read = ReadChartLayout(text);
  if (!read.layout) read.error = path + ": " + read.error;
  return read;
}

std::string ChartLayoutText(const ChartLayout& layout) {
  std::string text = "# tirvane-decoder chart layout: the plots top to bottom, a [plot] each\n";
  text += "[chart]\n";
  text += std::string("style = ") + (layout.bars ? "bars" : "line") + "\n";
  text += std::string("axis = ") + (layout.timeAxis ? "time" : "records") + "\n";
  text += std::string("mission = ") + (layout.mission ? "on" : "off") + "\n";
  for (const ChartLayout::Plot& plot : layout.plots) {
    text += "\n[plot]\nsize = " + std::to_string(plot.size) + "\n";
    // Left out when off, which is the default, and which the reader would refuse in the first
    // plot.
    if (plot.beside) text += "beside = on\n";
    for (const ChannelIndex c : plot.channels) {
      // By name where the name finds it again, else by number.
      const std::string_view name = ChannelName(c);
      // An empty optional equals no channel, so a name that ChannelNamed does not know ends up as
      // a number too. Of two channels sharing a name, at least one is written by number.
      text += "channel = " + (ChannelNamed(name) == c ? std::string(name) : std::to_string(c)) + "\n";
    }
  }
  return text;
}

}  // namespace tirvane
