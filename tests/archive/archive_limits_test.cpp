// The archive judged by limits: guided by the levels' least and greatest
// values, it raises exactly the alarms a scan of every record raises, on
// both engines and for any range, and reads only the spans that cross a
// limit.
#include <gtest/gtest.h>

#include <memory>

#include "archive/archive.h"
#include "archive/archive_csv.h"
#include "archive/archive_import.h"
#include "archive/archive_limits.h"
#include "decode_helpers.h"
#include "logkit/frame_builder.h"
#include "pg_server.h"
#include "temp_dir.h"

namespace tirvane {
namespace {

using logkit::LogBuilder;
using testing::kTodayMs;
using testing::TelemetryFrame;

enum class Engine { Sqlite, Postgres };

constexpr std::int64_t kStart = static_cast<std::int64_t>(kTodayMs);
constexpr std::int64_t kDay = 86400'000;
// Heap free at 1000 but for a stretch of four records up at 60000 on the
// second day and one low record; the mode Low Power for an hour on the
// third day, when the battery stands at 7.5 V (else 8.1 V).
constexpr std::int64_t kHigh = kStart + 36 * 3600'000 + 130'000, kLow = kHigh + 6 * 3600'000;
constexpr std::int64_t kLowPower = kStart + 2 * kDay + 5 * 3600'000;

struct Fixture {
  explicit Fixture(Engine engine)
      : path(engine == Engine::Sqlite ? dir / "archive.sqlite" : testing::FreshDatabase()),
        archive(OpenArchive(path)) {
    LogBuilder log;
    for (std::int64_t t = kStart; t < kStart + 3 * kDay; t += 10'000) {
      const bool lowPower = t >= kLowPower && t < kLowPower + 3600'000;
      log.binaryTime(static_cast<std::uint64_t>(t))
          .frame(TelemetryFrame({.uptime = static_cast<std::uint32_t>(t / 1000),
                                 .mode = static_cast<std::uint8_t>(lowPower ? 5 : 3),
                                 .heapFree = t >= kHigh && t < kHigh + 40'000 ? 60000u : t == kLow ? 5u : 1000u,
                                 .niceBattery = static_cast<std::uint16_t>(lowPower ? 7500 : 8100)}));
    }
    const std::string file = dir / "log.kss";
    testing::WriteFile(file, std::string_view(reinterpret_cast<const char*>(log.bytes().data()), log.bytes().size()));
    EXPECT_TRUE(ImportLog(*archive, file, "DK0ABC").ok);
  }
  testing::TempDir dir;
  std::string path;
  std::unique_ptr<Archive> archive;
};

Fixture& FixtureOf(Engine engine) {
  static std::unique_ptr<Fixture> made[2];
  auto& f = made[engine == Engine::Sqlite ? 0 : 1];
  if (!f) f = std::make_unique<Fixture>(engine);
  return *f;
}

struct Case {
  const char* name;
  const char* limits;
  std::int64_t from, to;  // from the start of the records
  std::size_t alarms;     // the scan's, as a check that the case says something
  bool mostlyCrossed = false;  // then every record is read, in one read
};

class ArchiveLimits : public ::testing::TestWithParam<std::tuple<Case, Engine>> {};

// The alarms a run raises, as lines.
std::vector<std::string> Lines(const std::function<void(const AlarmWatch::AlarmSink&)>& run) {
  std::vector<std::string> lines;
  run([&](const Alarm& a) { lines.push_back(AlarmLine(a, '.')); });
  return lines;
}

TEST_P(ArchiveLimits, RaiseWhatAScanOfEveryRecordRaises) {
  const auto [c, engine] = GetParam();
  Archive& archive = *FixtureOf(engine).archive;
  const Limits limits = *ReadLimits(c.limits).limits;
  TelemetryQuery query;
  query.fromMs = kStart + c.from;
  query.toMs = kStart + c.to;

  AlarmWatch scanned(limits);
  const std::vector<std::string> scan = Lines([&](const AlarmWatch::AlarmSink& raise) {
    archive.queryTelemetry(query, [&](const ArchivedRecord& r) {
      scanned.judge({r.values, r.stationGiven}, ArchiveTimeText(r.timeMs), r.timeMs, r.stations, raise);
    });
  });
  AlarmWatch guided(limits);
  ArchiveCheck check;
  const std::vector<std::string> levels = Lines([&](const AlarmWatch::AlarmSink& raise) {
    check = CheckArchiveLimits(archive, limits, query, guided, raise);
  });
  EXPECT_EQ(levels, scan);
  EXPECT_EQ(scan.size(), c.alarms);
  EXPECT_EQ(guided.worst(), scanned.worst());
  std::uint64_t inRange = 0;
  archive.queryTelemetry(query, [&](const ArchivedRecord&) { ++inRange; });
  EXPECT_EQ(check.records, inRange);
  // Most of three days lie within every limit: a small part is read;
  // where most records would be read anyway, all are, at once.
  if (c.mostlyCrossed) EXPECT_EQ(check.recordsRead, check.records);
  else EXPECT_LT(check.recordsRead * 4, check.records) << check.recordsRead << " of " << check.records;
}

INSTANTIATE_TEST_SUITE_P(
    Archive, ArchiveLimits,
    ::testing::Combine(
        ::testing::Values(
            Case{"Clean", "[heap free]\nwarning_high = 70000\n", 0, 3 * kDay, 0},
            Case{"TheStretchAndTheLow", "[heap free]\nwarning_low = 10\nwarning_high = 50000\ncritical_high = 59000\n",
                 0, 3 * kDay, 2},
            Case{"LongerStretchesOnly", "[heap free]\nwarning_high = 50000\nafter = 5\n", 0, 3 * kDay, 0},
            Case{"AfterFourRecords", "[heap free]\nwarning_high = 50000\nafter = 4\n", 0, 3 * kDay, 1},
            Case{"ByMode",
                 "[Nice Batt Voltage]\nwarning_low = 7.9\n[Nice Batt Voltage]\nmode = Low Power\nwarning_low = 7.4\n",
                 0, 3 * kDay, 0},
            Case{"ByModeCrossed",
                 "[Nice Batt Voltage]\nwarning_low = 7.9\n[Nice Batt Voltage]\nmode = Low Power\nwarning_low = 7.6\n",
                 0, 3 * kDay, 1},
            Case{"StartingAndEndingWithinSpans", "[heap free]\nwarning_low = 10\nwarning_high = 50000\n",
                 36 * 3600'000 + 123'456, 42 * 3600'000 + 7'000, 1},
            Case{"StartingWithinTheStretch", "[heap free]\nwarning_high = 50000\nafter = 2\n",
                 36 * 3600'000 + 150'000, 3 * kDay, 1},
            Case{"CrossedAlmostEverywhere", "[heap free]\nwarning_low = 40000\n", 0, 3 * kDay, 2, true}),
        ::testing::Values(Engine::Sqlite, Engine::Postgres)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Engine::Sqlite ? "SQLite" : "PostgreSQL");
    });

}  // namespace
}  // namespace tirvane
