// Time texts read as numbers: seconds for the chart, milliseconds for the
// archive and SiDS.
#include <gtest/gtest.h>

#include "time/calendar.h"

namespace tirvane {
namespace {

TEST(Calendar, TimeTextSeconds) {
  // Expected values from `date -u -d ... +%s`.
  EXPECT_EQ(TimeTextSeconds("2014-11-17 10:23:45 UTC"), 1416219825.0);
  EXPECT_EQ(TimeTextSeconds("2014-11-17 10:23:45.250 UTC"), 1416219825.25);
  EXPECT_EQ(TimeTextSeconds("2000-02-29 00:00:00 UTC"), 951782400.0);
  EXPECT_EQ(TimeTextSeconds("1970-01-01 00:00:00.000 UTC"), 0.0);
  EXPECT_EQ(TimeTextSeconds("10:23:45 UTC"), std::nullopt);  // no date
  EXPECT_EQ(TimeTextSeconds("2014-13-17 10:23:45 UTC"), std::nullopt);
  EXPECT_EQ(TimeTextSeconds("2014-11-17 10:23 UTC"), std::nullopt);  // no seconds
  EXPECT_EQ(TimeTextSeconds(""), std::nullopt);
}

TEST(Calendar, TimeTextMs) {
  // To the nearest millisecond, whatever the digits after the seconds.
  EXPECT_EQ(TimeTextMs("2014-11-17 10:23:45.263 UTC"), 1416219825263);
  EXPECT_EQ(TimeTextMs("2014-11-17 10:23:45.2 UTC"), 1416219825200);
  EXPECT_EQ(TimeTextMs("2014-11-17 10:23:45.26349 UTC"), 1416219825263);
  EXPECT_EQ(TimeTextMs("2014-11-17 10:23:45.9996 UTC"), 1416219826000);
  EXPECT_EQ(TimeTextMs("2014-11-17 10:23:45 UTC"), 1416219825000);
  EXPECT_EQ(TimeTextMs("10:23:45.263 UTC"), std::nullopt);
  // The text a binary time becomes reads back as its count.
  for (const std::uint64_t ms : {0ull, 951'782'400'001ull, 1'797'121'114'058ull, 253'402'300'799'999ull})
    EXPECT_EQ(TimeTextMs(*UtcTimeText(ms)), static_cast<std::int64_t>(ms)) << ms;
}

// A pass's rise in the Passes window and on the sky: to the nearest
// second, both (the sky once cut its 999 ms off).
TEST(Calendar, UtcSecondsText) {
  EXPECT_EQ(UtcSecondsText(1416219825499.0), "2014-11-17 10:23:45");
  EXPECT_EQ(UtcSecondsText(1416219825500.0), "2014-11-17 10:23:46");
  EXPECT_EQ(UtcSecondsText(1416219859999.7), "2014-11-17 10:24:20");
  EXPECT_EQ(UtcSecondsText(0.0), "1970-01-01 00:00:00");
  EXPECT_EQ(UtcSecondsText(-1.0), "");
}

}  // namespace
}  // namespace tirvane
