/*
 * Judges channel values against their bounds, picks the limits that apply to a record's mode, and
 * turns lasting violations into alarms. AlarmWatch::judge takes each record through
 * Limits::inForce and JudgeValue, keeps a running count per channel, and hands an Alarm to the
 * caller's sink when the count and level call for one. The watch refers to its Limits without
 * owning them, so they must outlive it, and records must come in time order for the counts to mean
 * anything. AlarmLine and AlarmSentence word the finished alarm.
 */
#include "limits/limits.h"

#include <algorithm>
#include <cmath>

#include "decoder/value_text.h"

namespace tirvane {

std::string_view LevelName(LimitLevel level) {
  switch (level) {
    case LimitLevel::Warning: return "warning";
    case LimitLevel::Critical: return "critical";
    case LimitLevel::InLimits: break;
  }
  return "in limits";
}

// Critical bounds come first, since a value beyond one is usually beyond the warning bound too.
// The comparisons are strict: with warning_low 7.6 and critical_low 7.3, a value of 7.3 is a
// warning and 7.6 is in limits. The names are literals, so views of them stay valid in an Alarm.
Verdict JudgeValue(const ChannelLimit& l, double v) {
  if (l.criticalLow && v < *l.criticalLow) return {LimitLevel::Critical, "critical_low", *l.criticalLow};
  if (l.criticalHigh && v > *l.criticalHigh) return {LimitLevel::Critical, "critical_high", *l.criticalHigh};
  if (l.warningLow && v < *l.warningLow) return {LimitLevel::Warning, "warning_low", *l.warningLow};
  if (l.warningHigh && v > *l.warningHigh) return {LimitLevel::Warning, "warning_high", *l.warningHigh};
  return {};
}

Limits::Limits(std::vector<ChannelLimit> limits) : limits_(std::move(limits)) {
  for (std::size_t i = 0; i < limits_.size(); ++i) {
    // Positions rather than pointers are kept, so they still hold when a Limits object is copied
    // or moved.
    auto& of = byChannel_[static_cast<std::size_t>(limits_[i].channel)];
    // The one without a mode first.
    if (limits_[i].mode) of.push_back(i);
    else of.insert(of.begin(), i);
  }
}

const ChannelLimit* Limits::inForce(ChannelIndex channel, double mode) const {
  const ChannelLimit* anyMode = nullptr;
  for (const std::size_t i : byChannel_[static_cast<std::size_t>(channel)]) {
    const ChannelLimit& l = limits_[i];
    // An exact mode wins at once; the section without a mode is only remembered, as a later entry
    // may still match.
    if (!l.mode) anyMode = &l;
    else if (*l.mode == mode) return &l;
  }
  return anyMode;
}

std::vector<const ChannelLimit*> Limits::ofChannel(ChannelIndex channel) const {
  std::vector<const ChannelLimit*> of;
  for (const std::size_t i : byChannel_[static_cast<std::size_t>(channel)]) of.push_back(&limits_[i]);
  return of;
}

LimitLevel Limits::worstOver(ChannelIndex channel, double low, double high) const {
  LimitLevel worst = LimitLevel::InLimits;
  // The bounds are intervals: the ends of the span say it all.
  for (const std::size_t i : byChannel_[static_cast<std::size_t>(channel)])
    worst = std::max({worst, JudgeValue(limits_[i], low).level, JudgeValue(limits_[i], high).level});
  return worst;
}

void AlarmWatch::judge(const JudgedValues& record, std::string_view time, std::optional<std::int64_t> timeMs,
                       std::string_view stations, const AlarmSink& raise) {
  const double mode = record.values[channel::kMode];
  for (const ChannelLimit& l : limits_.all()) {
    // Compared by address, which works because all() and inForce() both refer to the elements of
    // the same vector.
    const ChannelIndex c = l.channel;
    // Each channel once, by the limits in force for the record's mode.
    if (limits_.inForce(c, mode) != &l) continue;
    if (!HasValue(record.values, record.stationGiven, c)) continue;
    const double value = record.values[static_cast<std::size_t>(c)];
    const Verdict verdict = JudgeValue(l, value);
    State& state = states_[static_cast<std::size_t>(c)];
    if (verdict.level == LimitLevel::InLimits) {
      state = {};
      continue;
    }
    ++state.run;
    // With after = 3, two warnings stay silent and the third raises. Further warnings add nothing,
    // but a critical value then raises at once, because the run counts violations of either level.
    // A fall back to warning raises nothing.
    if (state.run < l.after || verdict.level <= state.raised) continue;
    state.raised = verdict.level;
    worst_ = std::max(worst_, verdict.level);
    ++raised_;
    raise(Alarm{std::string(time), timeMs, c, value, verdict.level, verdict.bound, verdict.limit, std::string(stations)});
  }
}

namespace {

// A field of the line: nothing in it ends the line or the field.
void AppendPlain(std::string_view text, std::string& out) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out += u < 0x20 || u == 0x7F || c == ';' ? ' ' : c;
  }
}

}  // namespace

std::string BoundText(double bound, char decimalMark) {
  // 7.6 survives rounding and is written with two decimals; 8.145 is off by about 0.005, far over
  // the tolerance, and keeps its decimals. The tolerance absorbs floating-point error and grows
  // with the bound.
  const double hundredths = std::round(bound * 100) / 100;
  if (std::abs(hundredths - bound) <= 1e-9 * std::max(1.0, std::abs(bound))) return FormatFixed(bound, 2, decimalMark);
  return FormatGeneral(bound, decimalMark);
}

std::string AlarmLine(const Alarm& alarm, char decimalMark) {
  std::string line;
  AppendPlain(alarm.time, line);
  line += ';';
  line += ChannelName(alarm.channel);
  line += ';';
  AppendFixed(alarm.value, 2, decimalMark, line);
  line += ';';
  line += LevelName(alarm.level);
  line += ';';
  line += alarm.bound;
  line += ' ';
  line += BoundText(alarm.limit, decimalMark);
  line += ';';
  AppendPlain(alarm.stations, line);
  return line;
}

std::string AlarmSentence(const Alarm& alarm, char decimalMark) {
  std::string text(LevelName(alarm.level));
  text += ": ";
  text += ChannelName(alarm.channel);
  text += ' ';
  AppendFixed(alarm.value, 2, decimalMark, text);
  if (const std::string_view unit = ChannelTable[static_cast<std::size_t>(alarm.channel)].unit; !unit.empty()) {
    text += ' ';
    text += unit;
  }
  // Relies on the bound names from JudgeValue ending in "low" or "high".
  text += alarm.bound.ends_with("low") ? " below " : " above ";
  text += alarm.bound;
  text += ' ';
  text += BoundText(alarm.limit, decimalMark);
  text += " at ";
  AppendPlain(alarm.time, text);
  return text;
}

}  // namespace tirvane
