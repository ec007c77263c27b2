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

SidsKeeper::Checked Checked(const SidsKeeper& keeper, const std::string& station, unsigned uptime, std::int64_t timeMs) {
  SidsReport report;
  report.noradId = 99002;
  report.source = station;
  report.timeMs = timeMs;
  const logkit::Bytes bytes = testing::TelemetryFrame({.uptime = uptime}).bytes();
  report.frame.assign(bytes.begin() + 1, bytes.end());  // without the KISS type byte
  report.azimuth = 90;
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

}  // namespace
}  // namespace tirvane
