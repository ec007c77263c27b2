// What a chart is made of, without drawing it: places on the x axis, the
// points through which lines run (broken between passes), the records and
// statistics of a range, and the captions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/chart_series.h"
#include "decode_helpers.h"

namespace tirvane {
namespace {

// Stands for a missing place or value in these tests. NaN compares unequal even to itself, so a
// plain comparison of two vectors that both hold it would fail; such vectors go through
// ExpectSame.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares NaN as equal to NaN.
void ExpectSame(const std::vector<double>& actual, const std::vector<double>& expected) {
  // A difference in size ends this helper here, so the loop never reads past the shorter vector.
  // Only the helper returns; the calling test goes on to its next check.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (std::isnan(expected[i])) EXPECT_TRUE(std::isnan(actual[i])) << "at " << i;
    else EXPECT_EQ(actual[i], expected[i]) << "at " << i;
  }
}

TEST(ChartSeries, RecordsStandAtTheirNumberOrTheirTime) {
  // Records 1 and 3 have a time, record 2 was heard before any time frame.
  logkit::LogBuilder log;
  log.frame(testing::TelemetryFrame({.uptime = 10}))
      .timestamp("2014-11-17 04:10:00.5 UTC")
      .frame(testing::TelemetryFrame({.uptime = 20}))
      .timestamp("2014-11-17 04:12:00 UTC")
      .frame(testing::TelemetryFrame({.uptime = 30}));
  testing::DecodeFixture f;
  f.decode(log);
  const RecordPlaces byNumber = PlaceRecords(f.session.store(), false);
  ExpectSame(byNumber.keys, {1, 2, 3});
  EXPECT_EQ(byNumber.withoutTime, 0);
  const RecordPlaces byTime = PlaceRecords(f.session.store(), true);
  // Record 1 comes before the first time in the log, so it has no place and is the one counted in
  // withoutTime. The others stand at seconds since 1970: 04:10:00.5 is 1416197400.5, and 04:12:00
  // lies 119.5 seconds after it.
  ExpectSame(byTime.keys, {kNaN, 1416197400.5, 1416197520});
  EXPECT_EQ(byTime.withoutTime, 1);
  ExpectSame(ChannelValues(f.session.store(), 0), {10, 20, 30});
}

TEST(ChartSeries, PointsLeaveOutRecordsWithoutPlaceAndBreakBetweenPasses) {
  struct Case {
    const char* name;
    std::vector<double> keys, values;
    bool breakAtGaps;
    std::vector<double> pointKeys, pointValues;
  };
  // With breakAtGaps the points are sorted by key, each value moving with its key, and a gap of
  // more than 300 gets an extra point halfway across it whose value is NaN. Keys 0 and 301
  // therefore gain one at 301 / 2 = 150.5, while 0 and 300 stay joined. Without it, points keep
  // the order of the records and only those without a place are dropped.
  const Case cases[] = {
      {"in record order", {1, 2, 3}, {5, 6, 7}, false, {1, 2, 3}, {5, 6, 7}},
      {"no place, no point", {kNaN, 2, kNaN}, {5, 6, 7}, false, {2}, {6}},
      {"bars keep record order", {300, 100, 200}, {1, 2, 3}, false, {300, 100, 200}, {1, 2, 3}},
      {"a line runs in time order", {300, 100, 200}, {1, 2, 3}, true, {100, 200, 300}, {2, 3, 1}},
      {"five minutes apart is one pass", {0, 300}, {1, 2}, true, {0, 300}, {1, 2}},
      {"a second more is two", {0, 301}, {1, 2}, true, {0, 150.5, 301}, {1, kNaN, 2}},
      {"a gap between each pass", {0, 1000, 5000, 5010}, {1, 2, 3, 4}, true,
       {0, 500, 1000, 3000, 5000, 5010}, {1, kNaN, 2, kNaN, 3, 4}},
      {"nothing", {}, {}, true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChartPoints points = PlottedPoints(c.keys, c.values, c.breakAtGaps);
    ExpectSame(points.keys, c.pointKeys);
    ExpectSame(points.values, c.pointValues);
  }
}

TEST(ChartSeries, RangeGivesItsRecordsInOrderOfPlaceAndTheirStatistics) {
  // Records are numbered from 1, so key 30 belongs to record 1 and key 10 to record 3; in order of
  // place they run 3, 4, 1, 5. Record 2 has no place, and its value of 99 would show in the
  // maximum if it were counted.
  const std::vector<double> keys{30, kNaN, 10, 20, 40};
  const std::vector<double> values{3, 99, -1, 2, 4};
  struct Case {
    double lower, upper;
    std::vector<int> records;
    RangeStatistics statistics;
  };
  // Statistics are the count, least, mean and greatest value. For 10 to 30 the values are -1, 2
  // and 3, so the mean is 4 / 3. A range without records gives the empty statistics, and even an
  // infinite range leaves out the record without a place.
  const Case cases[] = {
      {0, 100, {3, 4, 1, 5}, {4, -1, 2, 4}},
      {10, 30, {3, 4, 1}, {3, -1, 4.0 / 3, 3}},  // both ends belong to the range
      {15, 25, {4}, {1, 2, 2, 2}},
      {41, 50, {}, {}},
      {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
       {3, 4, 1, 5}, {4, -1, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lower) + ".." + ::testing::PrintToString(c.upper));
    EXPECT_EQ(RecordsInRange(keys, c.lower, c.upper), c.records);
    EXPECT_EQ(StatisticsInRange(keys, values, c.lower, c.upper), c.statistics);
  }
  // A record without a value counts for nothing: 11.56 and 18.14, not 0.
  EXPECT_EQ(StatisticsInRange({1, 2, 3}, {11.56, kNaN, 18.14}, 0, 4),
            (RangeStatistics{2, 11.56, (11.56 + 18.14) / 2, 18.14}));
}

TEST(ChartSeries, CaptionsNameChannelsWithoutTheirPadding) {
  EXPECT_EQ(ChartChannelCaption(channel::kImuTemperature), "IMU Temp (C)");
  EXPECT_EQ(ChartChannelCaption(0), "uptime");  // no unit, no brackets
  // A list of names leaves out the units that a single caption puts in brackets.
  EXPECT_EQ(ChartChannelNames({channel::kImuTemperature, 9}), "IMU Temp, Nice Batt Voltage");
  EXPECT_EQ(ChartChannelNames({}), "");
}

}  // namespace
}  // namespace tirvane
