// The archive in a PostgreSQL database, for a team whose stations write at
// once: the same rules and answers as the SQLite archive.
//
// Schema 6 (the SQLite archive's numbering; 4 was the first that
// PostgreSQL held, 5 takes a record's station channels from its earliest
// reception, as its time, 6 holds the one-frame rule by claims):
//   archive_about     the application, the schema's version, the archive's
//                     identity
//   stations, sources as in SQLite; a source copied from another archive
//                     names its origin (unique)
//   frames            every frame: id, kind, time (ms, its earliest
//                     reception; NULL: heard without a time), bytes and
//                     their content key (64 bits of their SHA-256, reckoned
//                     by the writer), which station values its earliest
//                     reception gave (bits: azimuth, elevation,
//                     illumination), the stations that heard it (sorted,
//                     joined by ","), and for telemetry the 37 values in
//                     hundredths (NULL: no value). Frames of
//                     identical bytes are more than kSameFrameMs apart,
//                     whoever writes: see frame_claims.
//   frame_claims      (hour, content key) for every hour that lies within
//                     kSameFrameMs of a frame's time, made by the writer of
//                     the frame (or of its earlier time) before it looks
//                     for a frame of the same bytes near it. Two frames that
//                     could meet share a claim, so their writers take turns
//                     on its row; a frame whose own hour nobody claimed
//                     before meets none. Claims are never taken back (one
//                     left by a frame that moved only costs a look).
//   frame_receptions  every reception: source, offset, frame, time,
//                     station values in hundredths
//   element_sets      as in SQLite
// Views give it in the SQLite archive's plain terms: telemetry, receptions
// (with station names and values in their units), telemetry_values.
//   tallies           the summary's counts (telemetry records and their
//                     receptions, frames): a row a transaction adds,
//                     summed when asked for, now and then made one
//   levels            each channel's minimum and maximum over spans of the
//                     widths kLevelWidthsMs, as in SQLite: each writer
//                     counts the spans it touched again before it commits
#include <map>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include <sys/stat.h>

#include "archive/pg_store.h"

namespace tirvane {
namespace pg {
namespace {

constexpr int kSchemaVersion = 8;
constexpr const char* kApplication = "tirvane-decoder";
// The advisory lock under which a database is made an archive.
constexpr std::int64_t kSchemaLock = 0x54495232;

// Version 8 keeps where stations said they were (SiDS, SatNOGS), and how
// far a fetch from elsewhere got.
std::string PlacesAndMarksSchema() {
  return "CREATE TABLE IF NOT EXISTS station_places(station text NOT NULL, place text NOT NULL, "
         "since_ms bigint NOT NULL, PRIMARY KEY(station, place));\n"
         "CREATE TABLE IF NOT EXISTS fetch_marks(key text PRIMARY KEY, newest_ms bigint NOT NULL);\n";
}

std::string Schema() {
  std::string sql = R"sql(
CREATE TABLE archive_about(application text NOT NULL, version integer NOT NULL, identity text NOT NULL);
CREATE TABLE stations(id bigserial PRIMARY KEY, name text NOT NULL UNIQUE);
CREATE TABLE sources(
  id bigserial PRIMARY KEY,
  station_id bigint NOT NULL REFERENCES stations(id),
  kind text NOT NULL CHECK (kind IN ('log', 'live')),
  name text NOT NULL,
  content_hash bigint,
  size bigint,
  kept_ms bigint NOT NULL,
  origin text UNIQUE);
CREATE UNIQUE INDEX sources_by_content ON sources(station_id, content_hash, size) WHERE kind = 'log';
CREATE SEQUENCE frame_ids;
)sql";
  sql += "CREATE TABLE frames(id bigint PRIMARY KEY, kind smallint NOT NULL, time_ms bigint, bytes bytea NOT NULL, "
         "content_key bigint NOT NULL, "
         "station_given smallint NOT NULL, heard_by text NOT NULL" + store::ChannelColumns(", ", " bigint") +
         ") "
         // Room on each page for a row's new version when another station
         // joins it: the indexes need no new entry.
         "WITH (fillfactor = 85);\n";
  sql += ClaimsSchema();
  sql += R"sql(
CREATE INDEX frames_by_time ON frames(time_ms);
-- Receptions name their source and frame without a foreign key: the
-- program writes them in the transaction that keeps both, and a check of
-- each row would double an import's time.
CREATE TABLE frame_receptions(
  source_id bigint NOT NULL,
  "offset" bigint NOT NULL,
  frame_id bigint NOT NULL,
  time_ms bigint,
  azimuth integer, elevation integer, illumination integer,
  PRIMARY KEY(source_id, "offset", frame_id));
CREATE INDEX receptions_by_frame ON frame_receptions(frame_id);
CREATE TABLE element_sets(catalog_number integer NOT NULL, epoch_ms bigint NOT NULL, name text NOT NULL,
  line1 text NOT NULL, line2 text NOT NULL, UNIQUE(line1, line2));
CREATE INDEX element_sets_by_epoch ON element_sets(catalog_number, epoch_ms);
CREATE TABLE limit_versions(loaded_ms bigint NOT NULL, text text NOT NULL);
CREATE INDEX limit_versions_by_time ON limit_versions(loaded_ms);
)sql";
  sql += PlacesAndMarksSchema();
  sql += R"sql(
-- The list of stations with one more, sorted as the program sorts (bytes).
CREATE FUNCTION tirvane_with_station(list text, name text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT string_agg(n, ',' ORDER BY n COLLATE "C")
  FROM (SELECT unnest(string_to_array(list, ',')) UNION SELECT name) AS s(n) $$;
CREATE VIEW telemetry AS SELECT * FROM frames WHERE kind = 4;
CREATE VIEW receptions AS
  SELECT r.frame_id, st.name AS station, r.source_id, r."offset", r.time_ms,
         r.azimuth / 100.0 AS azimuth, r.elevation / 100.0 AS elevation, r.illumination / 100.0 AS illumination
  FROM frame_receptions r JOIN sources so ON so.id = r.source_id JOIN stations st ON st.id = so.station_id;
)sql";
  sql += LevelsSchema();
  sql += TalliesSchema();
  sql += "CREATE VIEW telemetry_values AS SELECT id AS frame_id, time_ms, heard_by AS stations";
  for (int i = 0; i < kChannelCount; ++i) sql += ", c" + std::to_string(i) + " / 100.0 AS c" + std::to_string(i);
  sql += " FROM frames WHERE kind = 4;\n";
  return sql;
}

}  // namespace

PgArchive::PgArchive(const std::string& uri, bool reading) : db_(uri), reading_(reading) { open(); }

PgArchive::~PgArchive() {
  try {
    if (inTransaction_) db_.exec("ROLLBACK");
  } catch (const ArchiveError&) {
  }
}

void PgArchive::open() {
  const auto about = [&] {
    return db_.exec(
        "SELECT (SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()), "
        "to_regclass('archive_about') IS NOT NULL");
  };
  // The archive's version; 0: the database holds none.
  const auto check = [&](const Result& r) -> std::int64_t {
    if (r.text(0, 1) != "t") {
      if (r.integer(0, 0) > 0)
        throw ArchiveError(path() + ": is not a tirvane-decoder archive (a PostgreSQL database of something else)");
      return 0;
    }
    const Result kept = db_.exec("SELECT application, version, identity FROM archive_about");
    if (kept.rows() != 1 || kept.text(0, 0) != kApplication)
      throw ArchiveError(path() + ": is not a tirvane-decoder archive (a PostgreSQL database of something else)");
    const auto version = kept.integer(0, 1);
    if (version > kSchemaVersion)
      throw ArchiveError(path() + ": was written by a newer tirvane-decoder (archive version " +
                         std::to_string(version) + "; this one knows up to " + std::to_string(kSchemaVersion) + ")");
    identity_ = kept.text(0, 2);
    return version;
  };
  const std::int64_t version = check(about());
  // Reading never makes an archive.
  if (reading_ && version == 0) throw ArchiveError("no archive at " + path());
  if (version < kSchemaVersion) {
    // Made, or brought up to date, in one transaction, by one program at a
    // time: an archive is never half made.
    db_.exec("BEGIN");
    try {
      db_.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")");
      const std::int64_t now = check(about());
      if (now == 0) {
        db_.exec(Schema());
        identity_ = RandomText(16);
        db_.exec("INSERT INTO archive_about VALUES($1, $2, $3)",
                 {std::string(kApplication), std::to_string(kSchemaVersion), identity_});
      } else if (now < kSchemaVersion) {
        upgrade(now);
        db_.exec("UPDATE archive_about SET version = " + std::to_string(kSchemaVersion));
      }
      db_.exec("COMMIT");
    } catch (...) {
      try {
        db_.exec("ROLLBACK");
      } catch (const ArchiveError&) {
      }
      throw;
    }
  }
  // A reader writes nothing.
  if (reading_) db_.setForSession("SET default_transaction_read_only = on");
  // A writer asks many small questions of tables that grow within its own
  // transaction, where statistics never see them: the planner then guesses
  // large answers and starts parallel workers and JIT compilation for each
  // (at ten million records, most of an import's time went there).
  if (!reading_) {
    db_.setForSession("SET jit = off");
    db_.setForSession("SET max_parallel_workers_per_gather = 0");
  }
}

void PgArchive::upgrade(std::int64_t from) {
  // Version 5: a record's azimuth, elevation and illumination are its
  // earliest reception's, as its time is (and so are its station bits).
  // Version 4 kept those of the station kept first.
  if (from <= 4) {
    std::string set;
    const char* names[] = {"azimuth", "elevation", "illumination"};
    for (int k = 0; k < 3; ++k)
      set += ", c" + std::to_string(channel::kAzimuth + k) + " = coalesce(r." + names[k] + ", 0)";
    db_.exec(
        "UPDATE frames f SET station_given = (r.azimuth IS NOT NULL)::int | ((r.elevation IS NOT NULL)::int << 1) | "
        "((r.illumination IS NOT NULL)::int << 2)" + set +
        " FROM (SELECT DISTINCT ON (r.frame_id) r.frame_id, r.azimuth, r.elevation, r.illumination "
        "FROM frame_receptions r JOIN frames t ON t.id = r.frame_id AND t.time_ms = r.time_ms "
        "WHERE t.kind = 4 AND t.c0 IS NOT NULL ORDER BY r.frame_id, (r.azimuth IS NOT NULL)::int | "
        "((r.elevation IS NOT NULL)::int << 1) | ((r.illumination IS NOT NULL)::int << 2) DESC, "
        "coalesce(r.azimuth, 0), coalesce(r.elevation, 0), coalesce(r.illumination, 0)) AS r "
        "WHERE f.id = r.frame_id");
    // The chart's levels are kept as records arrive, no longer counted
    // from every record at each drawing.
    db_.exec("DROP TABLE IF EXISTS levels;\n" + LevelsSchema());
    buildLevels();
    // The summary's counts, kept as transactions commit.
    db_.exec("DROP TABLE IF EXISTS tallies;\n" + TalliesSchema() +
             "INSERT INTO tallies SELECT (SELECT count(*) FROM frames WHERE kind = 4), "
             "(SELECT count(*) FROM frame_receptions r JOIN frames f ON f.id = r.frame_id WHERE f.kind = 4), "
             "(SELECT count(*) FROM frames);");
  }
  // Version 6: claims instead of an exclusion constraint, whose index over
  // random content keys grew slower to write and search with every frame.
  if (from <= 5) {
    // The content key, made by the database until now, is the writer's.
    db_.exec("ALTER TABLE frames DROP CONSTRAINT IF EXISTS one_frame;\n"
             "ALTER TABLE frames ALTER COLUMN content_key DROP EXPRESSION IF EXISTS;\n" + ClaimsSchema() +
             "INSERT INTO frame_claims SELECT DISTINCT h, content_key FROM frames, " + ClaimedHours("time_ms") +
             " AS h WHERE time_ms IS NOT NULL;");
  }
  // Version 7: the versions of the channels' limits a team loaded.
  if (from <= 6)
    db_.exec("CREATE TABLE IF NOT EXISTS limit_versions(loaded_ms bigint NOT NULL, text text NOT NULL);\n"
             "CREATE INDEX IF NOT EXISTS limit_versions_by_time ON limit_versions(loaded_ms);");
  if (from <= 7) db_.exec(PlacesAndMarksSchema());
}

template <typename F>
auto PgArchive::inTransaction(F&& work) {
  if (inTransaction_) return work();
  db_.exec("BEGIN");
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      db_.exec("COMMIT");
    } else {
      auto result = work();
      db_.exec("COMMIT");
      return result;
    }
  } catch (...) {
    try {
      db_.exec("ROLLBACK");
    } catch (const ArchiveError&) {
    }
    throw;
  }
}

ArchiveSummary PgArchive::summary() {
  ArchiveSummary s;
  const Result r = db_.exec(
      "SELECT coalesce(sum(records), 0), coalesce(sum(receptions), 0), coalesce(sum(frames), 0), "
      "(SELECT min(time_ms) FROM frames), (SELECT max(time_ms) FROM frames), pg_database_size(current_database()) "
      "FROM tallies");
  s.telemetryRecords = static_cast<std::uint64_t>(r.integer(0, 0));
  s.telemetryReceptions = static_cast<std::uint64_t>(r.integer(0, 1));
  s.frames = static_cast<std::uint64_t>(r.integer(0, 2));
  s.firstMs = r.optionalInteger(0, 3);
  s.lastMs = r.optionalInteger(0, 4);
  s.sizeBytes = static_cast<std::uint64_t>(r.integer(0, 5));
  s.stations = stations();
  return s;
}

std::vector<std::string> PgArchive::stations() {
  std::vector<std::string> list;
  const Result names = db_.exec(
      "SELECT name FROM stations WHERE id IN (SELECT station_id FROM sources) ORDER BY name COLLATE \"C\"");
  for (int i = 0; i < names.rows(); ++i) list.emplace_back(names.text(i, 0));
  return list;
}

std::optional<std::pair<std::int64_t, std::int64_t>> PgArchive::telemetryTimes() {
  const Result r = db_.exec(
      "SELECT (SELECT min(time_ms) FROM frames WHERE kind = 4), (SELECT max(time_ms) FROM frames WHERE kind = 4)");
  if (r.isNull(0, 0)) return std::nullopt;
  return std::pair(r.integer(0, 0), r.integer(0, 1));
}

namespace {

std::vector<int> ChannelsOf(const TelemetryQuery& query) {
  std::vector<int> channels = query.channels;
  if (channels.empty())
    for (int i = 0; i < kChannelCount; ++i) channels.push_back(i);
  return channels;
}

}  // namespace

void PgArchive::queryTelemetry(const TelemetryQuery& query, const std::function<void(const ArchivedRecord&)>& each) {
  const std::vector<int> channels = ChannelsOf(query);
  std::string columns;
  for (const int c : channels) columns += ", f.c" + std::to_string(c);
  // Every record, at its time and with its earliest reception's station
  // values; or a station's records as that station heard them: at its own
  // earliest reception's time, with that reception's station values.
  std::string select;
  std::vector<Param> params{std::to_string(query.fromMs.value_or(std::numeric_limits<std::int64_t>::min())),
                            std::to_string(query.toMs.value_or(std::numeric_limits<std::int64_t>::max()))};
  if (query.station) {
    select = "SELECT m.time_ms, f.heard_by, (m.azimuth IS NOT NULL)::int | ((m.elevation IS NOT NULL)::int << 1) | "
             "((m.illumination IS NOT NULL)::int << 2), m.azimuth, m.elevation, m.illumination" + columns +
             ", f.bytes FROM (SELECT DISTINCT ON (r.frame_id) r.frame_id, r.time_ms, r.azimuth, r.elevation, r.illumination "
             "FROM frame_receptions r JOIN sources s ON s.id = r.source_id JOIN stations st ON st.id = s.station_id "
             "WHERE st.name = $3 AND r.time_ms IS NOT NULL ORDER BY r.frame_id, r.time_ms) AS m "
             "JOIN frames f ON f.id = m.frame_id WHERE f.kind = 4 AND m.time_ms >= $1 AND m.time_ms <= $2 "
             "ORDER BY m.time_ms, f.id";
    params.push_back(*query.station);
  } else {
    select = "SELECT f.time_ms, f.heard_by, f.station_given, NULL, NULL, NULL" + columns +
             ", f.bytes FROM frames f WHERE f.kind = 4 AND f.time_ms >= $1 AND f.time_ms <= $2 ORDER BY f.time_ms, f.id";
  }
  inTransaction([&] {
    // Read through a cursor: a mission's records never all at once.
    db_.exec("DECLARE records NO SCROLL CURSOR FOR " + select, params);
    ArchivedRecord record;
    record.values.fill(std::nan(""));
    store::SameTimeOrder order(each);
    try {
      for (;;) {
        const Result rows = db_.exec("FETCH 20000 FROM records");
        if (rows.rows() == 0) break;
        for (int row = 0; row < rows.rows(); ++row) {
          if (const std::string_view set = rows.text(row, 1); set != record.stations) record.stations = set;
          record.timeMs = rows.integer(row, 0);
          record.stationGiven = static_cast<std::uint8_t>(rows.integer(row, 2));
          for (std::size_t i = 0; i < channels.size(); ++i) {
            const int column = static_cast<int>(i) + 6;
            double& value = record.values[static_cast<std::size_t>(channels[i])];
            value = rows.isNull(row, column) ? std::nan("") : static_cast<double>(rows.integer(row, column)) / 100;
            // A station's own reception gives the station channels (0
            // where it gave none, as the decoder fills them).
            if (query.station && channels[i] >= channel::kAzimuth && !rows.isNull(row, column)) {
              const int station = 3 + channels[i] - channel::kAzimuth;
              value = rows.isNull(row, station) ? 0.0 : static_cast<double>(rows.integer(row, station)) / 100;
            }
          }
          order.add(record, {}, rows.bytes(row, static_cast<int>(channels.size()) + 6));
        }
      }
      order.finish();
    } catch (...) {
      if (!db_.transactionFailed()) db_.exec("CLOSE records");
      throw;
    }
    db_.exec("CLOSE records");
  });
}

std::size_t PgArchive::keepElementSets(const std::vector<ArchivedElementSet>& sets) {
  if (inSource_) throw ArchiveError(path() + ": element sets are kept between sources");
  return inTransaction([&] {
    std::size_t added = 0;
    for (const ArchivedElementSet& set : sets)
      added += db_.exec("INSERT INTO element_sets(catalog_number, epoch_ms, name, line1, line2) "
                        "VALUES($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING",
                        {std::to_string(set.catalogNumber), std::to_string(set.epochMs), set.name, set.line1, set.line2})
                     .affected();
    return added;
  });
}

std::vector<ArchivedElementSet> PgArchive::elementSets() {
  std::vector<ArchivedElementSet> sets;
  const Result r = db_.exec(
      "SELECT catalog_number, epoch_ms, name, line1, line2 FROM element_sets ORDER BY catalog_number, epoch_ms");
  for (int i = 0; i < r.rows(); ++i)
    sets.push_back({static_cast<int>(r.integer(i, 0)), r.integer(i, 1), std::string(r.text(i, 2)),
                    std::string(r.text(i, 3)), std::string(r.text(i, 4))});
  return sets;
}

std::size_t PgArchive::keepLimits(const std::vector<ArchivedLimits>& versions) {
  if (inSource_) throw ArchiveError(path() + ": limits are kept between sources");
  return inTransaction([&] {
    std::size_t added = 0;
    for (const ArchivedLimits& version : versions)
      added += db_.exec("INSERT INTO limit_versions(loaded_ms, text) SELECT $1::bigint, $2::text WHERE NOT EXISTS "
                        "(SELECT 1 FROM limit_versions WHERE loaded_ms = $1::bigint AND text = $2::text)",
                        {std::to_string(version.loadedMs), version.text})
                     .affected();
    return added;
  });
}

std::size_t PgArchive::keepStationPlaces(const std::vector<StationPlace>& places) {
  if (inSource_) throw ArchiveError(path() + ": station places are kept between sources");
  return inTransaction([&] {
    std::size_t added = 0;
    for (const StationPlace& place : places)
      added += db_.exec("INSERT INTO station_places(station, place, since_ms) VALUES($1, $2, $3::bigint) "
                        "ON CONFLICT(station, place) DO UPDATE SET since_ms = least(station_places.since_ms, "
                        "excluded.since_ms) RETURNING (xmax = 0)",
                        {place.station, place.place, std::to_string(place.sinceMs)})
                   .text(0, 0) == "t";
    return added;
  });
}

std::vector<StationPlace> PgArchive::stationPlaces() {
  std::vector<StationPlace> places;
  const Result r = db_.exec(
      "SELECT station, place, since_ms FROM station_places ORDER BY station COLLATE \"C\", since_ms, place COLLATE \"C\"");
  for (int i = 0; i < r.rows(); ++i)
    places.push_back({std::string(r.text(i, 0)), std::string(r.text(i, 1)), r.integer(i, 2)});
  return places;
}

void PgArchive::keepFetchMark(const std::string& key, std::int64_t ms) {
  if (inSource_) throw ArchiveError(path() + ": fetch marks are kept between sources");
  inTransaction([&] {
    db_.exec("INSERT INTO fetch_marks(key, newest_ms) VALUES($1, $2::bigint) "
             "ON CONFLICT(key) DO UPDATE SET newest_ms = excluded.newest_ms",
             {key, std::to_string(ms)});
  });
}

std::optional<std::int64_t> PgArchive::fetchMark(const std::string& key) {
  const Result r = db_.exec("SELECT newest_ms FROM fetch_marks WHERE key = $1", {key});
  if (r.rows() == 0) return std::nullopt;
  return r.integer(0, 0);
}

std::vector<ArchivedLimits> PgArchive::limitVersions() {
  std::vector<ArchivedLimits> versions;
  const Result r = db_.exec("SELECT loaded_ms, text FROM limit_versions ORDER BY loaded_ms, ctid");
  for (int i = 0; i < r.rows(); ++i) versions.push_back({r.integer(i, 0), std::string(r.text(i, 1))});
  return versions;
}

std::vector<ArchivedFrame> PgArchive::telemetryFramesAt(std::int64_t timeMs) {
  std::vector<ArchivedFrame> frames;
  const Result f = db_.exec("SELECT id, bytes FROM frames WHERE kind = 4 AND time_ms = $1 ORDER BY id",
                            {std::to_string(timeMs)});
  for (int i = 0; i < f.rows(); ++i) frames.push_back({f.integer(i, 0), f.bytes(i, 1), {}});
  for (ArchivedFrame& frame : frames) {
    const Result r = db_.exec(
        "SELECT st.name, r.time_ms, r.azimuth, r.elevation, r.illumination, so.kind, so.name "
        "FROM frame_receptions r JOIN sources so ON so.id = r.source_id JOIN stations st ON st.id = so.station_id "
        "WHERE r.frame_id = $1 ORDER BY r.time_ms, st.name COLLATE \"C\", r.source_id, r.\"offset\"",
        {std::to_string(frame.id)});
    for (int i = 0; i < r.rows(); ++i) {
      ArchivedReception reception;
      reception.station = std::string(r.text(i, 0));
      reception.timeMs = r.optionalInteger(i, 1);
      for (auto [column, into] : {std::pair{2, &reception.azimuth}, std::pair{3, &reception.elevation},
                                  std::pair{4, &reception.illumination}})
        if (!r.isNull(i, column)) *into = static_cast<double>(r.integer(i, column)) / 100.0;  // kept in hundredths
      reception.sourceKind = r.text(i, 5) == "log" ? ArchiveSource::Kind::Log : ArchiveSource::Kind::Stream;
      reception.sourceName = std::string(r.text(i, 6));
      frame.receptions.push_back(std::move(reception));
    }
  }
  return frames;
}

std::vector<StationSummary> PgArchive::stationSummaries() {
  std::map<std::string, StationSummary> by;
  const Result heard = db_.exec(
      "SELECT st.name, count(*), min(r.time_ms), max(r.time_ms) FROM frame_receptions r "
      "JOIN frames f ON f.id = r.frame_id AND f.kind = 4 JOIN sources so ON so.id = r.source_id "
      "JOIN stations st ON st.id = so.station_id GROUP BY st.name");
  for (int i = 0; i < heard.rows(); ++i) {
    StationSummary& s = by[std::string(heard.text(i, 0))];
    s.station = std::string(heard.text(i, 0));
    s.receptions = static_cast<std::uint64_t>(heard.integer(i, 1));
    s.firstMs = heard.optionalInteger(i, 2);
    s.lastMs = heard.optionalInteger(i, 3);
  }
  const Result only = db_.exec(
      "SELECT heard_by, count(*) FROM frames WHERE kind = 4 AND strpos(heard_by, ',') = 0 GROUP BY heard_by");
  for (int i = 0; i < only.rows(); ++i)
    if (const auto it = by.find(std::string(only.text(i, 0))); it != by.end())
      it->second.onlyItHeard = static_cast<std::uint64_t>(only.integer(i, 1));
  std::vector<StationSummary> list;
  for (auto& [name, summary] : by) list.push_back(std::move(summary));
  return list;
}

std::vector<KeptSource> PgArchive::keptSources() {
  std::vector<KeptSource> sources;
  const Result r = db_.exec(
      "SELECT so.id, so.kind, st.name, so.name, so.content_hash, so.size, so.origin "
      "FROM sources so JOIN stations st ON st.id = so.station_id ORDER BY so.id");
  for (int i = 0; i < r.rows(); ++i) {
    KeptSource kept;
    kept.id = r.integer(i, 0);
    kept.source.kind = r.text(i, 1) == "log" ? ArchiveSource::Kind::Log : ArchiveSource::Kind::Stream;
    kept.source.station = r.text(i, 2);
    kept.source.name = r.text(i, 3);
    kept.source.contentHash = static_cast<std::uint64_t>(r.optionalInteger(i, 4).value_or(0));
    kept.source.size = static_cast<std::uint64_t>(r.optionalInteger(i, 5).value_or(0));
    kept.source.origin = r.text(i, 6);
    sources.push_back(std::move(kept));
  }
  return sources;
}

void PgArchive::replaySource(std::int64_t sourceId, std::optional<std::uint64_t> afterOffset, const ReplayFrame& each) {
  inTransaction([&] {
    db_.exec("DECLARE replay NO SCROLL CURSOR FOR SELECT f.kind, f.bytes, r.\"offset\", r.time_ms, r.azimuth, "
                 "r.elevation, r.illumination" + store::ChannelColumns(", f.", "") +
                 " FROM frame_receptions r JOIN frames f ON f.id = r.frame_id "
                 "WHERE r.source_id = $1 AND r.\"offset\" > $2 ORDER BY r.\"offset\", r.frame_id",
             {std::to_string(sourceId), std::to_string(afterOffset ? static_cast<std::int64_t>(*afterOffset) : -1)});
    TelemetryRecord record;
    for (;;) {
      const Result rows = db_.exec("FETCH 5000 FROM replay");
      if (rows.rows() == 0) break;
      for (int row = 0; row < rows.rows(); ++row) {
        const auto kind = static_cast<FrameKind>(rows.integer(row, 0));
        const std::vector<std::uint8_t> bytes = rows.bytes(row, 1);
        ArchiveReception reception;
        reception.offset = static_cast<std::uint64_t>(rows.integer(row, 2));
        reception.timeMs = rows.optionalInteger(row, 3);
        std::optional<double>* station[] = {&reception.azimuth, &reception.elevation, &reception.illumination};
        record.stationGiven = 0;
        for (int k = 0; k < 3; ++k)
          if (!rows.isNull(row, 4 + k)) {
            *station[k] = static_cast<double>(rows.integer(row, 4 + k)) / 100;
            record.stationGiven |= static_cast<std::uint8_t>(1u << k);
          }
        for (int c = 0; c < kChannelCount; ++c)
          record.values[static_cast<std::size_t>(c)] =
              rows.isNull(row, 7 + c) ? std::nan("") : static_cast<double>(rows.integer(row, 7 + c)) / 100;
        each(kind, bytes, reception, kind == FrameKind::Telemetry ? &record : nullptr);
      }
    }
    db_.exec("CLOSE replay");
  });
}

std::optional<std::uint64_t> PgArchive::keptUpTo(const std::string& origin) {
  const Result r = db_.exec(
      "SELECT (SELECT coalesce(max(\"offset\"), 0) FROM frame_receptions WHERE source_id = so.id) "
      "FROM sources so WHERE so.origin = $1",
      {origin});
  if (r.rows() == 0) return std::nullopt;
  return static_cast<std::uint64_t>(r.integer(0, 0));
}

}  // namespace pg

std::unique_ptr<Archive> OpenPostgresArchive(const std::string& uri, ArchiveUse use) {
  return std::make_unique<pg::PgArchive>(uri, use == ArchiveUse::Read);
}

bool IsDatabaseAddress(std::string_view where) {
  const auto startsWith = [where](std::string_view scheme) {
    return where.size() >= scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), where.begin(), [](char a, char b) {
             return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
  };
  return startsWith("postgresql://") || startsWith("postgres://");
}

bool LooksLikeAddress(std::string_view where) {
  // "scheme:" at the start: letters, then letters, digits, + - or .
  std::size_t i = 0;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!where.empty() && letter(where[0])) {
    while (i < where.size() && (letter(where[i]) || (where[i] >= '0' && where[i] <= '9') || where[i] == '+' ||
                                where[i] == '-' || where[i] == '.'))
      ++i;
    if (i < where.size() && where[i] == ':') return true;
  }
  return where.find('@') != std::string_view::npos || where.find("//") != std::string_view::npos;
}

std::unique_ptr<Archive> OpenArchive(const std::string& where, ArchiveUse use, int waitMs) {
  if (IsDatabaseAddress(where)) return OpenPostgresArchive(where, use);
  // A mistyped address would make a file named after it, password and all.
  // A file that is there already is opened whatever its name.
  struct stat st {};
  if (LooksLikeAddress(where) && ::stat(where.c_str(), &st) != 0)
    throw ArchiveError(
        "the archive's name looks like a database address but is not one (postgresql://USER@HOST[:PORT]/DB); "
        "a new archive file's name has no \"scheme:\", \"@\" or \"//\"");
  return OpenSqliteArchive(where, waitMs, use);
}

}  // namespace tirvane
