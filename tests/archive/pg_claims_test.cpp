// Programs writing one PostgreSQL archive at once: frames of identical
// bytes within ten minutes of each other are one frame even when each
// program writes its copy before the other commits, and an archive of the
// version before is given its claims.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "archive/archive.h"
#include "archive/archive_import.h"
#include "decoder/decoder_session.h"
#include "decode_helpers.h"
#include "logkit/frame_builder.h"
#include "pg_server.h"

namespace tirvane {
namespace {

using logkit::LogBuilder;
using testing::kTodayMs;
using testing::TelemetryFrame;

constexpr std::uint64_t kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute;

std::uint64_t Count(const std::string& archive, const std::string& sql) {
  return std::stoull(testing::RunSql(archive, sql));
}

// Frames of one content within ten minutes of each other, and frames
// without a claim on an hour within ten minutes of their time: none in an
// archive whose rule holds.
void ExpectTheRuleHolds(const std::string& archive) {
  EXPECT_EQ(Count(archive, "SELECT count(*) FROM frames f JOIN frames g ON g.bytes = f.bytes AND g.id > f.id "
                           "AND abs(g.time_ms - f.time_ms) <= 600000"),
            0u);
  EXPECT_EQ(Count(archive, "SELECT count(*) FROM frames f, generate_series((f.time_ms - 600000) / 3600000, "
                           "(f.time_ms + 600000) / 3600000) AS h WHERE f.time_ms IS NOT NULL AND NOT EXISTS "
                           "(SELECT 1 FROM frame_claims c WHERE c.hour = h AND c.content_key = f.content_key)"),
            0u);
}

// Keeps a log's frames in a source that stays open until commit().
class OpenSource {
 public:
  OpenSource(const std::string& path, const std::string& station, const LogBuilder& log)
      : archive_(OpenArchive(path)), sink_(*archive_) {
    archive_->beginSource({ArchiveSource::Kind::Log, station, station + ".kss", log.bytes().size(), 1, {}});
    session_.setFrameSink(&sink_);
    session_.beginRun(true);
    session_.decodeLogBytes(log.bytes());
  }
  void commit() { archive_->commitSource(); }

 private:
  std::unique_ptr<Archive> archive_;
  ArchiveFrameSink sink_;
  DecoderSession session_;
};

// Station A keeps frame 1 at :01 and frame 2 at 2:00; its batch is written
// (more frames than one batch holds) but not committed when station B
// keeps frame 1 at :00, a minute earlier, and frame 2 at 2:15, fifteen
// minutes later. B cannot see A's frames and waits for A's end at the
// claims they share: frame 1 is one frame at B's earlier time, heard by
// both; frame 2 stays two frames, being more than ten minutes apart.
TEST(PostgresClaims, AFrameAnotherProgramWritesMeanwhileIsOneFrame) {
  const std::string path = testing::FreshDatabase();
  OpenArchive(path).reset();
  LogBuilder a, b;
  a.binaryTime(kTodayMs + kMinute).frame(TelemetryFrame({.uptime = 1}));
  a.binaryTime(kTodayMs + 2 * kHour).frame(TelemetryFrame({.uptime = 2}));
  for (unsigned i = 0; i < 8200; ++i)
    a.binaryTime(kTodayMs - 48 * kHour + i * 10 * kSecond).frame(TelemetryFrame({.uptime = 1000 + i}));
  b.binaryTime(kTodayMs).frame(TelemetryFrame({.uptime = 1}));
  b.binaryTime(kTodayMs + 2 * kHour + 15 * kMinute).frame(TelemetryFrame({.uptime = 2}));

  OpenSource first(path, "A", a);
  ASSERT_EQ(Count(path, "SELECT count(*) FROM frames"), 0u);  // nothing committed yet
  std::string failure;
  std::thread second([&] {
    try {
      OpenSource(path, "B", b).commit();
    } catch (const ArchiveError& error) {
      failure = error.what();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  first.commit();
  second.join();
  ASSERT_EQ(failure, "");

  const auto t = static_cast<std::int64_t>(kTodayMs);
  EXPECT_EQ(testing::RunSql(path, "SELECT string_agg((time_ms - " + std::to_string(t) + ")::text || ' ' || stations, "
                                  "'; ' ORDER BY time_ms) FROM telemetry_values WHERE time_ms >= " +
                                      std::to_string(t)),
            "0 A,B; " + std::to_string(2 * kHour) + " A; " + std::to_string(2 * kHour + 15 * kMinute) + " B");
  EXPECT_EQ(Count(path, "SELECT count(*) FROM frame_receptions"), 8204u);
  ExpectTheRuleHolds(path);
  // Each writer's content keys are those the database made before.
  EXPECT_EQ(Count(path, "SELECT count(*) FROM frames WHERE content_key IS DISTINCT FROM "
                        "('x' || encode(substr(sha256(bytes), 1, 8), 'hex'))::bit(64)::bigint"),
            0u);
}

// An archive kept by the version before, whose exclusion constraint held
// the rule: opened, it has its claims, and a log kept into it afterwards
// joins its frames.
TEST(PostgresClaims, AnArchiveOfTheVersionBeforeGainsItsClaims) {
  const std::string path = testing::FreshDatabase();
  LogBuilder a, b;
  for (unsigned i = 0; i < 300; ++i) {
    a.binaryTime(kTodayMs + i * 20 * kSecond).frame(TelemetryFrame({.uptime = i}));
    b.binaryTime(kTodayMs + i * 20 * kSecond + 5 * kSecond).frame(TelemetryFrame({.uptime = i}));
  }
  OpenSource(path, "A", a).commit();
  // Its content keys were made by the database.
  testing::RunSql(path, "DROP TABLE frame_claims; DROP INDEX frames_by_content; DROP VIEW telemetry; "
                        "ALTER TABLE frames DROP COLUMN content_key; "
                        "ALTER TABLE frames ADD COLUMN content_key bigint NOT NULL GENERATED ALWAYS AS "
                        "(('x' || encode(substr(sha256(bytes), 1, 8), 'hex'))::bit(64)::bigint) STORED; "
                        "CREATE EXTENSION IF NOT EXISTS btree_gist; "
                        "ALTER TABLE frames ADD CONSTRAINT one_frame EXCLUDE USING gist (content_key WITH =, "
                        "int8range(time_ms, time_ms + 600000, '[]') WITH &&) WHERE (time_ms IS NOT NULL); "
                        "CREATE VIEW telemetry AS SELECT * FROM frames WHERE kind = 4; "
                        "UPDATE archive_about SET version = 5");
  OpenArchive(path, ArchiveUse::Read).reset();  // reading puts it right too
  EXPECT_EQ(Count(path, "SELECT version FROM archive_about"), 8u);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM pg_constraint WHERE conname = 'one_frame'"), 0u);
  ExpectTheRuleHolds(path);
  OpenSource(path, "B", b).commit();
  EXPECT_EQ(Count(path, "SELECT count(*) FROM telemetry_values WHERE stations = 'A,B'"), 300u);
  ExpectTheRuleHolds(path);
}

}  // namespace
}  // namespace tirvane
