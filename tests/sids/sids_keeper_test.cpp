// SiDS reports kept as the receiver keeps them, one batch per report as
// gr-satellites sends them: each station's reports one live source of the
// run and day, every reception numbered, so that --sync copies them all;
// the same frame heard three times in a minute by one station kept as its
// three receptions; on both engines.
#include <gtest/gtest.h>

#include "archive/archive.h"
#include "archive/archive_sync.h"
#include "decode_helpers.h"
#include "pg_server.h"
#include "sids/sids_keeper.h"
#include "temp_dir.h"

namespace tirvane {
namespace {

constexpr std::int64_t kSecond = 1000;

class SidsKeeping : public ::testing::TestWithParam<bool> {
 protected:
  std::string fresh(const std::string& name) { return GetParam() ? testing::FreshDatabase() : dir / name; }
  testing::TempDir dir;
};
INSTANTIATE_TEST_SUITE_P(BothEngines, SidsKeeping, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

SidsKeeper::Checked Checked(SidsKeeper& keeper, const std::string& station, unsigned uptime, std::int64_t timeMs) {
  SidsReport report;
  report.noradId = 99002;
  report.source = station;
  report.timeMs = timeMs;
  const logkit::Bytes bytes = testing::TelemetryFrame({.uptime = uptime}).bytes();
  report.frame.assign(bytes.begin() + 1, bytes.end());  // without the KISS type byte
  report.azimuth = 90;
  report.latitude = station == "DK0ABC" ? 52.52 : 48.2;
  report.longitude = station == "DK0ABC" ? 13.41 : 16.37;
  std::string why;
  auto checked = keeper.check(std::move(report), why);
  EXPECT_TRUE(checked) << why;
  return *checked;
}

TEST_P(SidsKeeping, OneSourcePerStationAndEveryReceptionCopied) {
  const auto archive = OpenArchive(fresh("receiver.sqlite"));
  SidsKeeper keeper(*archive, 99002);
  keeper.setClock([] { return static_cast<std::int64_t>(testing::kTodayMs); });
  const auto t = static_cast<std::int64_t>(testing::kTodayMs);
  std::string why;
  for (unsigned i = 0; i < 120; ++i)
    for (const char* station : {"DK0ABC", "OE1XYZ"}) {
      const std::vector<bool> kept = keeper.keep({Checked(keeper, station, i, t + i * kSecond)}, why);
      ASSERT_EQ(kept, std::vector<bool>{true}) << why;
    }
  // One station hears one frame at :00, :20 and :40 of a minute, sent
  // together: one frame, three receptions.
  const std::vector<bool> thrice = keeper.keep({Checked(keeper, "DK0ABC", 500, t + 600 * kSecond),
                                                Checked(keeper, "DK0ABC", 500, t + 620 * kSecond),
                                                Checked(keeper, "DK0ABC", 500, t + 640 * kSecond)},
                                               why);
  EXPECT_EQ(thrice, std::vector<bool>(3, true)) << why;
  EXPECT_EQ(keeper.kept(), 243u);
  EXPECT_EQ(archive->keptSources().size(), 2u);
  const ArchiveSummary summary = archive->summary();
  EXPECT_EQ(summary.telemetryRecords, 121u);
  EXPECT_EQ(summary.telemetryReceptions, 243u);
  // Where each station said it was, from its first report.
  EXPECT_EQ(archive->stationPlaces(), (std::vector<StationPlace>{{"DK0ABC", "52.52,13.41", t}, {"OE1XYZ", "48.2,16.37", t}}));

  // A second day is a source of its own.
  keeper.setClock([] { return static_cast<std::int64_t>(testing::kTodayMs) + 86'400'000; });
  EXPECT_EQ(keeper.keep({Checked(keeper, "DK0ABC", 900, t + 86'400 * kSecond)}, why), std::vector<bool>{true});
  EXPECT_EQ(archive->keptSources().size(), 3u);

  for (const std::string& target : {dir / "copy.sqlite", testing::FreshDatabase()}) {
    SCOPED_TRACE(target);
    const auto copy = OpenArchive(target);
    const SyncOutcome outcome = SyncArchives(*archive, *copy);
    EXPECT_EQ(outcome.sourcesCopied, 3u);
    EXPECT_EQ(outcome.receptions, 244u);
    EXPECT_EQ(copy->summary().telemetryReceptions, 244u);
    EXPECT_EQ(SyncArchives(*archive, *copy).receptions, 0u);
  }
}

// A report's time is the reception's: a clock in 1970 or in 9999 would
// make the archive's first or last record, so it is refused; so is one
// before the satellite's first element set, once the archive has one.
TEST_P(SidsKeeping, TimesTheSatelliteCannotHaveBeenHeardAtAreRefused) {
  const auto archive = OpenArchive(fresh("times.sqlite"));
  const std::int64_t today = static_cast<std::int64_t>(testing::kTodayMs);
  const auto why = [&](SidsKeeper& keeper, std::int64_t timeMs) {
    SidsReport report;
    report.noradId = 99002;
    report.source = "DK0ABC";
    report.timeMs = timeMs;
    const logkit::Bytes bytes = testing::TelemetryFrame({.uptime = 1}).bytes();
    report.frame.assign(bytes.begin() + 1, bytes.end());
    std::string said;
    return keeper.check(std::move(report), said) ? std::string("kept") : said;
  };
  {
    SidsKeeper keeper(*archive, 99002);
    keeper.setClock([today] { return today; });
    EXPECT_EQ(why(keeper, 0), "timestamp 1970-01-01T00:00:00.000Z is before the satellite could be heard "
                              "(1990-01-01T00:00:00.000Z)");
    EXPECT_EQ(why(keeper, 253'402'300'799'000), "timestamp 9999-12-31T23:59:59.000Z is more than a day ahead of "
                                                "this server's clock");
    EXPECT_EQ(why(keeper, today + 86'000'000), "kept");
    EXPECT_EQ(why(keeper, 1'416'219'825'000), "kept");
  }
  const std::int64_t epoch = 1'416'182'400'000;  // 2014-11-17
  archive->keepElementSets({{99002, epoch, "TIRVANE-2", "1 99002U", "2 99002"}, {25544, 0, "ISS", "1 25544U", "2 25544"}});
  SidsKeeper keeper(*archive, 99002);
  keeper.setClock([today] { return today; });
  EXPECT_EQ(why(keeper, epoch - 1000), "timestamp 2014-11-16T23:59:59.000Z is before the satellite could be heard "
                                       "(2014-11-17T00:00:00.000Z)");
  EXPECT_EQ(why(keeper, epoch), "kept");
}

}  // namespace
}  // namespace tirvane
