// The mission archive on real SQLite files: the rules that make receptions
// of one frame one frame, what a query gives, archives that are refused
// and left as they were, and faults that leave a whole archive.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <limits>
#include <algorithm>
#include <map>
#include <random>
#include <thread>

#include "archive/archive.h"
#include "archive/archive_import.h"
#include "archive/live_keeper.h"
#include "archive/sqlite_store.h"
#include "decoder/timestamp_frame.h"
#include "decoder/value_text.h"
#include "decode_helpers.h"
#include "logkit/frame_builder.h"
#include "pg_server.h"
#include "temp_dir.h"

namespace tirvane {
namespace {

using logkit::Ax25Frame;
using logkit::LogBuilder;
using testing::kTodayMs;
using testing::TelemetryFrame;

constexpr std::uint64_t kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute;

// A log of telemetry frames, each with its uptime, each after a binary time.
LogBuilder Heard(std::initializer_list<std::pair<std::uint64_t, unsigned>> timesAndUptimes) {
  LogBuilder log;
  for (const auto& [ms, uptime] : timesAndUptimes)
    log.binaryTime(ms).frame(TelemetryFrame({.uptime = uptime}));
  return log;
}

std::uint64_t Count(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  const std::uint64_t n = sqlite3_step(stmt) == SQLITE_ROW ? static_cast<std::uint64_t>(sqlite3_column_int64(stmt, 0)) : ~0ull;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string hex;
  for (const std::uint8_t b : bytes) hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
  return hex;
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  std::string result = sqlite3_step(stmt) == SQLITE_ROW
                           ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                           : sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return result;
}

// A number the archive's database gives, whichever it is.
std::uint64_t CountIn(const std::string& archive, const std::string& sql) {
  if (!IsDatabaseAddress(archive)) return Count(archive, sql);
  const std::string n = testing::RunSql(archive, sql);
  return n.empty() ? ~0ull : std::stoull(n);
}

// Each engine keeps the same rules and answers the same.
enum class Engine { Sqlite, Postgres };

std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

struct ArchiveFixture {
  explicit ArchiveFixture(Engine engine = Engine::Sqlite)
      : engine(engine), path(engine == Engine::Sqlite ? dir / "archive.sqlite" : testing::FreshDatabase()) {}
  Engine engine;
  testing::TempDir dir;
  std::string path;
  std::unique_ptr<Archive> archive = OpenArchive(path);
  int logs = 0;

  ImportOutcome import(const LogBuilder& log, const std::string& station) {
    const std::string file = dir / ("log" + std::to_string(++logs) + ".kss");
    testing::WriteFile(file, std::string_view(reinterpret_cast<const char*>(log.bytes().data()), log.bytes().size()));
    return ImportLog(*archive, file, station);
  }
  std::uint64_t count(const std::string& sql) const { return CountIn(path, sql); }
  // The archive whole: SQLite's own check, or for PostgreSQL (whose
  // constraints hold what they hold) every frame with a reception.
  std::string integrity() const {
    if (engine == Engine::Sqlite) return IntegrityCheck(path);
    return count("SELECT count(*) FROM frames f WHERE NOT EXISTS "
                 "(SELECT 1 FROM frame_receptions r WHERE r.frame_id = f.id)") == 0
               ? "ok"
               : "frames without receptions";
  }
};

class BothEngines : public ::testing::TestWithParam<Engine> {};
INSTANTIATE_TEST_SUITE_P(Archive, BothEngines, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

// Which receptions are of one frame.
struct RuleCase {
  std::string name;
  std::vector<std::pair<LogBuilder, std::string>> imports;  // log, station
  std::uint64_t frames, records, receptions;
};

class OneFrameManyReceptions : public ::testing::TestWithParam<std::tuple<RuleCase, Engine>> {};

TEST_P(OneFrameManyReceptions, Rules) {
  const auto& [rule, engine] = GetParam();
  ArchiveFixture f(engine);
  for (const auto& [log, station] : rule.imports) {
    const ImportOutcome outcome = f.import(log, station);
    ASSERT_TRUE(outcome.ok) << outcome.error;
  }
  EXPECT_EQ(f.count("SELECT count(*) FROM frames"), rule.frames);
  EXPECT_EQ(f.count("SELECT count(*) FROM telemetry"), rule.records);
  EXPECT_EQ(f.count("SELECT count(*) FROM receptions"), rule.receptions);
  EXPECT_EQ(f.integrity(), "ok");
}

LogBuilder Untimed(int copies) {
  LogBuilder log;
  for (int i = 0; i < copies; ++i) log.frame(TelemetryFrame({.uptime = 7}));
  return log;
}

INSTANTIATE_TEST_SUITE_P(
    Archive, OneFrameManyReceptions,
    ::testing::Combine(::testing::Values(
        RuleCase{"TwoStationsTwoSecondsApart",
                 {{Heard({{kTodayMs, 1}}), "A"}, {Heard({{kTodayMs + 2 * kSecond, 1}}), "B"}}, 1, 1, 2},
        RuleCase{"TenMinutesApartIsStillOne",
                 {{Heard({{kTodayMs, 1}}), "A"}, {Heard({{kTodayMs + 10 * kMinute, 1}}), "B"}}, 1, 1, 2},
        RuleCase{"TheSameBytesThreeHoursLater",
                 {{Heard({{kTodayMs, 1}, {kTodayMs + 3 * kHour, 1}}), "A"}}, 2, 2, 2},
        RuleCase{"DifferentBytesAtOneTime", {{Heard({{kTodayMs, 1}, {kTodayMs, 2}}), "A"}}, 2, 2, 2},
        RuleCase{"UntimedCopiesOfOneLog", {{Untimed(3), "A"}}, 1, 1, 3},
        RuleCase{"UntimedInTwoLogs", {{Untimed(1), "A"}, {Untimed(1), "B"}}, 2, 2, 2},
        RuleCase{"TheSameLogTwice", {{Heard({{kTodayMs, 1}, {kTodayMs + kSecond, 2}}), "A"},
                                     {Heard({{kTodayMs, 1}, {kTodayMs + kSecond, 2}}), "A"}}, 2, 2, 2},
        RuleCase{"TheSameLogFromAnotherStation",
                 {{Heard({{kTodayMs, 1}, {kTodayMs + kSecond, 2}}), "A"},
                  {Heard({{kTodayMs, 1}, {kTodayMs + kSecond, 2}}), "B"}}, 2, 2, 4},
        // Heard at 0 and 15 minutes, then at 9 by another: nearer the second,
        // which stays where it is (frames of one content stay apart).
        RuleCase{"NearerTheLaterOfTwo",
                 {{Heard({{kTodayMs, 1}, {kTodayMs + 15 * kMinute, 1}}), "A"},
                  {Heard({{kTodayMs + 9 * kMinute, 1}}), "B"}}, 2, 2, 3}),
        ::testing::Values(Engine::Sqlite, Engine::Postgres)),
    [](const auto& info) {
      return std::get<0>(info.param).name + (std::get<1>(info.param) == Engine::Sqlite ? "_SQLite" : "_PostgreSQL");
    });

TEST_P(BothEngines, ALiveSessionAndItsOwnLogAreOneReception) {
  // What a live session kept, then the log it wrote, imported: the same
  // frames at the same times from the same station add nothing.
  ArchiveFixture f(GetParam());
  const LogBuilder log = Heard({{kTodayMs, 1}, {kTodayMs + kSecond, 2}});
  ASSERT_TRUE(f.archive->beginSource({ArchiveSource::Kind::Stream, "A", "127.0.0.1:8001", 0, 0, {}}));
  {
    ArchiveFrameSink sink(*f.archive);
    DecoderSession session;
    session.setFrameSink(&sink);
    session.beginRun(true);
    session.decodeLogBytes(log.bytes());
  }
  f.archive->commitSource();
  const ImportOutcome outcome = f.import(log, "A");
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.counts.newRecords, 0u);
  EXPECT_EQ(outcome.counts.keptRecords, 2u);
  EXPECT_EQ(outcome.counts.receptions, 0u);
  EXPECT_EQ(f.count("SELECT count(*) FROM receptions"), 2u);
}

// A record's frame and every reception of it: who heard it when, from
// which source, where the antenna pointed where the log said.
TEST_P(BothEngines, ARecordsFrameTellsEveryReception) {
  ArchiveFixture f(GetParam());
  LogBuilder pointed;
  pointed.timestamp(*UtcTimeText(kTodayMs + 2 * kSecond) + ";140.5;12.5;80.0").frame(TelemetryFrame({.uptime = 1}));
  ASSERT_TRUE(f.import(Heard({{kTodayMs, 1}}), "north").ok);
  ASSERT_TRUE(f.import(pointed, "south").ok);
  ASSERT_TRUE(f.import(Heard({{kTodayMs + kMinute, 2}}), "north").ok);
  const std::vector<ArchivedFrame> frames = f.archive->telemetryFramesAt(static_cast<std::int64_t>(kTodayMs));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(Hex(frames[0].bytes).substr(0, 4), Hex(TelemetryFrame({.uptime = 1}).bytes()).substr(2, 4));
  ASSERT_EQ(frames[0].receptions.size(), 2u);
  const ArchivedReception& first = frames[0].receptions[0];
  const ArchivedReception& second = frames[0].receptions[1];
  EXPECT_EQ(first.station, "north");
  EXPECT_EQ(first.timeMs, static_cast<std::int64_t>(kTodayMs));
  EXPECT_FALSE(first.azimuth);
  EXPECT_EQ(first.sourceKind, ArchiveSource::Kind::Log);
  EXPECT_TRUE(first.sourceName.ends_with("log1.kss")) << first.sourceName;
  EXPECT_EQ(second.station, "south");
  EXPECT_EQ(second.timeMs, static_cast<std::int64_t>(kTodayMs + 2 * kSecond));
  EXPECT_EQ(second.azimuth, 140.5);
  EXPECT_EQ(second.elevation, 12.5);
  EXPECT_EQ(second.illumination, 80);
  EXPECT_TRUE(f.archive->telemetryFramesAt(static_cast<std::int64_t>(kTodayMs + 1)).empty());

  // Each station's part: north heard both records, one of them alone.
  const std::vector<StationSummary> stations = f.archive->stationSummaries();
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations[0].station, "north");
  EXPECT_EQ(stations[0].receptions, 2u);
  EXPECT_EQ(stations[0].firstMs, static_cast<std::int64_t>(kTodayMs));
  EXPECT_EQ(stations[0].lastMs, static_cast<std::int64_t>(kTodayMs + kMinute));
  EXPECT_EQ(stations[0].onlyItHeard, 1u);
  EXPECT_EQ(stations[1].station, "south");
  EXPECT_EQ(stations[1].receptions, 1u);
  EXPECT_EQ(stations[1].firstMs, static_cast<std::int64_t>(kTodayMs + 2 * kSecond));
  EXPECT_EQ(stations[1].onlyItHeard, 0u);
}

// Where stations said they were, each place once from the first time it
// was said; and how far a fetch got, the last mark kept.
TEST_P(BothEngines, StationPlacesAndFetchMarks) {
  ArchiveFixture f(GetParam());
  EXPECT_TRUE(f.archive->stationPlaces().empty());
  EXPECT_FALSE(f.archive->fetchMark("satnogs 99002 http://x/"));
  EXPECT_EQ(f.archive->keepStationPlaces({{"KB9JHU", "EM69uf", 2000}, {"DK0ABC", "52.52,13.41", 1000}}), 2u);
  // Said again, earlier: the same place, its time moved back; a new place is new.
  EXPECT_EQ(f.archive->keepStationPlaces({{"KB9JHU", "EM69uf", 1500}, {"KB9JHU", "EM69ug", 3000}}), 1u);
  EXPECT_EQ(f.archive->stationPlaces(), (std::vector<StationPlace>{{"DK0ABC", "52.52,13.41", 1000},
                                                                   {"KB9JHU", "EM69uf", 1500},
                                                                   {"KB9JHU", "EM69ug", 3000}}));
  f.archive->keepFetchMark("satnogs 99002 http://x/", 1234);
  f.archive->keepFetchMark("satnogs 99002 http://x/", 5678);
  f.archive->keepFetchMark("satnogs 99003 http://x/", 1);
  EXPECT_EQ(f.archive->fetchMark("satnogs 99002 http://x/"), 5678);
  EXPECT_EQ(f.archive->fetchMark("satnogs 99003 http://x/"), 1);
  // Neither while a source is being kept.
  ASSERT_TRUE(f.archive->beginSource({ArchiveSource::Kind::Stream, "A", "x", 0, 0, {}}));
  EXPECT_THROW(f.archive->keepStationPlaces({{"A", "JO62qm", 1}}), ArchiveError);
  EXPECT_THROW(f.archive->keepFetchMark("k", 1), ArchiveError);
  f.archive->abandonSource();
}

TEST_P(BothEngines, ARecordsTimeIsItsEarliestReception) {
  ArchiveFixture f(GetParam());
  ASSERT_TRUE(f.import(Heard({{kTodayMs + 5 * kSecond, 1}}), "late").ok);
  ASSERT_TRUE(f.import(Heard({{kTodayMs, 1}}), "early").ok);
  std::vector<std::int64_t> times;
  f.archive->queryTelemetry({}, [&](const ArchivedRecord& r) {
    times.push_back(r.timeMs);
    EXPECT_EQ(r.stations, "early,late");
  });
  EXPECT_EQ(times, (std::vector<std::int64_t>{static_cast<std::int64_t>(kTodayMs)}));
}

// A pass as a station heard it: frame i at 2 s steps from `skewMs`, each
// after a station time text with the antenna's azimuth (`azimuth` + i),
// elevation and illumination; or after a binary time, which gives none.
LogBuilder Pointed(std::int64_t skewMs, std::optional<double> azimuth, double elevation, double illumination,
                   unsigned count = 40) {
  LogBuilder log;
  for (unsigned i = 0; i < count; ++i) {
    const auto t = static_cast<std::uint64_t>(static_cast<std::int64_t>(kTodayMs + i * 2 * kSecond) + skewMs);
    if (!azimuth) {
      log.binaryTime(t);
    } else {
      log.timestamp(*UtcTimeText(t) + ";" + FormatFixed(*azimuth + i, 1, '.') + ";" + FormatFixed(elevation, 1, '.') +
                    ";" + FormatFixed(illumination, 1, '.'));
    }
    log.frame(TelemetryFrame({.uptime = i}));
  }
  return log;
}

// What a query gives, every channel, as one text.
std::string QueryText(Archive& archive, TelemetryQuery query = {}) {
  std::string text;
  archive.queryTelemetry(query, [&](const ArchivedRecord& r) {
    text += std::to_string(r.timeMs) + " " + r.stations + " " + std::to_string(r.stationGiven);
    for (const double v : r.values) text += " " + FormatFixed(v, 2, '.');
    text += "\n";
  });
  return text;
}

// The chart's spans over the mission, as one text.
std::string LevelsText(Archive& archive) {
  std::string text;
  archive.queryLevels(kLevelWidthsMs[0], {}, [&](const ArchiveSpan& span) {
    text += std::to_string(span.startMs) + " " + std::to_string(span.records);
    for (std::size_t c = 0; c < span.min.size(); ++c)
      text += " " + FormatFixed(span.min[c], 2, '.') + "/" + FormatFixed(span.max[c], 2, '.');
    text += "\n";
  });
  return text;
}

// Every level's spans as the records make them: how many in each span,
// each channel's least and greatest value. Levels kept as records arrive,
// moved and joined by several writers at once, must give exactly these.
void ExpectLevelsAreTheRecords(Archive& archive) {
  std::vector<ArchivedRecord> records;
  archive.queryTelemetry({}, [&](const ArchivedRecord& r) { records.push_back(r); });
  for (const std::int64_t width : kLevelWidthsMs) {
    SCOPED_TRACE("spans of " + std::to_string(width) + " ms");
    std::map<std::int64_t, std::string> want, got;
    std::map<std::int64_t, ArchiveSpan> spans;
    for (const ArchivedRecord& r : records) {
      const std::int64_t start = r.timeMs - ((r.timeMs % width) + width) % width;
      auto [at, fresh] = spans.try_emplace(start);
      ArchiveSpan& span = at->second;
      if (fresh) span.min.fill(std::nan("")), span.max.fill(std::nan(""));
      ++span.records;
      for (std::size_t c = 0; c < kChannelCount; ++c) {
        if (std::isnan(r.values[c])) continue;
        if (std::isnan(span.min[c]) || r.values[c] < span.min[c]) span.min[c] = r.values[c];
        if (std::isnan(span.max[c]) || r.values[c] > span.max[c]) span.max[c] = r.values[c];
      }
    }
    const auto text = [](const ArchiveSpan& span) {
      std::string line = std::to_string(span.records);
      for (std::size_t c = 0; c < kChannelCount; ++c)
        line += " " + FormatFixed(span.min[c], 2, '.') + "/" + FormatFixed(span.max[c], 2, '.');
      return line;
    };
    for (const auto& [start, span] : spans) want[start] = text(span);
    archive.queryLevels(width, {}, [&](const ArchiveSpan& span) { got[span.startMs] = text(span); });
    EXPECT_EQ(got, want);
  }
}

// A source kept as one transaction: what goes out of scope without a
// commit, or under an error thrown past it, is forgotten whole; a log kept
// already is not begun again.
TEST_P(BothEngines, ASourceTransactionKeepsOnlyWhatItCommits) {
  ArchiveFixture f(GetParam());
  const auto keep = [&](const std::string& name, unsigned uptime, bool commit) {
    SourceTransaction kept(*f.archive, {ArchiveSource::Kind::Log, "A", name, 1000 + uptime, 10, {}});
    if (!kept.begun()) return false;
    LogBuilder log;
    log.binaryTime(kTodayMs + uptime * 1000).frame(TelemetryFrame({.uptime = uptime}));
    ArchiveFrameSink sink(*f.archive);
    DecoderSession session;
    session.setFrameSink(&sink);
    session.beginRun(true);
    session.decodeLogBytes(log.bytes());
    if (commit) kept.commit();
    return true;
  };
  EXPECT_TRUE(keep("dropped.kss", 1, false));
  EXPECT_THROW(
      {
        SourceTransaction kept(*f.archive, {ArchiveSource::Kind::Log, "A", "thrown.kss", 2000, 10, {}});
        throw ArchiveError("a failure on the way");
      },
      ArchiveError);
  EXPECT_TRUE(keep("kept.kss", 3, true));
  EXPECT_FALSE(keep("kept.kss", 3, true));  // the same log again: there already
  std::vector<std::int64_t> times;
  f.archive->queryTelemetry({}, [&](const ArchivedRecord& r) { times.push_back(r.timeMs); });
  EXPECT_EQ(times, (std::vector<std::int64_t>{static_cast<std::int64_t>(kTodayMs + 3000)}));
  EXPECT_EQ(f.integrity(), "ok");
}

// ALPHA hears a pass 3 s before BRAVO; CHARLIE (without station values)
// and DELTA (pointing lower) at the very times ALPHA does. Whatever the
// order the four logs are kept in, a record is one reception, its time and
// its azimuth, elevation and illumination together: the earliest, and of
// those at one time the one that gave the most, then the least values
// (DELTA's). A station's query gives that station's own.
TEST_P(BothEngines, OneRecordIsOneReceptionWhateverTheOrder) {
  const std::vector<std::pair<LogBuilder, std::string>> logs{{Pointed(-3000, 100, 10, 50), "ALPHA"},
                                                             {Pointed(0, 200, 20, 60), "BRAVO"},
                                                             {Pointed(-3000, std::nullopt, 0, 0), "CHARLIE"},
                                                             {Pointed(-3000, 100, 5, 50), "DELTA"}};
  std::vector<std::size_t> order{0, 1, 2, 3};
  std::map<std::string, std::string> first;  // query: what the first order gave
  do {
    SCOPED_TRACE(logs[order[0]].second + " " + logs[order[1]].second + " " + logs[order[2]].second + " " +
                 logs[order[3]].second);
    ArchiveFixture f(GetParam());
    for (const std::size_t n : order) ASSERT_TRUE(f.import(logs[n].first, logs[n].second).ok);
    std::map<std::string, std::string> got{{"all", QueryText(*f.archive)}, {"levels", LevelsText(*f.archive)}};
    for (const char* station : {"ALPHA", "BRAVO", "CHARLIE", "DELTA"})
      got[station] = QueryText(*f.archive, {{}, {}, std::string(station), {}});
    if (first.empty()) first = got;
    for (const auto& [query, text] : got) EXPECT_EQ(text, first[query]) << query;
    ExpectLevelsAreTheRecords(*f.archive);
    if (f.engine == Engine::Sqlite) {
      // The summary's counts, kept as each commit changed them (a record
      // heard earlier turns its first reception into a later one), are
      // what the tables hold.
      const ArchiveSummary summary = f.archive->summary();
      const std::uint64_t records = f.count("SELECT count(*) FROM telemetry");
      EXPECT_EQ(summary.telemetryRecords, records);
      EXPECT_EQ(summary.telemetryReceptions,
                records + f.count("SELECT count(*) FROM more_receptions r JOIN telemetry t ON t.id = r.frame_id"));
      EXPECT_EQ(summary.frames, records + f.count("SELECT count(*) FROM other_frames"));
    }
  } while (std::next_permutation(order.begin(), order.end()));

  // Record 1 of each query: its time after the pass's start, its station
  // bits, azimuth, elevation and illumination.
  const auto second = [&](const std::string& query) {
    const std::string& text = first[query];
    const std::string line = text.substr(text.find('\n') + 1, text.find('\n', text.find('\n') + 1) - text.find('\n') - 1);
    std::vector<std::string> fields;
    for (std::size_t at = 0; at != std::string::npos;) {
      const auto space = line.find(' ', at);
      fields.push_back(line.substr(at, space == std::string::npos ? space : space - at));
      at = space == std::string::npos ? space : space + 1;
    }
    return std::to_string(std::stoll(fields[0]) - static_cast<std::int64_t>(kTodayMs)) + " " + fields[2] + " " +
           fields[3 + channel::kAzimuth] + " " + fields[3 + channel::kElevation] + " " + fields[3 + channel::kIllumination];
  };
  EXPECT_EQ(second("all"), "-1000 7 101.00 5.00 50.00");
  EXPECT_EQ(second("ALPHA"), "-1000 7 101.00 10.00 50.00");
  EXPECT_EQ(second("BRAVO"), "2000 7 201.00 20.00 60.00");
  EXPECT_EQ(second("CHARLIE"), "-1000 0 0.00 0.00 0.00");
  EXPECT_EQ(second("DELTA"), "-1000 7 101.00 5.00 50.00");
  EXPECT_NE(first["all"].find(" ALPHA,BRAVO,CHARLIE,DELTA "), std::string::npos);
}

// Two frames of one time (two stations' records stamped alike) come in the
// order of their bytes, whichever log was kept first.
TEST_P(BothEngines, RecordsOfOneTimeAreInTheOrderOfTheirFrames) {
  const LogBuilder x = Heard({{kTodayMs, 9}, {kTodayMs + kSecond, 3}, {kTodayMs + 2 * kSecond, 4}});
  const LogBuilder y = Heard({{kTodayMs, 2}, {kTodayMs + kSecond, 8}, {kTodayMs + kSecond, 5}});
  std::string texts[2];
  for (int way = 0; way < 2; ++way) {
    ArchiveFixture f(GetParam());
    ASSERT_TRUE(f.import(way ? y : x, way ? "Y" : "X").ok);
    ASSERT_TRUE(f.import(way ? x : y, way ? "X" : "Y").ok);
    texts[way] = QueryText(*f.archive);
  }
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_EQ(std::count(texts[0].begin(), texts[0].end(), '\n'), 6);
}

// Archives of version 4 kept the station values of the station kept first
// with the time of the earliest reception: opened, they are put right.
TEST_P(BothEngines, AnOlderArchiveTakesItsRecordsStationValuesFromTheirEarliestReception) {
  ArchiveFixture f(GetParam());
  ASSERT_TRUE(f.import(Pointed(0, 200, 20, 60), "BRAVO").ok);
  ASSERT_TRUE(f.import(Pointed(-3000, 100, 10, 50), "ALPHA").ok);
  const std::string right = QueryText(*f.archive), levels = LevelsText(*f.archive);
  f.archive.reset();
  if (f.engine == Engine::Sqlite) {
    sqlite3* db = nullptr;
    sqlite3_open(f.path.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE telemetry SET c34 = c34 + 10000, c36 = 0; DROP TABLE frame_keys; "
                           "PRAGMA user_version = 4", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  } else {
    testing::RunSql(f.path, "UPDATE frames SET c34 = c34 + 10000, c36 = 0, station_given = 0; "
                            "DROP TABLE frame_claims; DROP INDEX frames_by_content; "
                            "UPDATE archive_about SET version = 4");
  }
  f.archive = OpenArchive(f.path, ArchiveUse::Read);
  EXPECT_EQ(QueryText(*f.archive), right);
  EXPECT_EQ(LevelsText(*f.archive), levels);
  // The upgraded archive finds its frames again: a third station's log adds
  // receptions, not records.
  f.archive = OpenArchive(f.path);
  const ImportOutcome third = f.import(Pointed(2000, 300, 30, 70), "CHARLIE");
  ASSERT_TRUE(third.ok) << third.error;
  EXPECT_EQ(third.counts.newRecords, 0u);
  EXPECT_GT(third.counts.keptRecords, 0u);
}

TEST_P(BothEngines, FramesOfOneContentStayMoreThanTenMinutesApart) {
  // Heard at 0 and 15 minutes, then at 9 by another station: nearer the
  // second, whose time stays (at 9 it would be within ten minutes of the
  // first); at 16 by a third, the second's reception too.
  ArchiveFixture f(GetParam());
  const auto t = static_cast<std::int64_t>(kTodayMs);
  ASSERT_TRUE(f.import(Heard({{kTodayMs, 1}, {kTodayMs + 15 * kMinute, 1}}), "A").ok);
  ASSERT_TRUE(f.import(Heard({{kTodayMs + 9 * kMinute, 1}}), "B").ok);
  ASSERT_TRUE(f.import(Heard({{kTodayMs + 16 * kMinute, 1}}), "C").ok);
  std::vector<std::pair<std::int64_t, std::string>> records;
  f.archive->queryTelemetry({}, [&](const ArchivedRecord& r) { records.emplace_back(r.timeMs - t, r.stations); });
  EXPECT_EQ(records, (std::vector<std::pair<std::int64_t, std::string>>{
                         {0, "A"}, {static_cast<std::int64_t>(15 * kMinute), "A,B,C"}}));
  EXPECT_EQ(f.count("SELECT count(*) FROM receptions"), 4u);
  EXPECT_EQ(f.count("SELECT min(time_ms) - " + std::to_string(t) + " FROM receptions WHERE station = 'B'"),
            9 * kMinute);
}

// A frame heard just after midnight, then ever earlier before it: the
// frame goes back into the day before and is found there, whether the
// receptions come in one log or from several stations' logs.
TEST_P(BothEngines, AFrameMovedBackAcrossMidnightIsFoundThere) {
  constexpr std::uint64_t kDay = 24 * kHour;
  const std::uint64_t midnight = kTodayMs / kDay * kDay + kDay;
  // The last one's ten minutes either side lie wholly in the day before.
  const std::uint64_t times[] = {midnight + 5 * kMinute, midnight - 2 * kMinute, midnight - 9 * kMinute,
                                 midnight - 15 * kMinute};
  for (const bool oneLog : {true, false}) {
    SCOPED_TRACE(oneLog ? "one log" : "four stations");
    ArchiveFixture f(GetParam());
    if (oneLog) {
      ASSERT_TRUE(f.import(Heard({{times[0], 1}, {times[1], 1}, {times[2], 1}, {times[3], 1}}), "A").ok);
    } else {
      const char* stations[] = {"A", "B", "C", "D"};
      for (int i = 0; i < 4; ++i) ASSERT_TRUE(f.import(Heard({{times[i], 1}}), stations[i]).ok);
    }
    std::vector<std::pair<std::int64_t, std::string>> records;
    f.archive->queryTelemetry({}, [&](const ArchivedRecord& r) { records.emplace_back(r.timeMs, r.stations); });
    EXPECT_EQ(records, (std::vector<std::pair<std::int64_t, std::string>>{
                           {static_cast<std::int64_t>(times[3]), oneLog ? "A" : "A,B,C,D"}}));
    EXPECT_EQ(f.count("SELECT count(*) FROM receptions"), 4u);
  }
}

// A frame kept before, heard again by a log that moves it back across
// midnight step by step, stays one record: each step finds it on the day it
// moved to. The same when the log's own keys are filed before its commit,
// as a log of millions of frames files them.
TEST_P(BothEngines, AFrameMovedBackStepByStepStaysOne) {
  constexpr std::uint64_t kDay = 24 * kHour;
  const std::uint64_t midnight = kTodayMs / kDay * kDay + kDay;
  const std::vector<std::size_t> filedPast =
      GetParam() == Engine::Sqlite ? std::vector<std::size_t>{1, 2, std::size_t{1} << 20} : std::vector<std::size_t>{0};
  for (const std::size_t past : filedPast) {
    SCOPED_TRACE(past);
    for (const bool oneLog : {true, false}) {
      SCOPED_TRACE(oneLog ? "one log" : "kept before");
      ArchiveFixture f(GetParam());
      if (past) dynamic_cast<sqlite_store::SqliteArchive&>(*f.archive).fileKeysPast(past);
      if (!oneLog) {
        ASSERT_TRUE(f.import(Heard({{midnight + 5 * kMinute, 1}}), "A").ok);
      }
      LogBuilder log = oneLog ? Heard({{midnight + 5 * kMinute, 1}}) : LogBuilder();
      for (const auto& [ms, uptime] : std::initializer_list<std::pair<std::uint64_t, unsigned>>{
               {midnight + kMinute, 2}, {midnight - 2 * kMinute, 1}, {midnight + 2 * kMinute, 2},
               {midnight - 9 * kMinute, 1}, {midnight, 2}, {midnight - 15 * kMinute, 1}})
        log.binaryTime(ms).frame(TelemetryFrame({.uptime = uptime}));
      ASSERT_TRUE(f.import(log, "B").ok);
      std::vector<std::pair<std::int64_t, double>> records;
      f.archive->queryTelemetry({}, [&](const ArchivedRecord& r) { records.emplace_back(r.timeMs, r.values[channel::kUptime]); });
      EXPECT_EQ(records, (std::vector<std::pair<std::int64_t, double>>{
                             {static_cast<std::int64_t>(midnight - 15 * kMinute), 1}, {static_cast<std::int64_t>(midnight), 2}}));
      EXPECT_EQ(f.count("SELECT count(*) FROM receptions"), 7u);
      EXPECT_EQ(f.integrity(), "ok");
    }
  }
}

TEST_P(BothEngines, QueriesInTimeOrderByRangeAndStation) {
  ArchiveFixture f(GetParam());
  LogBuilder a = Heard({{kTodayMs + 2 * kHour, 3}, {kTodayMs, 1}});
  a.binaryTime(kTodayMs + kHour).frame(Ax25Frame{.info = logkit::TelemetryInfo({.uptime = 2, .imuTemperature = 600})});
  ASSERT_TRUE(f.import(a, "A").ok);
  ASSERT_TRUE(f.import(Heard({{kTodayMs + kHour + kSecond, 9}}), "B").ok);
  const auto uptimes = [&](TelemetryQuery query) {
    std::vector<double> got;
    f.archive->queryTelemetry(query, [&](const ArchivedRecord& r) { got.push_back(r.values[channel::kUptime]); });
    return got;
  };
  EXPECT_EQ(uptimes({}), (std::vector<double>{1, 2, 9, 3}));
  const auto t = static_cast<std::int64_t>(kTodayMs);
  EXPECT_EQ(uptimes({t + static_cast<std::int64_t>(kHour), t + static_cast<std::int64_t>(2 * kHour), {}, {}}),
            (std::vector<double>{2, 9, 3}));  // both ends included
  EXPECT_EQ(uptimes({{}, {}, std::string("B"), {}}), (std::vector<double>{9}));
  // No value stays no value.
  f.archive->queryTelemetry({t + 1, t + static_cast<std::int64_t>(kHour), {}, {}}, [&](const ArchivedRecord& r) {
    EXPECT_TRUE(std::isnan(r.values[channel::kImuTemperature]));
  });
  const ArchiveSummary s = f.archive->summary();
  EXPECT_EQ(s.telemetryRecords, 4u);
  EXPECT_EQ(s.stations, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(s.firstMs, t);
  EXPECT_EQ(s.lastMs, t + static_cast<std::int64_t>(2 * kHour));
}

TEST(Archive, ValuesAreKeptAsTheCsvExportWritesThem) {
  // Hundredths rounded as the export's two decimals: exact halves away
  // from zero, the rest by their exact expansion, however large.
  std::mt19937_64 random(20261213);
  std::vector<double> values{0.125, -0.125, 0.145, 2.675, -2.675, 1.005, 0.0049999, -0.004, 4294967295.0,
                             123456789.125, 1e-300, -0.0};
  for (int i = 0; i < 200000; ++i) {
    const double scale = std::pow(10.0, static_cast<int>(random() % 12) - 3);
    values.push_back((static_cast<double>(random() % 2000001) - 1e6) / 1e3 * scale);
    values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 200001) - 100000) / 8);  // ties
  }
  for (const double v : values) {
    const std::int64_t h = *Hundredths(v);
    const std::int64_t whole = (h < 0 ? -h : h) / 100, cents = (h < 0 ? -h : h) % 100;
    const std::string text = (h < 0 ? "-" : "") + std::to_string(whole) + "." + (cents < 10 ? "0" : "") +
                             std::to_string(cents);
    ASSERT_EQ(text, FormatFixed(v, 2, '.')) << std::setprecision(17) << v;
  }
  EXPECT_EQ(Hundredths(std::nan("")), std::nullopt);
}

// An archive as the first version of the program wrote it: one telemetry
// frame heard by A and, two seconds later, by B, and a beacon.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE stations(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE sources(
  id INTEGER PRIMARY KEY,
  station_id INTEGER NOT NULL REFERENCES stations(id),
  kind TEXT NOT NULL CHECK(kind IN ('log', 'live')),
  name TEXT NOT NULL,
  content_hash INTEGER,
  size INTEGER,
  kept_ms INTEGER NOT NULL);
CREATE UNIQUE INDEX sources_by_content ON sources(station_id, content_hash, size) WHERE kind = 'log';
CREATE TABLE frames(
  id INTEGER PRIMARY KEY,
  kind INTEGER NOT NULL,
  bytes BLOB NOT NULL,
  hash INTEGER NOT NULL,
  first_ms INTEGER,
  last_ms INTEGER);
CREATE INDEX frames_by_hash ON frames(hash, first_ms);
CREATE TABLE receptions(
  source_id INTEGER NOT NULL REFERENCES sources(id),
  offset INTEGER NOT NULL,
  frame_id INTEGER NOT NULL REFERENCES frames(id),
  station_id INTEGER NOT NULL REFERENCES stations(id),
  time_ms INTEGER,
  azimuth REAL,
  elevation REAL,
  illumination REAL,
  PRIMARY KEY(source_id, offset)) WITHOUT ROWID;
CREATE INDEX receptions_by_frame ON receptions(frame_id, station_id, time_ms);
CREATE TABLE telemetry(
  frame_id INTEGER PRIMARY KEY REFERENCES frames(id),
  time_ms INTEGER,
  stations TEXT NOT NULL,
  c0 INTEGER, c1 INTEGER, c2 INTEGER, c3 INTEGER, c4 INTEGER, c5 INTEGER, c6 INTEGER, c7 INTEGER,
  c8 INTEGER, c9 INTEGER, c10 INTEGER, c11 INTEGER, c12 INTEGER, c13 INTEGER, c14 INTEGER,
  c15 INTEGER, c16 INTEGER, c17 INTEGER, c18 INTEGER, c19 INTEGER, c20 INTEGER, c21 INTEGER,
  c22 INTEGER, c23 INTEGER, c24 INTEGER, c25 INTEGER, c26 INTEGER, c27 INTEGER, c28 INTEGER,
  c29 INTEGER, c30 INTEGER, c31 INTEGER, c32 INTEGER, c33 INTEGER, c34 INTEGER, c35 INTEGER,
  c36 INTEGER);
CREATE INDEX telemetry_by_time ON telemetry(time_ms);
CREATE VIEW telemetry_values AS SELECT frame_id, time_ms, stations FROM telemetry;
INSERT INTO stations VALUES(1, 'A'), (2, 'B');
INSERT INTO sources VALUES(1, 1, 'log', '/logs/a.kss', 11, 500, 0), (2, 2, 'log', '/logs/b.kss', 12, 500, 0);
INSERT INTO frames VALUES(1, 4, ?1, 0, 1416219825263, 1416219827263), (2, 1, ?2, 0, 1416219830263, 1416219830263);
INSERT INTO receptions VALUES(1, 120, 1, 1, 1416219825263, 277.4, -11.8, 0.0),
                             (2, 130, 1, 2, 1416219827263, NULL, NULL, NULL),
                             (1, 240, 2, 1, 1416219830263, 277.9, -11.5, 0.0);
INSERT INTO telemetry(frame_id, time_ms, stations, c0, c31) VALUES(1, 1416219825263, 'A,B', 4100, 2052);
PRAGMA application_id = 1414091314;
PRAGMA user_version = 1;
)sql";

TEST(Archive, AnArchiveOfTheFirstVersionIsUpgradedInPlace) {
  testing::TempDir dir;
  const std::string path = dir / "archive.sqlite";
  const logkit::Bytes telemetry = TelemetryFrame({.uptime = 41}).bytes();
  const logkit::Bytes beacon = Ax25Frame{.info = logkit::BeaconInfo("Mission")}.bytes();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The statements one by one, the frames' bytes bound where they go.
    const char* sql = kVersion1;
    while (*sql) {
      sqlite3_stmt* stmt = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, &sql), SQLITE_OK) << sqlite3_errmsg(db);
      if (!stmt) break;
      sqlite3_bind_blob(stmt, 1, telemetry.data() + 1, static_cast<int>(telemetry.size() - 1), SQLITE_STATIC);
      sqlite3_bind_blob(stmt, 2, beacon.data() + 1, static_cast<int>(beacon.size() - 1), SQLITE_STATIC);
      ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(db);
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
  }
  auto archive = OpenSqliteArchive(path);
  EXPECT_EQ(Count(path, "PRAGMA user_version"), 9u);
  // Both timed frames filed under their content, the beacon as telemetry's
  // neighbour.
  EXPECT_EQ(Count(path, "SELECT count(*) FROM frame_keys k JOIN frames f ON f.id = k.frame_id "
                        "WHERE k.telemetry = (f.kind = 4) AND k.span = f.time_ms / 86400000"), 2u);
  EXPECT_EQ(IntegrityCheck(path), "ok");
  // Every frame byte for byte, every reception with its station and time.
  EXPECT_EQ(Count(path, "SELECT count(*) FROM frames"), 2u);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM frames WHERE id = 1 AND kind = 4 AND bytes = x'" +
                            Hex(std::span(telemetry).subspan(1)) + "'"), 1u);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM frames WHERE id = 2 AND kind = 1 AND bytes = x'" +
                            Hex(std::span(beacon).subspan(1)) + "'"), 1u);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM receptions"), 3u);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM receptions WHERE frame_id = 1 AND station = 'B' "
                        "AND time_ms = 1416219827263 AND offset = 130 AND azimuth IS NULL"), 1u);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM receptions WHERE frame_id = 1 AND station = 'A' "
                        "AND time_ms = 1416219825263 AND azimuth = 277.4 AND elevation = -11.8"), 1u);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM telemetry_values WHERE c31 = 20.52 AND stations = 'A,B'"), 1u);
  std::vector<ArchivedRecord> records;
  archive->queryTelemetry({}, [&](const ArchivedRecord& r) { records.push_back(r); });
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].timeMs, 1416219825263);
  EXPECT_EQ(records[0].stations, "A,B");
  EXPECT_EQ(records[0].values[channel::kImuTemperature], 20.52);
  EXPECT_TRUE(std::isnan(records[0].values[1]));
  // The levels are made from what was kept.
  std::vector<ArchiveSpan> spans;
  archive->queryLevels(kLevelWidthsMs[0], {}, [&](const ArchiveSpan& span) { spans.push_back(span); });
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].records, 1u);
  EXPECT_EQ(spans[0].max[channel::kImuTemperature], 20.52);
  // The same logs again add nothing; the upgraded archive goes on.
  const ArchiveSummary s = archive->summary();
  EXPECT_EQ(s.telemetryReceptions, 2u);
  EXPECT_EQ(s.frames, 2u);
  EXPECT_EQ(s.lastMs, 1416219830263);
}

// Records every ten seconds over three days, channel heap free at 1000 but
// for one spike up and one down: however far the chart is zoomed, what it
// draws of the stretch around them holds both.
class BandHidesNoSpike
    : public ::testing::TestWithParam<std::tuple<std::tuple<std::int64_t, std::int64_t, int>, Engine>> {
 protected:
  static constexpr std::int64_t kStart = static_cast<std::int64_t>(kTodayMs);
  static constexpr std::int64_t kUp = kStart + 36 * 3600'000 + 130'000, kDown = kUp + 10'000;
  static ArchiveFixture& fixture(Engine engine) {
    auto& made = fixtures_[engine == Engine::Sqlite ? 0 : 1];
    if (!made) {
      made = std::make_unique<ArchiveFixture>(engine);
      LogBuilder log;
      for (std::int64_t t = kStart; t < kStart + 3 * 86400'000; t += 10'000)
        log.binaryTime(static_cast<std::uint64_t>(t))
            .frame(TelemetryFrame({.uptime = static_cast<std::uint32_t>(t / 1000),
                                   .heapFree = t == kUp ? 60000u : t == kDown ? 5u : 1000u}));
      EXPECT_TRUE(made->import(log, "A").ok);
    }
    return *made;
  }
  static void TearDownTestSuite() {
    for (auto& f : fixtures_) f.reset();
  }
  static std::unique_ptr<ArchiveFixture> fixtures_[2];
};
std::unique_ptr<ArchiveFixture> BandHidesNoSpike::fixtures_[2];

TEST_P(BandHidesNoSpike, AtEveryZoom) {
  const auto [zoom, engine] = GetParam();
  const auto [from, to, pixels] = zoom;
  constexpr int kHeap = 4;
  const MissionDrawing drawing = DrawMission(*fixture(engine).archive, {kHeap}, kUp + from, kUp + to, pixels);
  double highest = -1, lowest = 1e9;
  std::size_t drawn = 0;
  if (drawing.spanWidthMs > 0) {
    for (const ArchiveSpan& span : drawing.spans)
      if (span.startMs <= kDown && span.startMs + span.widthMs > kUp) {
        highest = std::max(highest, span.max[kHeap]);
        lowest = std::min(lowest, span.min[kHeap]);
      }
    drawn = drawing.spans.size();
  } else {
    for (const ArchivedRecord& r : drawing.records)
      if (r.timeMs == kUp || r.timeMs == kDown) {
        highest = std::max(highest, r.values[kHeap]);
        lowest = std::min(lowest, r.values[kHeap]);
      }
    drawn = drawing.records.size();
  }
  EXPECT_EQ(highest, 60000);
  EXPECT_EQ(lowest, 5);
  // Never more than the pixels can use: a few things a pixel.
  EXPECT_LE(drawn, 4u * static_cast<std::size_t>(pixels) + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Archive, BandHidesNoSpike,
    ::testing::Combine(::testing::Values(std::tuple(-40 * 3600'000LL, 40 * 3600'000LL, 1000),  // the whole mission
                      std::tuple(-40 * 3600'000LL, 40 * 3600'000LL, 120),   // on a narrow chart
                      std::tuple(-12 * 3600'000LL, 12 * 3600'000LL, 800),   // a day
                      std::tuple(-1000LL, 2 * 86400'000LL, 500),            // starting within a span
                      std::tuple(-2 * 86400'000LL, 20'000LL, 640),          // ending just after them
                      std::tuple(-30 * 60'000LL, 30 * 60'000LL, 900),       // an hour: the records
                      std::tuple(-5000LL, 15'000LL, 300)),                   // the two alone
                       ::testing::Values(Engine::Sqlite, Engine::Postgres)));

// One channel against another over the three days (25,920 records): all
// pairs where they are few enough, else every n-th, n the least that keeps
// them within the most asked for, and the spikes' records among them
// where the range is small enough to read whole.
TEST_P(BandHidesNoSpike, PairsAreTheRecordsOrEveryNth) {
  const auto [zoom, engine] = GetParam();
  const auto [from, to, pixels] = zoom;
  constexpr int kHeap = 4;
  Archive& archive = *fixture(engine).archive;
  const std::uint64_t most = static_cast<std::uint64_t>(pixels) * 3;
  const MissionDrawing pairs = ReadPairs(archive, 0, kHeap, kUp + from, kUp + to, most);
  std::vector<ArchivedRecord> all;
  TelemetryQuery query;
  query.fromMs = kUp + from;
  query.toMs = kUp + to;
  archive.queryTelemetry(query, [&](const ArchivedRecord& r) { all.push_back(r); });
  EXPECT_LE(pairs.records.size(), most);
  EXPECT_GE(pairs.inRange, all.size());
  ASSERT_GE(pairs.every, 1u);
  ASSERT_EQ(pairs.records.size(), (all.size() + pairs.every - 1) / pairs.every);
  for (std::size_t i = 0; i < pairs.records.size(); ++i) {
    const ArchivedRecord& want = all[i * pairs.every];
    EXPECT_EQ(pairs.records[i].timeMs, want.timeMs);
    EXPECT_EQ(pairs.records[i].values[0], want.values[0]);
    EXPECT_EQ(pairs.records[i].values[kHeap], want.values[kHeap]);
    EXPECT_TRUE(std::isnan(pairs.records[i].values[9]));  // not asked for
  }
  if (pairs.every == 1) {
    EXPECT_EQ(pairs.inRange, all.size());
    EXPECT_TRUE(std::any_of(pairs.records.begin(), pairs.records.end(),
                            [](const ArchivedRecord& r) { return r.values[kHeap] == 60000; }));
  }
}

TEST_P(BothEngines, ARecordHeardEarlierMovesToItsSpan) {
  // Heard at 00:02 by A, then at 23:58 the day before by B: the record's
  // spike leaves the span it was counted in for the earlier one.
  ArchiveFixture f(GetParam());
  const auto day = static_cast<std::int64_t>(kTodayMs) / 86400'000 * 86400'000 + 86400'000;
  const auto heard = [&](std::int64_t t, unsigned heap) {
    LogBuilder log;
    log.binaryTime(static_cast<std::uint64_t>(day + 120'000)).frame(TelemetryFrame({.uptime = 1, .heapFree = 40}));
    log.binaryTime(static_cast<std::uint64_t>(t)).frame(TelemetryFrame({.uptime = 2, .heapFree = heap}));
    return log;
  };
  ASSERT_TRUE(f.import(heard(day + 130'000, 9000), "A").ok);
  LogBuilder early;
  early.binaryTime(static_cast<std::uint64_t>(day - 120'000)).frame(TelemetryFrame({.uptime = 2, .heapFree = 9000}));
  const ImportOutcome outcome = f.import(early, "B");
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.counts.keptRecords, 1u);
  std::map<std::int64_t, std::pair<double, std::uint64_t>> spans;  // start: highest heap, records
  f.archive->queryLevels(kLevelWidthsMs[0], {}, [&](const ArchiveSpan& s) { spans[s.startMs] = {s.max[4], s.records}; });
  EXPECT_EQ(spans, (std::map<std::int64_t, std::pair<double, std::uint64_t>>{
                       {day - kLevelWidthsMs[0], {9000, 1}}, {day, {40, 1}}}));
  const std::string moved = "(SELECT frame_id FROM receptions WHERE station = 'B')";
  EXPECT_EQ(f.count("SELECT count(*) FROM receptions WHERE frame_id = " + moved), 2u);
  EXPECT_EQ(f.count("SELECT time_ms - " + std::to_string(day) + " FROM receptions WHERE station = 'A' AND frame_id = " +
                    moved),
            130'000u);
  EXPECT_EQ(f.integrity(), "ok");
}

// Element sets are kept once each, whatever order they come in, and an
// archive of the version before them gains their table with all it held.
TEST_P(BothEngines, ElementSetsAreKeptOnceAndAVersionTwoArchiveGainsThem) {
  ArchiveFixture f(GetParam());
  ASSERT_TRUE(f.import(Heard({{kTodayMs, 1}}), "A").ok);
  const ArchivedElementSet older{25544, 1000, "ISS", "1 older", "2 older"};
  const ArchivedElementSet newer{25544, 2000, "", "1 newer", "2 newer"};
  const ArchivedElementSet other{7530, 1500, "OSCAR 7", "1 other", "2 other"};
  EXPECT_EQ(f.archive->keepElementSets({newer, other}), 2u);
  EXPECT_EQ(f.archive->keepElementSets({older, newer}), 1u);
  EXPECT_EQ(f.archive->elementSets(), (std::vector<ArchivedElementSet>{other, older, newer}));
  if (GetParam() == Engine::Postgres) return;  // its first version has them

  // Version 2 had no element sets.
  f.archive.reset();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(f.path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE element_sets; DROP TABLE about; DROP INDEX sources_by_origin; "
                           "ALTER TABLE sources DROP COLUMN origin; DROP TABLE frame_keys; PRAGMA user_version = 2",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  f.archive = OpenSqliteArchive(f.path);
  EXPECT_EQ(f.count("PRAGMA user_version"), 9u);
  // The summary's counts, counted once as the archive is brought up to date.
  EXPECT_EQ(f.archive->summary().telemetryRecords, f.count("SELECT count(*) FROM telemetry"));
  EXPECT_GT(f.archive->summary().telemetryRecords, 0u);
  EXPECT_EQ(f.count("SELECT count(*) FROM about WHERE length(identity) = 32"), 1u);
  EXPECT_TRUE(f.archive->elementSets().empty());
  EXPECT_EQ(f.archive->keepElementSets({older}), 1u);
  EXPECT_EQ(f.count("SELECT count(*) FROM telemetry"), 1u);
  EXPECT_EQ(f.integrity(), "ok");
}

// Files that are no archive of ours, or of a newer program, are refused
// and left byte for byte as they were.
TEST(Archive, RefusedFilesAreLeftAsTheyWere) {
  testing::TempDir dir;
  const std::string text = dir / "notes.txt";
  testing::WriteFile(text, "not a database at all, but long enough to look like a header of one......");
  const std::string other = dir / "other.sqlite";
  {
    sqlite3* db = nullptr;
    sqlite3_open(other.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const std::string newer = dir / "newer.sqlite";
  OpenSqliteArchive(newer).reset();
  {
    sqlite3* db = nullptr;
    sqlite3_open(newer.c_str(), &db);
    sqlite3_exec(db, "PRAGMA user_version = 99; PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const struct {
    std::string path, message;
  } cases[] = {
      {text, text + ": is not a tirvane-decoder archive (not an SQLite database)"},
      {other, other + ": is not a tirvane-decoder archive (an SQLite database of something else)"},
      {newer, newer + ": was written by a newer tirvane-decoder (archive version 99; this one knows up to 9)"},
  };
  for (const auto& c : cases) {
    const std::string before = testing::ReadFile(c.path);
    try {
      OpenSqliteArchive(c.path);
      ADD_FAILURE() << c.path << " was opened";
    } catch (const ArchiveError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
    EXPECT_EQ(testing::ReadFile(c.path), before) << c.path;
  }
}

// PostgreSQL databases that are no archive of ours, or of a newer program,
// are refused and left as they were; an address with a password, a wrong
// password and a server that is not there are named as such.
TEST(Archive, RefusedDatabasesAreLeftAsTheyWere) {
  const std::string other = testing::FreshDatabase();
  testing::RunSql(other, "CREATE TABLE t(x integer); INSERT INTO t VALUES (1)");
  const std::string newer = testing::FreshDatabase();
  OpenArchive(newer).reset();
  testing::RunSql(newer, "UPDATE archive_about SET version = 99");
  const auto refused = [](const std::string& uri) {
    try {
      OpenArchive(uri);
      return std::string("opened");
    } catch (const ArchiveError& error) {
      return std::string(error.what());
    }
  };
  EXPECT_EQ(refused(other), other + ": is not a tirvane-decoder archive (a PostgreSQL database of something else)");
  EXPECT_EQ(testing::RunSql(other, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "1");
  EXPECT_EQ(refused(newer),
            newer + ": was written by a newer tirvane-decoder (archive version 99; this one knows up to 8)");
  const std::string withPassword = "postgresql://tirvane:secret@127.0.0.1:5432/mission";
  EXPECT_EQ(refused(withPassword), "the archive's address holds a password: give it in ~/.pgpass or PGPASSWORD instead");
  EXPECT_EQ(refused("postgresql://tirvane@127.0.0.1:5432/mission?password=secret"),
            "the archive's address holds a password: give it in ~/.pgpass or PGPASSWORD instead");
  // A port where no server listens.
  const int closed = testing::FreePort();
  const std::string nowhere = "postgresql://tirvane@127.0.0.1:" + std::to_string(closed) + "/mission";
  EXPECT_EQ(refused(nowhere), nowhere + ": connection to server at \"127.0.0.1\", port " + std::to_string(closed) +
                                  " failed: Connection refused");
  const std::string password = std::getenv("PGPASSWORD");
  ::setenv("PGPASSWORD", "wrong", 1);
  EXPECT_EQ(refused(newer), newer + ": connection to server at \"127.0.0.1\", port " +
                                newer.substr(newer.rfind(':') + 1, newer.rfind('/') - newer.rfind(':') - 1) +
                                " failed: FATAL:  password authentication failed for user \"tirvane\"");
  ::setenv("PGPASSWORD", password.c_str(), 1);
}

TEST_P(BothEngines, ALogThatCannotBeReadKeepsNothing) {
  ArchiveFixture f(GetParam());
  const ImportOutcome missing = ImportLog(*f.archive, f.dir / "missing.kss", "A");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, f.dir / "missing.kss" + ": No such file or directory");
  std::filesystem::create_directory(f.dir / "folder.kss");
  EXPECT_FALSE(ImportLog(*f.archive, f.dir / "folder.kss", "A").ok);
  EXPECT_EQ(f.count("SELECT count(*) FROM sources"), 0u);
  EXPECT_EQ(f.count("SELECT count(*) FROM frames"), 0u);
}

// An archive damaged on disk (bits flipped in the middle, a page zeroed)
// is said to be damaged before anything is written to it, and left as it
// was.
TEST(Archive, ADamagedArchiveIsSaidSoAndLeftAsItWas) {
  for (const bool zeroed : {false, true}) {
    SCOPED_TRACE(zeroed ? "a page zeroed" : "bits flipped");
    ArchiveFixture f;
    LogBuilder log;
    for (unsigned i = 0; i < 3000; ++i) log.binaryTime(kTodayMs + i * kSecond).frame(TelemetryFrame({.uptime = i}));
    ASSERT_TRUE(f.import(log, "A").ok);
    f.archive.reset();
    std::string bytes = testing::ReadFile(f.path);
    ASSERT_GT(bytes.size(), 200'000u);
    const std::size_t page = 16384, at = bytes.size() / 2 / page * page;
    for (std::size_t i = at; i < at + page; ++i)
      bytes[i] = zeroed ? '\0' : static_cast<char>(bytes[i] ^ (i % 7 == 0 ? 0x5A : 0));
    testing::WriteFile(f.path, bytes);
    try {
      OpenArchive(f.path);
      ADD_FAILURE() << "a damaged archive was opened to keep";
    } catch (const ArchiveError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(f.path + ": is damaged (")) << error.what();
      EXPECT_TRUE(std::string(error.what()).ends_with("); nothing was written to it")) << error.what();
    }
    EXPECT_EQ(testing::ReadFile(f.path), bytes);
  }
}

// An index that lost a row of its table (a damage every page of which
// still reads well, so that the quick check passes) is found too, before
// anything is written; the archive is left as it was.
TEST(Archive, AnIndexThatDisagreesWithItsTableIsDamage) {
  ArchiveFixture f;
  ASSERT_TRUE(f.import(Heard({{kTodayMs, 1}, {kTodayMs + kSecond, 2}, {kTodayMs + 2 * kSecond, 3}}), "A").ok);
  f.archive.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(f.path.c_str(), &db), SQLITE_OK);
  const std::int64_t first = static_cast<std::int64_t>(Count(f.path, "SELECT min(id) FROM telemetry"));
  // The index made without the first row, then declared whole again.
  const std::string sql = "DROP INDEX telemetry_by_time;"
                          "CREATE INDEX telemetry_by_time ON telemetry(time_ms) WHERE id <> " + std::to_string(first) +
                          ";PRAGMA writable_schema = ON;"
                          "UPDATE sqlite_schema SET sql = 'CREATE INDEX telemetry_by_time ON telemetry(time_ms)' "
                          "WHERE name = 'telemetry_by_time';PRAGMA writable_schema = OFF;";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  {
    sqlite3* check = nullptr;
    sqlite3_open(f.path.c_str(), &check);
    sqlite3_stmt* quick = nullptr;
    sqlite3_prepare_v2(check, "PRAGMA quick_check", -1, &quick, nullptr);
    ASSERT_EQ(sqlite3_step(quick), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(quick, 0)), "ok");  // what it does not see
    sqlite3_finalize(quick);
    sqlite3_close(check);
  }
  const std::string bytes = testing::ReadFile(f.path);
  try {
    OpenArchive(f.path);
    ADD_FAILURE() << "an archive whose index lost a row was opened to keep";
  } catch (const ArchiveError& error) {
    EXPECT_EQ(std::string(error.what()), f.path + ": is damaged (index telemetry_by_time holds 2 rows of telemetry's 3); "
                                                  "nothing was written to it");
  }
  EXPECT_EQ(testing::ReadFile(f.path), bytes);
}

TEST(Archive, AFullDiskKeepsNothingOfTheLogAndLeavesAWholeArchive) {
  ArchiveFixture f;
  ASSERT_TRUE(f.import(Heard({{kTodayMs, 1}}), "A").ok);
  LogBuilder big;
  for (unsigned i = 0; i < 20000; ++i) big.binaryTime(kTodayMs + kHour + i * kSecond).frame(TelemetryFrame({.uptime = i}));
  const std::string file = f.dir / "big.kss";
  testing::WriteFile(file, std::string_view(reinterpret_cast<const char*>(big.bytes().data()), big.bytes().size()));
  ImportOutcome outcome;
  {
    testing::FileSizeLimit full(std::filesystem::file_size(f.path) + 64 * 1024);
    outcome = ImportLog(*f.archive, file, "A");
  }
  EXPECT_FALSE(outcome.ok);
  // SQLite's words, and the system's where it gives them ("disk I/O error
  // (File too large)").
  EXPECT_TRUE(outcome.error.starts_with(f.path + ": disk I/O error") ||
              outcome.error.starts_with(f.path + ": database or disk is full"))
      << outcome.error;
  f.archive.reset();
  EXPECT_EQ(IntegrityCheck(f.path), "ok");
  EXPECT_EQ(f.count("SELECT count(*) FROM telemetry"), 1u);
  // With room again, the same import completes it.
  f.archive = OpenSqliteArchive(f.path);
  outcome = ImportLog(*f.archive, file, "A");
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.counts.newRecords, 20000u);
}

// What `work` says when run by a user who is not the archive's owner (a
// child that gives up being root, where the tests run as root); an
// ArchiveError's words where it throws one.
std::string AsAnotherUser(const std::function<std::string()>& work) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::string message;
    try {
      message = work();
    } catch (const ArchiveError& error) {
      message = error.what();
    }
    [[maybe_unused]] const auto n = ::write(pipe[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? message : "the child failed";
}

TEST(Archive, ALockedArchiveIsWaitedForAndAReadOnlyOneKeepsNothing) {
  ArchiveFixture f;
  ASSERT_TRUE(f.import(Heard({{kTodayMs, 1}}), "A").ok);
  f.archive.reset();
  const std::string file = f.dir / "next.kss";
  const LogBuilder next = Heard({{kTodayMs + kHour, 2}});
  testing::WriteFile(file, std::string_view(reinterpret_cast<const char*>(next.bytes().data()), next.bytes().size()));

  // Locked: another program holds the write lock far longer than one wait
  // for it (100 ms) and the tries of a deadlock (a few seconds). An import
  // says so once and waits while the archive is only busy, then keeps the
  // log; nothing of it is there meanwhile.
  sqlite3* other = nullptr;
  sqlite3_open(f.path.c_str(), &other);
  sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(Count(f.path, "SELECT count(*) FROM telemetry"), 1u);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  });
  {
    const auto archive = OpenSqliteArchive(f.path, 100);
    std::vector<std::string> said;
    const ImportOutcome outcome =
        ImportLog(*archive, file, "A", {}, [&](const std::string& why) { said.push_back(why); });
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(said, std::vector<std::string>{f.path + ": database is locked"});
  }
  holder.join();
  sqlite3_close(other);
  EXPECT_EQ(Count(f.path, "SELECT count(*) FROM telemetry"), 2u);
  const std::string kept = testing::ReadFile(f.path);

  // Read-only: a user who may read the archive but not write it (a child
  // that gives up being root, where the tests run as root), a later log.
  const LogBuilder later = Heard({{kTodayMs + 2 * kHour, 3}});
  testing::WriteFile(file, std::string_view(reinterpret_cast<const char*>(later.bytes().data()), later.bytes().size()));
  ::chmod(f.dir.path().c_str(), 0755);
  ::chmod(f.path.c_str(), 0644);
  const std::string message = AsAnotherUser([&] {
    const auto archive = OpenSqliteArchive(f.path, 100);
    const ImportOutcome outcome = ImportLog(*archive, file, "A");
    return outcome.ok ? std::string("kept") : outcome.error;
  });
  EXPECT_TRUE(message == f.path + ": attempt to write a readonly database" ||
              message == f.path + ": unable to open database file")
      << message;

  EXPECT_EQ(testing::ReadFile(f.path), kept);
  EXPECT_EQ(IntegrityCheck(f.path), "ok");
  EXPECT_EQ(Count(f.path, "SELECT count(*) FROM telemetry"), 2u);
}

// Reading never makes an archive: a mistyped name is said as such and
// nothing is made there; an archive in a folder the reader may not write
// is read all the same; and an archive's name is a file's, whatever SQLite
// would make of it.
TEST(Archive, ReadingMakesNoArchive) {
  testing::TempDir dir;
  const std::string typo = dir / "missing/archvie.sqlite";
  try {
    OpenArchive(typo, ArchiveUse::Read);
    ADD_FAILURE() << "a reader made an archive";
  } catch (const ArchiveError& error) {
    EXPECT_EQ(std::string(error.what()), "no archive at " + typo);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

  ArchiveFixture f;
  ASSERT_TRUE(f.import(Heard({{kTodayMs, 1}, {kTodayMs + kSecond, 2}}), "A").ok);
  f.archive.reset();
  ::chmod(f.dir.path().c_str(), 0755);
  ::chmod(f.path.c_str(), 0644);
  const std::string before = testing::ReadFile(f.path);
  EXPECT_EQ(AsAnotherUser([&] {
              const auto archive = OpenArchive(f.path, ArchiveUse::Read);
              return std::to_string(archive->summary().telemetryRecords) + " " + QueryText(*archive).substr(0, 13);
            }),
            "2 " + std::to_string(kTodayMs));
  EXPECT_EQ(testing::ReadFile(f.path), before);

  // Names SQLite would take for a URI or for memory are files here; a new
  // one is never made under a name that looks like an address (a mistyped
  // postgresql:// would make a file named after it, password and all), but
  // such a file that is there is read as the file.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const std::string name : {"file:x.sqlite", "file:y.sqlite?mode=memory", "POSTGRESQ://u:PW@h/db",
                                 "postgresql:/u@h/db", "u:PW@h"}) {
    SCOPED_TRACE(name);
    try {
      OpenArchive(name);
      ADD_FAILURE() << "made an archive";
    } catch (const ArchiveError& error) {
      EXPECT_EQ(std::string(error.what()),
                "the archive's name looks like a database address but is not one (postgresql://USER@HOST[:PORT]/DB); "
                "a new archive file's name has no \"scheme:\", \"@\" or \"//\"");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / name));
  }
  std::filesystem::copy_file(f.path, dir / "file:x.sqlite");
  EXPECT_EQ(OpenArchive("file:x.sqlite", ArchiveUse::Read)->summary().telemetryRecords, 2u);
  for (const std::string name : {":memory:", "z.sqlite?nolock=1"}) {
    SCOPED_TRACE(name);
    try {
      OpenArchive(name, ArchiveUse::Read);
      ADD_FAILURE() << "read from no file";
    } catch (const ArchiveError& error) {
      EXPECT_EQ(std::string(error.what()), "no archive at " + name);
    }
    {
      const auto archive = OpenArchive(name);
      ArchiveFixture g;
      const std::string log = g.dir / "pass.kss";
      const LogBuilder pass = Heard({{kTodayMs, 7}});
      testing::WriteFile(log, std::string_view(reinterpret_cast<const char*>(pass.bytes().data()), pass.bytes().size()));
      EXPECT_TRUE(ImportLog(*archive, log, "A").ok);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / name));
    EXPECT_EQ(OpenArchive(name, ArchiveUse::Read)->summary().telemetryRecords, 1u);
  }
  std::filesystem::current_path(cwd);
}

// A live session whose archive is held by another program, or whose
// database connection was cut, keeps on: what arrived waits and is kept
// by a later flush, all in the session's one source. A session that heard
// nothing leaves no source.
TEST_P(BothEngines, ALiveSessionOutlastsABusyOrLostArchive) {
  ArchiveFixture f(GetParam());
  f.archive.reset();
  const auto archive = OpenArchive(f.path, ArchiveUse::Keep, 200);
  LiveKeeper keeper(*archive, "A", "127.0.0.1:8001");
  DecoderSession session;
  session.setFrameSink(&keeper);
  session.beginRun(true);
  const auto hear = [&](unsigned first) {
    LogBuilder log;
    for (unsigned i = first; i < first + 10; ++i)
      log.binaryTime(kTodayMs + i * kSecond).frame(TelemetryFrame({.uptime = i}));
    session.decodeLogBytes(log.bytes());
  };
  EXPECT_TRUE(keeper.flush());
  EXPECT_TRUE(archive->keptSources().empty());
  hear(0);
  EXPECT_TRUE(keeper.flush());
  EXPECT_EQ(archive->summary().telemetryRecords, 10u);

  hear(10);
  if (GetParam() == Engine::Sqlite) {
    sqlite3* other = nullptr;
    sqlite3_open(f.path.c_str(), &other);
    sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    EXPECT_FALSE(keeper.flush());
    EXPECT_EQ(keeper.error(), f.path + ": database is locked");
    EXPECT_EQ(keeper.waiting(), 10u);
    hear(20);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  } else {
    // The server ends the program's connection (as a restart does).
    testing::RunSql(f.path, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                            "WHERE datname = current_database() AND application_name = 'tirvane-decoder'");
    hear(20);
  }
  EXPECT_TRUE(keeper.flush()) << keeper.error();
  EXPECT_EQ(keeper.waiting(), 0u);
  EXPECT_EQ(archive->summary().telemetryRecords, 30u);
  EXPECT_EQ(archive->keptSources().size(), 1u);
  EXPECT_EQ(f.integrity(), "ok");
}

TEST_P(BothEngines, TwoImportsAtOnceBothSucceed) {
  testing::TempDir dir;
  const std::string path = GetParam() == Engine::Sqlite ? dir / "archive.sqlite" : testing::FreshDatabase();
  OpenArchive(path).reset();
  std::vector<pid_t> children;
  for (int n = 0; n < 2; ++n) {
    LogBuilder log;
    for (unsigned i = 0; i < 8000; ++i)
      log.binaryTime(kTodayMs + n * kHour + i * kSecond).frame(TelemetryFrame({.uptime = i}));
    const std::string file = dir / ("pass" + std::to_string(n) + ".kss");
    testing::WriteFile(file, std::string_view(reinterpret_cast<const char*>(log.bytes().data()), log.bytes().size()));
    const pid_t child = ::fork();
    if (child == 0) {
      // Each its own program, as two users' imports are.
      const auto archive = OpenArchive(path);
      ::_exit(ImportLog(*archive, file, "station " + std::to_string(n)).ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(CountIn(path, "SELECT count(*) FROM telemetry"), 16000u);
  if (GetParam() == Engine::Sqlite) {
    EXPECT_EQ(IntegrityCheck(path), "ok");
  }
}

// Six stations keep copies of one pass, each four minutes after the one
// before, all at once: frames of one content meet within ten minutes of
// each other from every side, and another program may move a frame to
// where this one would. Every import succeeds and every reception is kept.
TEST_P(BothEngines, SixTimeShiftedCopiesKeptAtOnce) {
  testing::TempDir dir;
  const std::string path = GetParam() == Engine::Sqlite ? dir / "archive.sqlite" : testing::FreshDatabase();
  OpenArchive(path).reset();
  constexpr unsigned kStations = 6, kFrames = 300;
  std::vector<pid_t> children;
  for (unsigned n = 0; n < kStations; ++n) {
    LogBuilder log;
    for (unsigned i = 0; i < kFrames; ++i)
      log.binaryTime(kTodayMs + n * 4 * kMinute + i * 2 * kSecond).frame(TelemetryFrame({.uptime = i}));
    const std::string file = dir / ("copy" + std::to_string(n) + ".kss");
    testing::WriteFile(file, std::string_view(reinterpret_cast<const char*>(log.bytes().data()), log.bytes().size()));
    const pid_t child = ::fork();
    if (child == 0) {
      const auto archive = OpenArchive(path);
      const ImportOutcome outcome = ImportLog(*archive, file, "S" + std::to_string(n));
      if (!outcome.ok) std::fprintf(stderr, "S%u: %s\n", n, outcome.error.c_str());
      ::_exit(outcome.ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(CountIn(path, "SELECT count(*) FROM receptions"), kStations * kFrames);
  // Frames of one content stay more than ten minutes apart.
  const std::string same = GetParam() == Engine::Sqlite ? "u.head_id = t.head_id AND u.body = t.body" : "u.bytes = t.bytes";
  EXPECT_EQ(CountIn(path, "SELECT count(*) FROM telemetry t JOIN telemetry u ON " + same +
                              " AND u.id > t.id AND abs(u.time_ms - t.time_ms) <= 600000"),
            0u);
  ExpectLevelsAreTheRecords(*OpenArchive(path, ArchiveUse::Read));
}

// Keeps a live session's frames, flushing every few, as the recorder does
// every second.
class FlushingSink final : public FrameSink {
 public:
  explicit FlushingSink(Archive& archive) : archive_(archive), sink_(archive, true) {}
  void frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t end,
                  const TelemetryRecord* record) override {
    sink_.frameHeard(kind, bytes, state, end, record);
    if (++heard_ % 40 == 0) archive_.flush();
  }

 private:
  Archive& archive_;
  ArchiveFrameSink sink_;
  unsigned heard_ = 0;
};

// Four stations hear the same frames, each a little earlier or later than
// the others, and keep them at once: two as live sessions that commit every
// few frames, two as whole logs. Each frame is kept once, with its four
// receptions, at its earliest time, heard by all four.
TEST_P(BothEngines, SeveralStationsKeepingTheSameFramesAtOnce) {
  testing::TempDir dir;
  const std::string path = GetParam() == Engine::Sqlite ? dir / "archive.sqlite" : testing::FreshDatabase();
  OpenArchive(path).reset();
  constexpr unsigned kFrames = 2500, kStations = 4;
  std::vector<std::int64_t> earliest(kFrames, std::numeric_limits<std::int64_t>::max());
  std::vector<double> azimuths(kFrames);  // of the earliest reception
  std::vector<pid_t> children;
  for (unsigned n = 0; n < kStations; ++n) {
    LogBuilder log;
    std::mt19937 random(n);
    for (unsigned i = 0; i < kFrames; ++i) {
      // Each station's times its own (no two alike), its azimuths too.
      const std::int64_t t = static_cast<std::int64_t>(kTodayMs + i * 2 * kSecond + random() % 375 * 4 + n);
      const double azimuth = n * 90 + i % 80;
      if (t < earliest[i]) earliest[i] = t, azimuths[i] = azimuth;
      log.timestamp(*UtcTimeText(static_cast<std::uint64_t>(t)) + ";" + FormatFixed(azimuth, 1, '.') + ";45.0;100.0")
          .frame(TelemetryFrame({.uptime = i}));
    }
    const std::string station(1, static_cast<char>('A' + n));
    const std::string file = dir / (station + ".kss");
    testing::WriteFile(file, std::string_view(reinterpret_cast<const char*>(log.bytes().data()), log.bytes().size()));
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        const auto archive = OpenArchive(path);
        if (n >= 2) {
          const ImportOutcome outcome = ImportLog(*archive, file, station);
          if (!outcome.ok) std::fprintf(stderr, "%s: %s\n", station.c_str(), outcome.error.c_str());
          ::_exit(outcome.ok ? 0 : 1);
        }
        archive->beginSource({ArchiveSource::Kind::Stream, station, "127.0.0.1:8001", 0, 0, {}});
        FlushingSink sink(*archive);
        DecoderSession session;
        session.setFrameSink(&sink);
        session.beginRun(true);
        session.decodeLogBytes(log.bytes());
        archive->commitSource();
        ::_exit(0);
      } catch (const ArchiveError& error) {
        std::fprintf(stderr, "%s: %s\n", station.c_str(), error.what());
        ::_exit(1);
      }
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(CountIn(path, "SELECT count(*) FROM telemetry"), kFrames);
  EXPECT_EQ(CountIn(path, "SELECT count(*) FROM receptions"), kStations * kFrames);
  EXPECT_EQ(CountIn(path, "SELECT count(*) FROM telemetry_values WHERE stations = 'A,B,C,D'"), kFrames);
  const auto archive = OpenArchive(path);
  std::vector<std::int64_t> times;
  std::vector<double> pointed;
  archive->queryTelemetry({}, [&](const ArchivedRecord& r) {
    times.push_back(r.timeMs);
    pointed.push_back(r.values[channel::kAzimuth]);
  });
  EXPECT_EQ(times, earliest);
  EXPECT_EQ(pointed, azimuths);  // the earliest reception's, with its time
  ExpectLevelsAreTheRecords(*archive);
}

TEST_P(BothEngines, KilledDuringAnImportLeavesOnlyWholeLogs) {
  testing::TempDir dir;
  const std::string path = GetParam() == Engine::Sqlite ? dir / "archive.sqlite" : testing::FreshDatabase();
  std::vector<std::string> files;
  for (int n = 0; n < 6; ++n) {
    LogBuilder log;
    for (unsigned i = 0; i < 15000; ++i)
      log.binaryTime(kTodayMs + n * kHour + i * kSecond).frame(TelemetryFrame({.uptime = i}));
    files.push_back(dir / ("pass" + std::to_string(n) + ".kss"));
    testing::WriteFile(files.back(), std::string_view(reinterpret_cast<const char*>(log.bytes().data()), log.bytes().size()));
  }
  OpenArchive(path).reset();
  const pid_t child = ::fork();
  if (child == 0) {
    const auto archive = OpenArchive(path);
    for (const auto& file : files) ImportLog(*archive, file, "A");
    ::_exit(0);
  }
  // Killed once it has kept a log or two and is in the middle of another.
  for (int i = 0; i < 2000 && CountIn(path, "SELECT count(*) FROM sources") < 2; ++i) ::usleep(5000);
  ::usleep(20000);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  if (GetParam() == Engine::Sqlite) {
    EXPECT_EQ(IntegrityCheck(path), "ok");
  }
  const std::uint64_t logs = CountIn(path, "SELECT count(*) FROM sources");
  EXPECT_GE(logs, 1u);
  EXPECT_EQ(CountIn(path, "SELECT count(*) FROM telemetry"), logs * 15000);
  // The same import again completes it.
  const auto archive = OpenArchive(path);
  for (const auto& file : files) ASSERT_TRUE(ImportLog(*archive, file, "A").ok);
  EXPECT_EQ(CountIn(path, "SELECT count(*) FROM telemetry"), 6u * 15000);
}

}  // namespace
}  // namespace tirvane
