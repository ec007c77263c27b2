// The limits a satellite team sets on the channels' values, and the
// judging of records by them.
//
// A limits file is text in the manner of conf.ini: a section a channel,
// named as the panel names it (or by its number), with the bounds it may
// not cross:
//
//   # the battery
//   [Nice Batt Voltage]
//   warning_low = 7.6
//   critical_low = 7.3
//   after = 3          ; three records in a row before it counts
//
//   [IMU Temp]
//   mode = Nominal     ; only while the satellite is in this mode
//   warning_high = 35
//
// A value below a low bound or above a high one is outside it; critical
// bounds lie outside the warning ones. A channel may have one section
// without a mode and one for each mode; the section of the record's mode
// is the one in force, else the one without.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/telemetry_store.h"

namespace tirvane {

enum class LimitLevel : std::uint8_t { InLimits = 0, Warning = 1, Critical = 2 };
// "warning", "critical" (and "in limits").
std::string_view LevelName(LimitLevel level);

struct ChannelLimit {
  ChannelIndex channel = 0;
  std::optional<int> mode;  // the mode's code (3 Nominal...); none: any mode
  std::optional<double> warningLow, warningHigh, criticalLow, criticalHigh;
  int after = 1;  // violations in a row before an alarm
  int line = 0;   // where its section begins in the file
};

// What a value is under one channel's limits: the level and the bound it
// crossed ("critical_low" and its number); in limits, no bound.
struct Verdict {
  LimitLevel level = LimitLevel::InLimits;
  std::string_view bound;
  double limit = 0;
};
Verdict JudgeValue(const ChannelLimit& limit, double value);

class Limits {
 public:
  Limits() = default;
  explicit Limits(std::vector<ChannelLimit> limits);

  const std::vector<ChannelLimit>& all() const { return limits_; }
  bool empty() const { return limits_.empty(); }
  // The limits in force for a channel of a record in this mode (the
  // record's mode value); nullptr where the channel has none.
  const ChannelLimit* inForce(ChannelIndex channel, double mode) const;
  // The channel's limits of any mode, the one without a mode first.
  std::vector<const ChannelLimit*> ofChannel(ChannelIndex channel) const;
  // The worst level a value from `low` to `high` can have under any of a
  // channel's limits, whatever the mode; InLimits: all lie within them.
  LimitLevel worstOver(ChannelIndex channel, double low, double high) const;
  bool withinAll(ChannelIndex channel, double low, double high) const {
    return worstOver(channel, low, high) == LimitLevel::InLimits;
  }

 private:
  std::vector<ChannelLimit> limits_;
  std::array<std::vector<std::size_t>, kChannelCount> byChannel_;
};

// A limits file read: the limits, or what is wrong and on which line
// ("line 7: [IMU Temp] has warning_low 40 above warning_high 35"); a file
// with a fault gives no limits at all.
struct LimitsRead {
  std::optional<Limits> limits;
  std::string error;
  std::string text;  // of a file: as read
};
LimitsRead ReadLimits(std::string_view text);
// The same of a file; its error names the file first ("limits.ini: line 7:
// ..."), also where it cannot be read, is too large to be one, or sets no
// limit at all.
LimitsRead ReadLimitsFile(const std::string& path);

// An alarm: a record whose value crossed a bound of its channel, as often
// in a row as the limits ask.
struct Alarm {
  std::string time;  // the record's time text
  std::optional<std::int64_t> timeMs;
  ChannelIndex channel = 0;
  double value = 0;
  LimitLevel level = LimitLevel::Warning;
  std::string_view bound;
  double limit = 0;
  std::string stations;  // who heard it, where that is known (the archive)
};

// The record's values as the judge sees them.
struct JudgedValues {
  const std::array<double, kChannelCount>& values;
  std::uint8_t stationGiven = 0;
};

// Judges records in their order, channel by channel. A channel raises an
// alarm once its values have been outside a bound for `after` records in a
// row, and again if they go on to a worse level; a record within its
// limits ends the stretch. A value that is none (an IMU temperature outside
// its window, a station value not given) is never an alarm and leaves the
// stretch as it was.
class AlarmWatch {
 public:
  explicit AlarmWatch(const Limits& limits) : limits_(limits) {}
  using AlarmSink = std::function<void(const Alarm&)>;
  void judge(const JudgedValues& record, std::string_view time, std::optional<std::int64_t> timeMs,
             std::string_view stations, const AlarmSink& raise);
  // A record as the decoder made it (a log's, a live session's): whoever
  // reads records judges them so.
  void judge(const TelemetryRecord& record, const AlarmSink& raise) {
    judge({record.values, record.stationGiven}, record.timestamp, record.timeMs, {}, raise);
  }
  // The worst level raised so far.
  LimitLevel worst() const { return worst_; }
  std::uint64_t raised() const { return raised_; }
  // Forgets the stretches (records judged next are not next to those before).
  void reset() { states_ = {}; }
  // A value of the channel within its limits came (and was not judged one
  // by one): its stretch is over.
  void endStretch(ChannelIndex channel) { states_[static_cast<std::size_t>(channel)] = {}; }

 private:
  struct State {
    int run = 0;
    LimitLevel raised = LimitLevel::InLimits;
  };
  const Limits& limits_;
  std::array<State, kChannelCount> states_{};
  LimitLevel worst_ = LimitLevel::InLimits;
  std::uint64_t raised_ = 0;
};

// An alarm as a line of text, "time;channel;value;level;limit;stations":
// the value and limit with two decimals and the decimal mark given; the
// time and the stations with nothing that could end the line or the field.
std::string AlarmLine(const Alarm& alarm, char decimalMark);

// The alarm told in words, for a tooltip: "critical: uptime 105.00 above
// critical_high 104.00 at 2026-12-13 00:20:19.058 UTC". What came from the
// air (the time) is shown without its controls.
std::string AlarmSentence(const Alarm& alarm, char decimalMark);

// A bound as the limits file gives it: with two decimals as the values
// are written, or with every decimal it has where it has more (8.145, not
// 8.14, which the value 8.144 would seem to be below).
std::string BoundText(double bound, char decimalMark);

}  // namespace tirvane
