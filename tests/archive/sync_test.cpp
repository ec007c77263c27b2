// Copying between archives: a station's SQLite file and the team's
// PostgreSQL database, both ways, each run copying only what is new, an
// interrupted copy completed by the next.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "archive/archive.h"
#include "archive/archive_import.h"
#include "archive/archive_sync.h"
#include "decode_helpers.h"
#include "logkit/frame_builder.h"
#include "pg_server.h"
#include "temp_dir.h"

namespace tirvane {
namespace {

using logkit::LogBuilder;
using testing::kTodayMs;
using testing::TelemetryFrame;

constexpr std::uint64_t kSecond = 1000, kHour = 3600 * kSecond;

LogBuilder Pass(std::uint64_t startMs, unsigned first, unsigned count, std::uint64_t skewMs = 0) {
  LogBuilder log;
  for (unsigned i = 0; i < count; ++i)
    log.binaryTime(startMs + i * 2 * kSecond + skewMs).frame(TelemetryFrame({.uptime = first + i, .heapFree = i}));
  return log;
}

ImportOutcome Import(Archive& archive, const testing::TempDir& dir, const LogBuilder& log, const std::string& station) {
  static int n = 0;
  const std::string file = dir / ("log" + std::to_string(++n) + ".kss");
  testing::WriteFile(file, std::string_view(reinterpret_cast<const char*>(log.bytes().data()), log.bytes().size()));
  return ImportLog(archive, file, station);
}

// A live session of `count` frames kept as the recorder keeps them.
void Live(Archive& archive, const std::string& station, const LogBuilder& log) {
  ASSERT_TRUE(archive.beginSource({ArchiveSource::Kind::Stream, station, "127.0.0.1:8001", 0, 0, {}}));
  ArchiveFrameSink sink(archive, true);
  DecoderSession session;
  session.setFrameSink(&sink);
  session.beginRun(true);
  session.decodeLogBytes(log.bytes());
  archive.commitSource();
}

// Every record as a query gives it, in one text.
std::string Records(Archive& archive) {
  std::string text;
  archive.queryTelemetry({}, [&](const ArchivedRecord& r) {
    text += std::to_string(r.timeMs) + " " + r.stations + " " + std::to_string(r.stationGiven);
    for (const double v : r.values) text += " " + std::to_string(v);
    text += "\n";
  });
  return text;
}

TEST(Sync, BothWaysEachRunCopyingOnlyWhatIsNew) {
  testing::TempDir dir;
  const auto station = OpenArchive(dir / "station.sqlite");
  const auto team = OpenArchive(testing::FreshDatabase());
  ASSERT_TRUE(Import(*station, dir, Pass(kTodayMs, 0, 300), "A").ok);
  Live(*station, "A", Pass(kTodayMs + 2 * kHour, 1000, 200));
  // B heard the first pass too, half a second earlier, and a pass of its own.
  ASSERT_TRUE(Import(*team, dir, Pass(kTodayMs, 0, 300, 0), "B").ok);
  ASSERT_TRUE(Import(*team, dir, Pass(kTodayMs + 5 * kHour, 5000, 100), "B").ok);
  ASSERT_TRUE(station->keepElementSets({{99002, 1000, "TIRVANE-2", "1 a", "2 a"}}) == 1);
  // Two versions of the limits at the station, one at the team's: each
  // once however often it is kept.
  const ArchivedLimits older{1000, "[IMU Temp]\nwarning_high = 35\n"}, newer{5000, "[IMU Temp]\nwarning_high = 30\n"};
  EXPECT_EQ(station->keepLimits({newer, older}), 2u);
  EXPECT_EQ(station->keepLimits({older}), 0u);
  EXPECT_EQ(station->limitVersions(), (std::vector<ArchivedLimits>{older, newer}));
  EXPECT_EQ(team->keepLimits({{3000, "[heap free]\nwarning_low = 100\n"}}), 1u);
  EXPECT_EQ(station->keepStationPlaces({{"KB9JHU", "EM69uf", 1000}}), 1u);

  SyncOutcome first = SyncArchives(*station, *team);
  EXPECT_EQ(first.sourcesCopied, 2u);
  EXPECT_EQ(first.receptions, 500u);
  EXPECT_EQ(first.elementSets, 1u);
  EXPECT_EQ(first.limitVersions, 2u);
  EXPECT_EQ(first.stationPlaces, 1u);
  EXPECT_EQ(team->stationPlaces(), (std::vector<StationPlace>{{"KB9JHU", "EM69uf", 1000}}));
  SyncOutcome again = SyncArchives(*station, *team);
  EXPECT_EQ(again.limitVersions, 0u);
  EXPECT_EQ(again.stationPlaces, 0u);
  EXPECT_EQ(again.sourcesCopied, 0u);
  EXPECT_EQ(again.receptions, 0u);
  EXPECT_EQ(again.sourcesThere, 2u);

  // Back: B's logs only, not what came from the station.
  SyncOutcome back = SyncArchives(*team, *station);
  EXPECT_EQ(back.sourcesCopied, 2u);
  EXPECT_EQ(back.receptions, 400u);
  EXPECT_EQ(back.sourcesThere, 2u);
  EXPECT_EQ(SyncArchives(*team, *station).sourcesCopied, 0u);

  // Both hold the same now, and answer alike.
  const ArchiveSummary a = station->summary(), b = team->summary();
  EXPECT_EQ(a.telemetryRecords, 600u);
  EXPECT_EQ(a.telemetryReceptions, 900u);
  EXPECT_EQ(b.telemetryRecords, a.telemetryRecords);
  EXPECT_EQ(b.telemetryReceptions, a.telemetryReceptions);
  EXPECT_EQ(b.stations, a.stations);
  EXPECT_EQ(Records(*team), Records(*station));
  EXPECT_EQ(team->elementSets(), station->elementSets());
  EXPECT_EQ(team->limitVersions().size(), 3u);
  EXPECT_EQ(team->limitVersions(), station->limitVersions());

  // A live session that went on is copied from where the last copy ended.
  ASSERT_TRUE(station->beginSource({ArchiveSource::Kind::Stream, "A", "127.0.0.1:8001", 0, 0, {}}));
  station->commitSource();
  Live(*station, "A", Pass(kTodayMs + 8 * kHour, 9000, 50));
  const SyncOutcome more = SyncArchives(*station, *team);
  EXPECT_EQ(more.sourcesCopied, 1u);
  EXPECT_EQ(more.receptions, 50u);
  EXPECT_EQ(Records(*team), Records(*station));
}

// Killed while it copies a long live session, the copy is whole up to its
// last step; the next run completes it, nothing twice.
TEST(Sync, AnInterruptedCopyIsCompletedByTheNext) {
  testing::TempDir dir;
  const std::string stationPath = dir / "station.sqlite";
  const std::string teamUri = testing::FreshDatabase();
  {
    const auto station = OpenArchive(stationPath);
    Live(*station, "A", Pass(kTodayMs, 0, 40000));
  }
  OpenArchive(teamUri).reset();
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      const auto station = OpenArchive(stationPath);
      const auto team = OpenArchive(teamUri);
      SyncArchives(*station, *team);
    } catch (const ArchiveError&) {
    }
    ::_exit(0);
  }
  // Killed once a step or two is kept.
  for (int i = 0; i < 3000; ++i) {
    const std::string n = testing::RunSql(teamUri, "SELECT count(*) FROM frame_receptions");
    if (!n.empty() && std::stoull(n) >= 5000) break;
    ::usleep(5000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  const std::uint64_t kept = std::stoull(testing::RunSql(teamUri, "SELECT count(*) FROM frame_receptions"));
  EXPECT_GT(kept, 0u);
  EXPECT_EQ(kept % 5000, 0u);  // whole steps only
  const auto station = OpenArchive(stationPath);
  const auto team = OpenArchive(teamUri);
  const SyncOutcome rest = SyncArchives(*station, *team);
  EXPECT_EQ(rest.receptions, 40000 - kept);
  EXPECT_EQ(testing::RunSql(teamUri, "SELECT count(*) FROM frame_receptions"), "40000");
  EXPECT_EQ(testing::RunSql(teamUri, "SELECT count(*) FROM frames"), "40000");
  EXPECT_EQ(Records(*team), Records(*station));
}

// What an archive kept under a name no other archive may take (a station
// named in another code before names were checked) is named as a failure;
// the other sources are copied all the same. Receptions kept at offset 0
// (every report of an earlier SiDS receiver) are copied too, and a copy
// of an archive's own file is refused.
TEST(Sync, OneSourceThatFailsHoldsUpNoOther) {
  testing::TempDir dir;
  const std::string stationPath = dir / "station.sqlite";
  auto station = OpenArchive(stationPath);
  ASSERT_TRUE(Import(*station, dir, Pass(kTodayMs, 0, 30), "DK\xff\xfe" "BAD").ok);
  ASSERT_TRUE(Import(*station, dir, Pass(kTodayMs + kHour, 100, 20), "DK0ABC").ok);
  ASSERT_TRUE(station->beginSource({ArchiveSource::Kind::Stream, "OE1XYZ", "SiDS", 0, 0, {}}));
  for (unsigned i = 0; i < 5; ++i) {
    const logkit::Bytes bytes = TelemetryFrame({.uptime = 200 + i}).bytes();
    ArchiveReception reception;
    reception.timeMs = static_cast<std::int64_t>(kTodayMs + 2 * kHour + i * kSecond);
    TelemetryRecord record;
    record.values.fill(0);
    station->addFrame(FrameKind::Telemetry, std::span(bytes).subspan(1), reception, &record);
  }
  station->commitSource();

  for (const std::string& target : {dir / "copy.sqlite", testing::FreshDatabase()}) {
    SCOPED_TRACE(target);
    const auto team = OpenArchive(target);
    const SyncOutcome outcome = SyncArchives(*station, *team);
    EXPECT_EQ(outcome.sourcesCopied, 2u);
    EXPECT_EQ(outcome.receptions, 25u);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_TRUE(outcome.failures[0].starts_with("DK\xff\xfe" "BAD /")) << outcome.failures[0];
    EXPECT_TRUE(outcome.failures[0].ends_with(
        ".kss: the station's name is not one this program keeps (not UTF-8, or with \";\", \",\" "
        "or control characters)"))
        << outcome.failures[0];
    EXPECT_EQ(team->summary().telemetryRecords, 25u);
  }

  // The file copied whole, once no program has it open.
  station.reset();
  const std::string copied = dir / "station-copy.sqlite";
  std::filesystem::copy_file(stationPath, copied);
  station = OpenArchive(stationPath);
  const auto copy = OpenArchive(copied);
  try {
    SyncArchives(*station, *copy);
    ADD_FAILURE() << "a copy of the archive's own file was taken for another archive";
  } catch (const ArchiveError& error) {
    EXPECT_EQ(std::string(error.what()),
              stationPath + " and " + copied + " are copies of one archive: --sync cannot tell what either lacks");
  }
}

}  // namespace
}  // namespace tirvane
