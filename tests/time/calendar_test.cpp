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

// Every time shown to a unit, by the rounding named: a pass's rise in the
// Passes window and on the sky to the nearest second both (the sky once
// cut its 999 ms off), a span's minute and an element set's day cut.
TEST(Calendar, UtcTextToAUnit) {
  constexpr auto S = TimeUnit::Second;
  constexpr auto N = TimeRounding::Nearest;
  constexpr auto D = TimeRounding::Down;
  const struct {
    double ms;
    TimeUnit unit;
    TimeRounding rounding;
    bool utc;
    const char* text;
  } cases[] = {
      {1416219825499.0, S, N, false, "2014-11-17 10:23:45"},
      {1416219825500.0, S, N, false, "2014-11-17 10:23:46"},
      {1416219859999.7, S, N, false, "2014-11-17 10:24:20"},
      {1416219859999.7, S, N, true, "2014-11-17 10:24:20 UTC"},
      {1416219859999.7, S, D, true, "2014-11-17 10:24:19 UTC"},
      {1416219859999.7, TimeUnit::Millisecond, N, true, "2014-11-17 10:24:20.000 UTC"},
      {1416219859123.4, TimeUnit::Millisecond, D, true, "2014-11-17 10:24:19.123 UTC"},
      {1416219859999.7, TimeUnit::Minute, D, false, "2014-11-17 10:24"},
      {1416219870000.0, TimeUnit::Minute, N, true, "2014-11-17 10:25 UTC"},
      {1416268799999.0, TimeUnit::Day, D, true, "2014-11-17"},
      {0.0, S, N, false, "1970-01-01 00:00:00"},
      {253402300799999.0, S, D, true, "9999-12-31 23:59:59 UTC"},
      {253402300799999.0, S, N, true, ""},  // rounds into the year 10000
      {-1.0, S, N, false, ""},
      {-1e300, TimeUnit::Day, D, true, ""},
      {1e300, TimeUnit::Day, D, true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UtcText(c.ms, c.unit, c.rounding, c.utc), c.text) << static_cast<long long>(c.ms);
}

// Times as the dashboard's API reads and writes them.
TEST(Calendar, IsoTimesBothWays) {
  EXPECT_EQ(IsoUtcText(1'780'308'000'000), "2026-06-01T10:00:00.000Z");
  EXPECT_EQ(IsoUtcText(1'416'219'825'263), "2014-11-17T10:23:45.263Z");
  EXPECT_EQ(IsoUtcText(-1), "");
  const struct {
    const char* text;
    std::optional<std::int64_t> ms;
  } cases[] = {
      {"2026-06-01T10:00:00Z", 1'780'308'000'000},
      {"2026-06-01T10:00:00.5Z", 1'780'308'000'500},
      {"2014-11-17T10:23:45.263Z", 1'416'219'825'263},
      {"2014-11-17 10:23:45.263Z", 1'416'219'825'263},
      {"2014-11-17T10:23:45.2634Z", std::nullopt},
      {"2014-11-17T10:23:45", std::nullopt},
      {"2014-11-17T10:23:45+01:00", std::nullopt},
      {"2014-02-30T10:23:45Z", std::nullopt},
      {"2014-11-17T10:23:45.Z", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadIsoUtc(c.text), c.ms) << c.text;
  EXPECT_EQ(ReadIsoUtc(IsoUtcText(1'416'219'825'263)), 1'416'219'825'263);
}

}  // namespace
}  // namespace tirvane
