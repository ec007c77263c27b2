// Limits files good and bad, each fault said with its line; values judged
// by the limits in force for the record's mode; alarms raised once a
// stretch of violations is long enough, and never for a value that is none.
#include <gtest/gtest.h>

#include <cmath>

#include "limits/limits.h"

namespace tirvane {
namespace {

// Follows limits text from ReadLimits to the words of an alarm. The Limits it yields picks one
// ChannelLimit for a channel and a mode, and JudgeValue sets a value against that to give a level
// and the bound that was passed. AlarmWatch does this for whole records in order and hands what it
// raises to a callback. Battery and Watch build such records and collect the alarms, so the tests
// only compare the list that comes back. The tests of wording start from hand-made alarms or bare
// numbers instead.
constexpr ChannelIndex kNiceBattery = 9;

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique in the list. The error is compared whole, so any change of wording in the
// reader has to be made here too.
struct BadFile {
  const char* name;
  const char* text;
  const char* error;
};

class LimitsFileFaults : public ::testing::TestWithParam<BadFile> {};

// One fault costs the whole file: in UnknownChannel the sound [IMU Temp] section before the fault
// is not handed out either.
TEST_P(LimitsFileFaults, AreNamedWithTheirLineAndNothingIsUsed) {
  const LimitsRead read = ReadLimits(GetParam().text);
  EXPECT_FALSE(read.limits);
  EXPECT_EQ(read.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LimitsFileFaults,
    ::testing::Values(
        BadFile{"UnknownChannel", "[IMU Temp]\nwarning_high = 35\n\n[Batt Voltage]\nwarning_low = 7\n",
                "line 4: no channel \"Batt Voltage\" (a section names a channel as the panel does, or its number 0 to 36)"},
        BadFile{"ChannelTwice", "[IMU Temp]\nwarning_high = 35\n[imu temp]\nwarning_high = 30\n",
                "line 3: [IMU Temp] is given twice (first on line 1)"},
        BadFile{"ChannelTwiceInOneMode",
                "[31]\nmode = Nominal\nwarning_high = 35\n[IMU Temp]\nmode = nominal\nwarning_high = 30\n",
                "line 4: [IMU Temp] (mode Nominal) is given twice (first on line 1)"},
        BadFile{"LowAboveHigh", "[Nice Batt Voltage]\nwarning_low = 8.2\nwarning_high = 8.1\n",
                "line 1: [Nice Batt Voltage] has warning_low 8.2 above warning_high 8.1"},
        BadFile{"CriticalInsideWarning", "[Nice Batt Voltage]\nwarning_low = 7.3\ncritical_low = 7.6\n",
                "line 1: [Nice Batt Voltage] has critical_low 7.6 above warning_low 7.3"},
        BadFile{"CriticalHighInsideWarning", "[IMU Temp]\nwarning_high = 40\ncritical_high = 35\n",
                "line 1: [IMU Temp] has warning_high 40 above critical_high 35"},
        BadFile{"UnknownMode", "[IMU Temp]\nmode = Sleep\nwarning_high = 35\n",
                "line 2: no mode \"Sleep\" (Nominal, Mission, Low Power)"},
        BadFile{"UnknownKey", "[IMU Temp]\nwarn_high = 35\n",
                "line 2: no key \"warn_high\" (warning_low, warning_high, critical_low, critical_high, mode, after)"},
        // Control characters of a line are written out, never echoed to the terminal.
        BadFile{"KeyWithControls", "[IMU Temp]\nwarning\x7F\x1B[2Jlow = 3\n",
                "line 2: no key \"warning\\x7F\\x1B[2Jlow\" (warning_low, warning_high, critical_low, critical_high, mode, after)"},
        BadFile{"ValueTurnedAround", "[IMU Temp]\nwarning_high = 3\xE2\x80\xAE" "5\xC2\x85\n",
                "line 2: warning_high takes a number with a decimal point, not \"3\\u{202E}5\\u{0085}\""},
        BadFile{"NotANumber", "[IMU Temp]\nwarning_high = 35,5\n",
                "line 2: warning_high takes a number with a decimal point, not \"35,5\""},
        BadFile{"KeyTwice", "[IMU Temp]\nwarning_high = 35\nwarning_high = 36\n",
                "line 3: [IMU Temp] gives warning_high twice"},
        BadFile{"AfterNotWhole", "[IMU Temp]\nwarning_high = 35\nafter = 2.5\n",
                "line 3: after takes a whole number of records from 1 to 1000, not \"2.5\""},
        BadFile{"AfterZero", "[IMU Temp]\nwarning_high = 35\nafter = 0\n",
                "line 3: after takes a whole number of records from 1 to 1000, not \"0\""},
        BadFile{"NoBound", "[IMU Temp]\nafter = 3\n[heap free]\nwarning_low = 100\n",
                "line 1: [IMU Temp] sets no bound"},
        BadFile{"KeyBeforeSection", "warning_high = 35\n[IMU Temp]\n",
                "line 1: warning_high comes before any [channel]"},
        BadFile{"NeitherSectionNorKey", "[IMU Temp]\nwarning_high 35\n",
                "line 2: \"warning_high 35\" is neither a [section] nor key = value"},
        BadFile{"UnclosedSection", "[IMU Temp\nwarning_high = 35\n",
                "line 1: \"[IMU Temp\" opens a section without closing it with ]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LimitsFile, CommentsBlanksAndWindowsLineEndsAreTaken) {
  // The three bytes in front are the UTF-8 byte order mark, which must not hide the # after it.
  // Both comment signs appear, alone on a line and after a value, and the equals sign stands with
  // and without blanks.
  const LimitsRead read = ReadLimits(
      "\xEF\xBB\xBF# the team's limits\r\n\r\n[Nice Batt Voltage]\r\n  warning_low = 7.6 ; below this, look\r\n"
      "critical_low=7.3\r\nafter = 3\r\n; another\r\n[31]\r\nmode = Low Power\r\nwarning_high = 1e2 # hot\r\n");
  ASSERT_TRUE(read.limits) << read.error;
  ASSERT_EQ(read.limits->all().size(), 2u);
  const ChannelLimit& battery = read.limits->all()[0];
  EXPECT_EQ(battery.channel, kNiceBattery);
  EXPECT_EQ(battery.warningLow, 7.6);
  EXPECT_EQ(battery.criticalLow, 7.3);
  EXPECT_FALSE(battery.warningHigh);
  EXPECT_EQ(battery.after, 3);
  // Comment and blank lines count: the section's header is the third line of the text, after one
  // of each.
  EXPECT_EQ(battery.line, 3);
  const ChannelLimit& imu = read.limits->all()[1];
  // The section was headed [31], so a channel's number leads to the same place as its name.
  EXPECT_EQ(imu.channel, channel::kImuTemperature);
  EXPECT_EQ(imu.mode, 5);
  EXPECT_EQ(imu.warningHigh, 100);
  // An empty text is a good file that sets nothing. It yields an empty Limits, not a missing one,
  // which the arrow here relies on.
  EXPECT_TRUE(ReadLimits("").limits->empty());
}

// A set with a mode replaces the general one and is not merged with it. In mode 5 the value 45 is
// only a warning, because the Low Power set has no critical_high and the 40 of the general set
// does not count there.
TEST(Limits, TheModesSetIsInForceElseTheOneWithoutAMode) {
  // Taking the limits out with the star needs a text without faults, as a refused one leaves
  // nothing to take.
  const Limits limits = *ReadLimits(
                             "[IMU Temp]\nwarning_high = 30\ncritical_high = 40\n"
                             "[IMU Temp]\nmode = Low Power\nwarning_high = 20\n")
                             .limits;
  // The last case sits exactly on the bound: 30 against warning_high 30 is still in limits, so
  // only a value beyond it violates. When a value passes both bounds, as 45 does in mode 3, the
  // worse one is named.
  const struct {
    double mode, value;
    LimitLevel level;
    std::string_view bound;
  } cases[] = {{3, 25, LimitLevel::InLimits, ""},          {3, 35, LimitLevel::Warning, "warning_high"},
               {3, 45, LimitLevel::Critical, "critical_high"}, {5, 25, LimitLevel::Warning, "warning_high"},
               {5, 45, LimitLevel::Warning, "warning_high"},   {4, 30, LimitLevel::InLimits, ""}};
  for (const auto& c : cases) {
    const ChannelLimit* l = limits.inForce(channel::kImuTemperature, c.mode);
    ASSERT_NE(l, nullptr);
    const Verdict v = JudgeValue(*l, c.value);
    EXPECT_EQ(v.level, c.level) << c.mode << " " << c.value;
    EXPECT_EQ(v.bound, c.bound) << c.mode << " " << c.value;
  }
  EXPECT_EQ(limits.inForce(kNiceBattery, 3), nullptr);
  // A span from 10 to 19 lies within every mode's limits; to 25 it does not.
  EXPECT_TRUE(limits.withinAll(channel::kImuTemperature, 10, 19));
  // 25 is under the general 30 but over Low Power's 20, and one mode's set is enough to say no.
  EXPECT_FALSE(limits.withinAll(channel::kImuTemperature, 10, 25));
  // A channel without limits has nothing to violate, so even a huge span lies within.
  EXPECT_TRUE(limits.withinAll(kNiceBattery, -1e9, 1e9));
}

// The values are indexed by channel number and start at zero, so a channel a test leaves alone
// holds 0 and not NaN.
struct Judged {
  std::array<double, kChannelCount> values{};
  std::uint8_t stationGiven = 0;
};

// One AlarmWatch must see the whole list, since a stretch is carried from record to record. Times
// are t1, t2 and so on, counted from 1, so an alarm's time tells which record raised it.
std::vector<Alarm> Watch(const Limits& limits, const std::vector<Judged>& records) {
  AlarmWatch watch(limits);
  std::vector<Alarm> alarms;
  for (std::size_t i = 0; i < records.size(); ++i)
    watch.judge({records[i].values, records[i].stationGiven}, "t" + std::to_string(i + 1), std::nullopt, "DK0ABC",
                [&](const Alarm& a) { alarms.push_back(a); });
  return alarms;
}

Judged Battery(double volts) {
  Judged j;
  j.values[channel::kMode] = 3;
  j.values[kNiceBattery] = volts;
  // NaN stands for a reading that is none, and the [IMU Temp] limit in both tests below has to
  // pass over it.
  j.values[channel::kImuTemperature] = std::nan("");
  return j;
}

TEST(AlarmWatch, AStretchLongEnoughRaisesOnceAndAgainWhenWorse) {
  const Limits limits =
      *ReadLimits("[Nice Batt Voltage]\nwarning_low = 7.6\ncritical_low = 7.3\nafter = 2\n[IMU Temp]\nwarning_high = 30\n")
           .limits;
  // One low record alone is no alarm; two in a row are; staying low raises
  // nothing more until it gets worse; back within, a new stretch begins.
  const std::vector<Alarm> alarms =
      Watch(limits, {Battery(7.5), Battery(7.8), Battery(7.5), Battery(7.5), Battery(7.4), Battery(7.2), Battery(7.5),
                     Battery(7.9), Battery(7.2), Battery(7.2)});
  // With after = 2, t1 is a stretch of one that 7.8 ends; t3 and t4 make the first warning. At t6
  // the value 7.2 is under 7.3 and raises critical at once, as the stretch is already long enough.
  // Easing to 7.5 at t7 raises nothing, and 7.9 ends the stretch. The next one is critical from
  // its start, so t10 raises critical with no warning before it.
  ASSERT_EQ(alarms.size(), 3u);
  EXPECT_EQ(alarms[0].time, "t4");
  EXPECT_EQ(alarms[0].level, LimitLevel::Warning);
  EXPECT_EQ(alarms[0].bound, "warning_low");
  EXPECT_EQ(alarms[1].time, "t6");
  EXPECT_EQ(alarms[1].level, LimitLevel::Critical);
  EXPECT_EQ(alarms[1].limit, 7.3);
  EXPECT_EQ(alarms[2].time, "t10");
  EXPECT_EQ(alarms[2].level, LimitLevel::Critical);
  // Fields are parted by semicolons, so the decimal comma asked for here cannot split a number in
  // two.
  EXPECT_EQ(AlarmLine(alarms[1], ','), "t6;Nice Batt Voltage;7,20;critical;critical_low 7,30;DK0ABC");
}

TEST(AlarmWatch, AValueThatIsNoneIsNeverAnAlarm) {
  const Limits limits = *ReadLimits("[IMU Temp]\nwarning_high = 30\n[Azimut]\nwarning_high = 10\n").limits;
  Judged hot = Battery(8);
  hot.values[channel::kImuTemperature] = 45;
  Judged none = Battery(8);  // an IMU reading outside its window, a station value not given
  none.values[channel::kAzimuth] = 200;
  // This differs from the record before only in stationGiven, so the alarm at t2 can come from
  // nothing but the azimuth now being given.
  Judged given = none;
  given.stationGiven = 1;
  const std::vector<Alarm> alarms = Watch(limits, {none, given, hot});
  // The file has no after key, so a single record beyond its bound is enough.
  ASSERT_EQ(alarms.size(), 2u);
  EXPECT_EQ(alarms[0].channel, channel::kAzimuth);
  EXPECT_EQ(alarms[0].time, "t2");
  EXPECT_EQ(alarms[1].channel, channel::kImuTemperature);
}

// A bound is said as the file gives it: 8.145 is not 8.14, which the value
// 8.14 (below it) would seem to equal.
TEST(AlarmWatch, ABoundIsSaidAsWritten) {
  // At least two decimals are written, and more where the bound needs them: 8.1 becomes 8,10 while
  // 8.145 keeps its third.
  const struct {
    double bound;
    const char* text;
  } cases[] = {{8.145, "8,145"}, {8.1, "8,10"}, {30, "30,00"}, {-0.125, "-0,125"}, {1e-3, "0,001"}};
  for (const auto& c : cases) EXPECT_EQ(BoundText(c.bound, ','), c.text) << c.bound;
}

TEST(AlarmWatch, AnAlarmToldInWords) {
  // The escape character in the time comes out as a blank and the printable [2J behind it stays,
  // so the terminal gets no command to clear the screen.
  const Alarm alarm{"2014-11-17 10:30:53.916 UTC\x1B[2J", std::nullopt, 9, 7.82, LimitLevel::Critical,
                    "critical_low", 7.85, "DK0ABC"};
  EXPECT_EQ(AlarmSentence(alarm, ','),
            "critical: Nice Batt Voltage 7,82 V below critical_low 7,85 at 2014-11-17 10:30:53.916 UTC [2J");
}

TEST(AlarmWatch, NothingFromTheAirEndsTheLineOrTheField) {
  // Each semicolon, carriage return and line feed in the time or the station turns into one blank,
  // which is why two stand before 12:00. The line keeps its five separators and six fields
  // whatever was received.
  Alarm alarm{"10:23:45 UTC;x\r\n12:00 UTC;IMU Temp;99", std::nullopt, channel::kImuTemperature, 45,
              LimitLevel::Warning, "warning_high", 30, "A;B\n"};
  EXPECT_EQ(AlarmLine(alarm, '.'), "10:23:45 UTC x  12:00 UTC IMU Temp 99;IMU Temp;45.00;warning;warning_high 30.00;A B ");
}

}  // namespace
}  // namespace tirvane
