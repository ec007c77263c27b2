// Ground-station text frames: which part of the text becomes the timestamp
// and which fields set the station values.
#include "timestamp_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "decode_helpers.h"

namespace tirvane {
namespace {

struct TimestampCase {
  std::string name;
  std::string text;
  std::string timestamp;
  std::array<double, 3> station;  // azimuth, elevation, illumination; {1, 2, 3} before
  bool carriesTime;
};

constexpr std::array<double, 3> kBefore{1, 2, 3};

class TimestampText : public ::testing::TestWithParam<TimestampCase> {};

TEST_P(TimestampText, Parse) {
  const auto& c = GetParam();
  FileState state{"earlier UTC", kBefore[0], kBefore[1], kBefore[2]};
  EXPECT_EQ(ParseTimestampFrame(logkit::TimestampFrame(c.text), state), c.carriesTime);
  EXPECT_EQ(state.CurrentTimestamp, c.timestamp);
  EXPECT_EQ(state.StationAzimuth, c.station[0]);
  EXPECT_EQ(state.StationElevation, c.station[1]);
  EXPECT_EQ(state.StationIllumination, c.station[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampText,
    ::testing::Values(
        TimestampCase{"WithoutAsy", "2014-11-17 10:23:45 UTC", "2014-11-17 10:23:45 UTC",
                      kBefore, true},
        TimestampCase{"PrefixUpToAsyDropped", "RX asy: 2014-11-17 10:23:45 UTC",
                      "2014-11-17 10:23:45 UTC", kBefore, true},
        TimestampCase{"OnlyFirstAsyDropped", "a asy: b asy: 10:23:45 UTC",
                      "b asy: 10:23:45 UTC", kBefore, true},
        TimestampCase{"RealStationWithMilliseconds",
                      "2018-12-03 23:20:06.262 UTC;277.4;-11.8;0.0;40.95\xB0W;42.27\xB0N",
                      "2018-12-03 23:20:06.262 UTC", {277.4, -11.8, 0}, true},
        TimestampCase{"UtcAtPosition25CutsWindow", "2018-12-03 23:20:06.262 UTC trailing",
                      "2018-12-03 23:20:06.262 UTC", kBefore, true},
        TimestampCase{"LongTimeTextKeepsLast24BeforeUtc",
                      "Mon 2018-12-03 23:20:06.262 UTC;1;2;3", "2018-12-03 23:20:06.262 UTC",
                      {1, 2, 3}, true},
        TimestampCase{"UtcAtPosition24KeepsWhole", "018-12-03 23:20:06.262 UTC trailing",
                      "018-12-03 23:20:06.262 UTC trailing", kBefore, true},
        TimestampCase{"NoUtcEmptiesTimestamp", "2014-11-17 10:23:45;5;6;7", "", kBefore, false},
        TimestampCase{"UtcOnlyInALaterFieldIsNoTime", "10:23:45;UTC", "", kBefore, false},
        TimestampCase{"TwoFieldsLeaveIllumination", "2014-11-17 10:23:45 UTC;120.5;33",
                      "2014-11-17 10:23:45 UTC", {120.5, 33, 3}, true},
        TimestampCase{"BlanksInsideNumbers", "10:23:45 UTC; 1 2.5;\t-4 .25;1e2",
                      "10:23:45 UTC", {12.5, -4.25, 100}, true},
        TimestampCase{"LettersGiveZero", "10:23:45 UTC;north;;", "10:23:45 UTC", {0, 0, 0},
                      true},
        TimestampCase{"NumberReadUpToFirstOtherCharacter", "10:23:45 UTC;40.95\xB0W;7,5;3x",
                      "10:23:45 UTC", {40.95, 7, 3}, true},
        TimestampCase{"EmptyText", "", "", kBefore, false}),
    [](const auto& info) { return info.param.name; });

TEST(ReadFieldNumber, DecimalFormsOnly) {
  EXPECT_EQ(ReadFieldNumber("0x10"), 0.0);
  EXPECT_EQ(ReadFieldNumber("&H10"), 0.0);
  EXPECT_EQ(ReadFieldNumber("+7"), 7.0);
  EXPECT_EQ(ReadFieldNumber(".5"), 0.5);
  EXPECT_EQ(ReadFieldNumber("5."), 5.0);
  EXPECT_EQ(ReadFieldNumber("-"), 0.0);
  EXPECT_EQ(ReadFieldNumber("2E"), 2.0);
  EXPECT_EQ(ReadFieldNumber("2E-400"), 0.0);
  EXPECT_EQ(ReadFieldNumber("2E400"), std::nullopt);
}

TEST(TimestampFrames, LabelKeepsTheLastTimeWhenATextHasNone) {
  logkit::LogBuilder log;
  log.timestamp("2014-11-17 10:23:45 UTC").timestamp("lost").frame(testing::TelemetryFrame());
  testing::DecodeFixture f;
  f.decode(log);
  EXPECT_EQ(f.panes.shownTimestamps, (std::vector<std::string>{"2014-11-17 10:23:45 UTC"}));
  EXPECT_EQ(f.record(1).Timestamp, "");
}

TEST(TimestampFrames, NewFileStartsWithoutTimeOrStation) {
  logkit::LogBuilder first, second;
  first.timestamp("2014-11-17 10:23:45 UTC;1;2;3");
  second.frame(testing::TelemetryFrame());
  testing::DecodeFixture f;
  f.decode({&first, &second});
  EXPECT_EQ(f.session.fileState().CurrentTimestamp, "");
  EXPECT_EQ(f.record(1).Timestamp, "");
  EXPECT_EQ(f.record(1).Values[channel::kAzimuth], 0);
}

}  // namespace
}  // namespace tirvane
