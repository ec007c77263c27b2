// The limits file read line by line: sections, keys, and the checks that
// make a fault an error rather than a guess.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "decoder/value_text.h"
#include "keyfile/key_file.h"
#include "keyfile/plain_text.h"
#include "limits/limits.h"

namespace tirvane {
namespace {

// The whole text must be one finite number. "7,6" stops at the comma and is refused, and so are an
// empty text and a leading "+"; from_chars does accept "inf" and "nan", hence the isfinite test.
std::optional<double> Number(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string ModeList() {
  std::string list;
  for (const NamedCode& mode : ModeNames) list += (list.empty() ? "" : ", ") + std::string(mode.name);
  return list;
}

std::optional<int> ModeNamed(std::string_view text) {
  for (const NamedCode& mode : ModeNames) {
    const std::string_view name = mode.name;
    // The sizes are compared first because std::equal is given no end for the second text and
    // would read past a shorter one.
    if (name.size() == text.size() &&
        std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return static_cast<int>(mode.code);
  }
  return std::nullopt;
}

// Begins with a space so that it can follow "[name]" directly, and is empty for a section without
// a mode.
std::string ModeText(const std::optional<int>& mode) {
  if (!mode) return {};
  for (const NamedCode& m : ModeNames)
    if (static_cast<int>(m.code) == *mode) return " (mode " + std::string(m.name) + ")";
  return {};
}

// The shortest text that reads back as the same double, so messages show 7.6 and not a long tail
// of digits. It always fits in 64 characters, so the result's error code is not looked at.
std::string NumberText(double v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

struct Section {
  ChannelLimit limit;
  std::string name;  // as written
  bool seen[6] = {};  // each key once
};

// The order matters: positions here index Section::seen, and the first four also index the bounds
// array in ReadLimits. A key moved without changing that array would set the wrong bound.
constexpr std::string_view kKeys[] = {"warning_low", "warning_high", "critical_low",
                                      "critical_high", "mode", "after"};

// The checks of a whole section once it is read; empty when it is sound.
std::string SectionFault(const Section& s) {
  const ChannelLimit& l = s.limit;
  const std::string head = "line " + std::to_string(l.line) + ": [" + s.name + "]" + ModeText(l.mode);
  if (!l.warningLow && !l.warningHigh && !l.criticalLow && !l.criticalHigh) return head + " sets no bound";
  // All six pairs are needed because any bound may be left out. With only critical_low = 8 and
  // warning_high = 7 given, the fifth pair alone finds the fault. Equal bounds pass.
  const struct {
    const std::optional<double>& lower;
    std::string_view lowerName;
    const std::optional<double>& upper;
    std::string_view upperName;
  } orders[] = {{l.warningLow, "warning_low", l.warningHigh, "warning_high"},
                {l.criticalLow, "critical_low", l.criticalHigh, "critical_high"},
                {l.criticalLow, "critical_low", l.warningLow, "warning_low"},
                {l.warningHigh, "warning_high", l.criticalHigh, "critical_high"},
                {l.criticalLow, "critical_low", l.warningHigh, "warning_high"},
                {l.warningLow, "warning_low", l.criticalHigh, "critical_high"}};
  for (const auto& o : orders)
    if (o.lower && o.upper && *o.lower > *o.upper)
      return head + " has " + std::string(o.lowerName) + " " + NumberText(*o.lower) + " above " +
             std::string(o.upperName) + " " + NumberText(*o.upper);
  return {};
}

}  // namespace

// Collects sections line by line and stops at the first fault. A section is checked as a whole
// only when the next one begins or the text ends, since its keys may come in any order.
LimitsRead ReadLimits(std::string_view text) {
  std::vector<Section> sections;
  int lineNumber = 0;
  const auto fault = [&](const std::string& what) {
    return LimitsRead{std::nullopt, "line " + std::to_string(lineNumber) + ": " + what, {}};
  };
  // Checks the section read last, alone and then against the earlier ones. The duplicate test has
  // to wait until here because the mode line can stand anywhere in the section. Its messages carry
  // the section's own first line, so they do not go through fault(), which would name the current
  // line.
  const auto closeSection = [&]() -> std::string {
    if (sections.empty()) return {};
    const Section& last = sections.back();
    if (std::string why = SectionFault(last); !why.empty()) return why;
    for (std::size_t i = 0; i + 1 < sections.size(); ++i)
      if (sections[i].limit.channel == last.limit.channel && sections[i].limit.mode == last.limit.mode)
        return "line " + std::to_string(last.limit.line) + ": [" + last.name + "]" + ModeText(last.limit.mode) +
               " is given twice (first on line " + std::to_string(sections[i].limit.line) + ")";
    return {};
  };
  for (const KeyLine& line : ReadKeyLines(text)) {
    lineNumber = line.number;
    if (std::string why = LineFault(line); !why.empty()) return fault(why);
    if (line.kind == KeyLine::Kind::Section) {
      if (std::string why = closeSection(); !why.empty()) return {std::nullopt, why, {}};
      const std::string_view name = line.name;
      const std::optional<ChannelIndex> channel = ChannelNamed(name);
      if (!channel)
        return fault("no channel " + Quoted(name) + " (a section names a channel as the panel does, or its number 0 to 36)");
      Section section;
      section.limit.channel = *channel;
      section.limit.line = lineNumber;
      // Taken from the channel table, so messages name the channel even where the file gives its
      // number.
      section.name = std::string(ChannelName(*channel));
      sections.push_back(std::move(section));
      continue;
    }
    const std::string_view key = line.name;
    const std::string_view value = line.value;
    if (sections.empty()) return fault(ControlsEscaped(key) + " comes before any [channel]");
    // Fetched anew for each line, because push_back above may move the sections and leave an older
    // reference dangling.
    Section& s = sections.back();
    const auto known = std::find(std::begin(kKeys), std::end(kKeys), key);
    if (known == std::end(kKeys))
      return fault("no key " + Quoted(key) + " (warning_low, warning_high, critical_low, critical_high, mode, after)");
    const auto k = static_cast<std::size_t>(known - std::begin(kKeys));
    // Without this a repeated key would silently replace the first value.
    if (s.seen[k]) return fault("[" + s.name + "] gives " + std::string(key) + " twice");
    s.seen[k] = true;
    if (key == "mode") {
      s.limit.mode = ModeNamed(value);
      // An unknown mode must end the reading here: an empty mode would make the section apply to
      // any mode.
      if (!s.limit.mode) return fault("no mode " + Quoted(value) + " (" + ModeList() + ")");
      continue;
    }
    if (key == "after") {
      const std::optional<double> n = Number(value);
      // "3.0" and "1e2" pass as 3 and 100; "2.5", "0" and "1001" are refused. The range test also
      // keeps the cast to int below well defined.
      if (!n || *n != std::floor(*n) || *n < 1 || *n > 1000)
        return fault("after takes a whole number of records from 1 to 1000, not " + Quoted(value));
      s.limit.after = static_cast<int>(*n);
      continue;
    }
    const std::optional<double> n = Number(value);
    if (!n) return fault(std::string(key) + " takes a number with a decimal point, not " + Quoted(value));
    // Only the four bound keys get this far, as mode and after have left the loop body above, so k
    // is 0 to 3.
    std::optional<double>* bounds[] = {&s.limit.warningLow, &s.limit.warningHigh, &s.limit.criticalLow,
                                       &s.limit.criticalHigh};
    *bounds[k] = *n;
  }
  // No header follows the last section, so it is checked here. A text without sections passes and
  // gives empty limits.
  if (std::string why = closeSection(); !why.empty()) return {std::nullopt, why, {}};
  std::vector<ChannelLimit> limits;
  for (Section& s : sections) limits.push_back(s.limit);
  return {Limits(std::move(limits)), {}, {}};
}

LimitsRead ReadLimitsFile(const std::string& path) {
  // A limits file is a few dozen lines; anything far larger is not one.
  constexpr std::size_t kMaxBytes = 1 << 20;
  std::string text, error;
  if (!ReadSmallFile(path, kMaxBytes, text, error)) {
    // An oversized file leaves kMaxBytes + 1 bytes in text, while one that cannot be found leaves
    // it empty, so the length picks the message.
    if (text.size() > kMaxBytes) return {std::nullopt, path + ": no limits file (over a megabyte)", {}};
    return {std::nullopt, path + " could not be read: " + error, {}};
  }
  LimitsRead read = ReadLimits(text);
  if (!read.limits) return {std::nullopt, path + ": " + read.error + "; no limit of it is used", {}};
  // A file of nothing but blank lines and comments reads without a fault, yet would watch nothing.
  if (read.limits->empty()) return {std::nullopt, path + ": sets no limit", {}};
  // The text can be moved away now: the limits hold numbers only, no views into it.
  read.text = std::move(text);
  return read;
}

}  // namespace tirvane
