// The archive in one SQLite database, written ahead (WAL), so that readers
// never wait for a writer and a killed writer loses only its open
// transaction.
//
// Schema 2, 4 with copies between archives, 5 with a record's station
// channels always its earliest reception's, 6 with frames found by their
// content. A mission is millions of frames, so what each costs counts:
// most frames are heard once, so a frame's row holds its first reception;
// a telemetry frame's row holds its values too; the AX.25 heads that frames
// share are kept once.
//   stations        id, name
//   station_sets    id, names: the stations that heard a record, sorted,
//                   joined by "," (records share a few such lists)
//   sources         id, station, kind, name, content hash, size, when kept:
//                   one row a log (station and content unique) or live
//                   session
//   heads           id, AX.25 head bytes (addresses, control, protocol)
//   telemetry       the telemetry frames: id, time (ms, its earliest
//                   reception; NULL: heard without a time), head, the bytes
//                   after the head, the earliest reception (source, offset
//                   in it, the station's azimuth, elevation, illumination in
//                   hundredths, NULL where not given), the stations that
//                   heard it, and the 37 values in hundredths, exactly the
//                   two decimals the CSV export writes (NULL: no value)
//   other_frames    beacons, experiment results, image fragments: id, kind,
//                   time, head, body, earliest reception as above
//   more_receptions a frame's later receptions: frame, source, offset,
//                   delay after the frame's time (ms), station values
//   about           the archive's identity (schema 4), which sources
//                   copied from it name as their origin
//   frame_keys      each timed frame under its content: the UTC day of its
//                   time, the hash of its bytes, its id and table
//   levels          for each span of each width of kLevelWidthsMs holding
//                   records: how many, and each channel's minimum and
//                   maximum (packed: an index the program keeps)
//   tallies         one row: telemetry records, their receptions, frames
//                   (schema 8)
// Frame ids are unique across telemetry and other_frames. Views give it all
// in plain terms: frames (kind, time, bytes whole), receptions (every one,
// with station name and time), telemetry_values (times, station lists,
// values in their units).
#include <map>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <limits>

#include "archive/sqlite_store.h"
#include "decoder/value_text.h"

namespace tirvane {
namespace sqlite_store {
namespace {

constexpr int kSchemaVersion = 9;
// PRAGMA application_id: "TIR2". A database without it is no archive.
constexpr int kApplicationId = 0x54495232;

// The element sets loaded, each once: where the satellite was and will be.
constexpr const char* kElementSets = R"sql(
CREATE TABLE element_sets(catalog_number INTEGER NOT NULL, epoch_ms INTEGER NOT NULL, name TEXT NOT NULL,
  line1 TEXT NOT NULL, line2 TEXT NOT NULL, UNIQUE(line1, line2));
CREATE INDEX element_sets_by_epoch ON element_sets(catalog_number, epoch_ms);
)sql";

// Version 7 keeps the versions of the channels' limits a team loaded.
constexpr const char* kLimitVersions = R"sql(
CREATE TABLE IF NOT EXISTS limit_versions(loaded_ms INTEGER NOT NULL, text TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS limit_versions_by_time ON limit_versions(loaded_ms);
)sql";

// Version 8 keeps the summary's counts (telemetry records, their
// receptions, frames) as each commit changes them: --archive-info reads
// them instead of counting millions of receptions.
constexpr const char* kTallies = R"sql(
DROP TABLE IF EXISTS tallies;
CREATE TABLE tallies(records INTEGER NOT NULL, receptions INTEGER NOT NULL, frames INTEGER NOT NULL);
INSERT INTO tallies SELECT (SELECT count(*) FROM telemetry),
  (SELECT count(*) FROM telemetry) + (SELECT count(*) FROM more_receptions r JOIN telemetry t ON t.id = r.frame_id),
  (SELECT count(*) FROM telemetry) + (SELECT count(*) FROM other_frames);
)sql";

// Version 9 keeps where stations said they were (SiDS, SatNOGS), and how
// far a fetch from elsewhere got.
constexpr const char* kPlacesAndMarks = R"sql(
CREATE TABLE IF NOT EXISTS station_places(station TEXT NOT NULL, place TEXT NOT NULL, since_ms INTEGER NOT NULL,
  PRIMARY KEY(station, place)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS fetch_marks(key TEXT PRIMARY KEY, newest_ms INTEGER NOT NULL) WITHOUT ROWID;
)sql";

// Version 4 copies between archives: each archive its identity, each
// copied source its origin.
constexpr const char* kCopies = R"sql(
ALTER TABLE sources ADD COLUMN origin TEXT;
CREATE UNIQUE INDEX sources_by_origin ON sources(origin) WHERE origin IS NOT NULL;
CREATE TABLE about(identity TEXT NOT NULL);
INSERT INTO about VALUES(lower(hex(randomblob(16))));
)sql";

// Version 6 finds a frame again by its content: the hash of its bytes on
// the day of its time (span: the day's number since 1970).
constexpr const char* kFrameKeys = R"sql(
CREATE TABLE frame_keys(span INTEGER NOT NULL, hash INTEGER NOT NULL, frame_id INTEGER NOT NULL,
  telemetry INTEGER NOT NULL, PRIMARY KEY(span, hash, frame_id)) WITHOUT ROWID;
)sql";

// Tables that schema 1 and 2 share.
constexpr const char* kStationsAndSources = R"sql(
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
)sql";

}  // namespace

// A telemetry frame's row: id, time, head, body, first reception (?5 to
// ?9), stations (?10), then the 37 values.
const std::string& TelemetryInsert() {
  static const std::string sql = [] {
    std::string marks;
    for (int i = 0; i < kChannelCount; ++i) marks += ", ?" + std::to_string(i + 11);
    return "INSERT INTO telemetry(id, time_ms, head_id, body, source_id, offset, azimuth, elevation, "
           "illumination, heard_by" + ChannelColumns(", ", "") + ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10" +
           marks + ")";
  }();
  return sql;
}

namespace {

std::string Schema2() {
  const std::string reception =
      "source_id INTEGER NOT NULL REFERENCES sources(id), offset INTEGER NOT NULL, "
      "azimuth INTEGER, elevation INTEGER, illumination INTEGER";
  std::string sql = R"sql(
CREATE TABLE station_sets(id INTEGER PRIMARY KEY, names TEXT NOT NULL UNIQUE);
CREATE TABLE heads(id INTEGER PRIMARY KEY, bytes BLOB NOT NULL UNIQUE);
)sql";
  sql += "CREATE TABLE telemetry(id INTEGER PRIMARY KEY, time_ms INTEGER, "
         "head_id INTEGER NOT NULL REFERENCES heads(id), body BLOB NOT NULL, " + reception +
         ", heard_by INTEGER NOT NULL REFERENCES station_sets(id)" + ChannelColumns(", ", " INTEGER") + ");\n";
  sql += "CREATE INDEX telemetry_by_time ON telemetry(time_ms);\n";
  sql += "CREATE TABLE other_frames(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, time_ms INTEGER, "
         "head_id INTEGER NOT NULL REFERENCES heads(id), body BLOB NOT NULL, " + reception + ");\n";
  sql += "CREATE INDEX other_frames_by_time ON other_frames(time_ms);\n";
  sql += "CREATE TABLE more_receptions(frame_id INTEGER NOT NULL, " + reception +
         ", delay_ms INTEGER, PRIMARY KEY(frame_id, source_id, offset)) WITHOUT ROWID;\n";
  sql += R"sql(
CREATE TABLE levels(width_ms INTEGER NOT NULL, start_ms INTEGER NOT NULL, records INTEGER NOT NULL,
  extremes BLOB NOT NULL, PRIMARY KEY(width_ms, start_ms)) WITHOUT ROWID;
CREATE VIEW frames AS
  SELECT f.id, f.kind, f.time_ms, CAST(h.bytes || f.body AS BLOB) AS bytes
  FROM other_frames f JOIN heads h ON h.id = f.head_id
  UNION ALL
  SELECT t.id, 4, t.time_ms, CAST(h.bytes || t.body AS BLOB) FROM telemetry t JOIN heads h ON h.id = t.head_id;
CREATE VIEW receptions AS
  WITH every(frame_id, time_ms, source_id, offset, azimuth, elevation, illumination) AS (
    SELECT id, time_ms, source_id, offset, azimuth, elevation, illumination FROM telemetry
    UNION ALL
    SELECT id, time_ms, source_id, offset, azimuth, elevation, illumination FROM other_frames
    UNION ALL
    SELECT r.frame_id, coalesce(t.time_ms, o.time_ms) + r.delay_ms, r.source_id, r.offset,
           r.azimuth, r.elevation, r.illumination
    FROM more_receptions r LEFT JOIN telemetry t ON t.id = r.frame_id LEFT JOIN other_frames o ON o.id = r.frame_id)
  SELECT e.frame_id, st.name AS station, e.source_id, e.offset, e.time_ms,
         e.azimuth / 100.0 AS azimuth, e.elevation / 100.0 AS elevation, e.illumination / 100.0 AS illumination
  FROM every e JOIN sources so ON so.id = e.source_id JOIN stations st ON st.id = so.station_id;
)sql";
  // The values in their units, for whoever reads the archive with SQL.
  sql += "CREATE VIEW telemetry_values AS SELECT t.id AS frame_id, t.time_ms, s.names AS stations";
  for (int i = 0; i < kChannelCount; ++i)
    sql += ", t.c" + std::to_string(i) + " / 100.0 AS c" + std::to_string(i);
  sql += " FROM telemetry t JOIN station_sets s ON s.id = t.heard_by;\n";
  return sql;
}

}  // namespace

void SqliteArchive::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    sqlite3_free(message);
    throw ArchiveError(path_ + ": " + ErrorText(db_), Busy(db_));
  }
}

// An archive is named by a file. SQLite takes some names for something
// else ("file:..." for a URI, ":memory:" for no file at all): a relative
// name goes to SQLite as "./name", which is always the file.
static std::string FileName(const std::string& path) {
  return !path.empty() && path.front() != '/' ? "./" + path : path;
}

// The same file as a URI that SQLite reads as never changing: for a reader
// where neither the archive's folder nor its shared-memory file may be
// written (a read-only mount, another user's folder), so that no writer
// can be there either.
static std::string ImmutableUri(const std::string& path) {
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(path, ec).string();
  std::string uri = "file:";
  for (const unsigned char c : ec ? path : absolute) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += "0123456789ABCDEF"[c >> 4];
      uri += "0123456789ABCDEF"[c & 15];
    }
  }
  return uri + "?immutable=1";
}

void SqliteArchive::connect(const std::string& name, int flags) {
  if (sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw ArchiveError(path_ + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Another program writing (a recorder and an import) is waited for.
  sqlite3_busy_timeout(db_, waitMs_);
}

void SqliteArchive::open() {
  std::error_code ec;
  const bool existed = std::filesystem::exists(path_, ec);
  // Reading never makes an archive.
  if (reading_ && !existed) throw ArchiveError("no archive at " + path_);
  if (!existed) {
    const auto folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  }
  connect(FileName(path_), reading_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);

  // What the file is, read before anything is written to it.
  int applicationId = 0, version = 0;
  bool empty = true;
  const auto readWhatItIs = [&] {
    Statement id(db_, "PRAGMA application_id", path_);
    if (id.step()) applicationId = static_cast<int>(id.integer(0));
    Statement user(db_, "PRAGMA user_version", path_);
    if (user.step()) version = static_cast<int>(user.integer(0));
    Statement objects(db_, "SELECT count(*) FROM sqlite_schema", path_);
    if (objects.step()) empty = objects.integer(0) == 0;
  };
  try {
    try {
      readWhatItIs();
    } catch (const ArchiveError&) {
      // A reader that may not make the archive's shared-memory file reads
      // the file as it is.
      const int code = sqlite3_extended_errcode(db_) & 0xFF;
      if (!reading_ || (code != SQLITE_CANTOPEN && code != SQLITE_READONLY)) throw;
      sqlite3_close_v2(db_);
      db_ = nullptr;
      connect(ImmutableUri(path_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
      readWhatItIs();
    }
  } catch (const ArchiveError& error) {
    // Only a file that is no database is called so; a database that cannot
    // be read (its folder not writable for the journal, a lock) says why.
    const bool notADatabase = db_ && (sqlite3_extended_errcode(db_) & 0xFF) == SQLITE_NOTADB;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (!notADatabase) throw;
    throw ArchiveError(path_ + ": is not a tirvane-decoder archive (not an SQLite database)");
  }
  const auto refuse = [&](const std::string& why) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw ArchiveError(path_ + ": " + why);
  };
  if (!empty && applicationId != kApplicationId)
    refuse("is not a tirvane-decoder archive (an SQLite database of something else)");
  if (version > kSchemaVersion)
    refuse("was written by a newer tirvane-decoder (archive version " + std::to_string(version) +
           "; this one knows up to " + std::to_string(kSchemaVersion) + ")");

  if (reading_ && empty) refuse("is not a tirvane-decoder archive (an empty file)");
  // A damaged archive is said to be so before anything is written to it:
  // writing would spread the damage, and the user needs the backup now.
  if (!empty && (!reading_ || version < kSchemaVersion)) {
    Statement check(db_, "PRAGMA quick_check(1)", path_);
    std::string verdict = "ok";
    try {
      if (check.step()) verdict = check.text(0);
    } catch (const ArchiveError& error) {
      verdict = error.what();
      if (verdict.starts_with(path_ + ": ")) verdict.erase(0, path_.size() + 2);
    }
    // The quick check reads every page but does not compare an index with
    // its table: a row missing from an index, or one the index holds
    // that is gone, would be written around and found only when a query
    // walks the index. Each index is counted against its table (a walk of
    // both, as cheap as the quick check's own).
    if (verdict == "ok") verdict = indexesAgainstTables();
    if (verdict != "ok") refuse("is damaged (" + verdict + "); nothing was written to it");
  }
  if (reading_ && version < kSchemaVersion) {
    // An archive of an older program is brought up to date once, by the
    // first program that opens it, reader or not.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    connect(FileName(path_), SQLITE_OPEN_READWRITE);
    reading_ = false;
  }
  if (!reading_) {
    // Larger pages than SQLite's default leave less unused at their ends:
    // telemetry rows are long. Only a new archive takes it.
    if (empty) exec("PRAGMA page_size = 16384");
    exec("PRAGMA journal_mode = WAL");
    // What a commit keeps is on the disk when it returns: a receiver's
    // "kept" and a recorder's second survive a power cut too.
    exec("PRAGMA synchronous = FULL");
  }
  // Room for the pages an import walks, as the archive grows.
  exec("PRAGMA cache_size = -65536");
  // Reading through the page cache without copying it (queries scan much).
  exec("PRAGMA mmap_size = 1073741824");
  if (empty || version < kSchemaVersion) {
    // Made, or brought up to date, in one transaction: an archive is never
    // half made or half upgraded.
    exec("BEGIN IMMEDIATE");
    try {
      Statement user(db_, "PRAGMA user_version", path_);
      const int now = user.step() ? static_cast<int>(user.integer(0)) : 0;
      user.reset();  // no statement may be reading while tables are dropped
      if (now == 0) {
        exec(kStationsAndSources);
        exec(Schema2());
        exec("PRAGMA application_id = " + std::to_string(kApplicationId));
      }
      // Upgrades from each older version, one after the other.
      if (now == 1) upgradeFromVersion1();
      // Version 3 keeps the satellite's element sets.
      if (now <= 2) exec(kElementSets);
      if (now <= 3) exec(kCopies);
      if (now >= 1 && now <= 4) takeStationChannelsFromFirstReceptions();
      if (now <= 5) {
        exec(kFrameKeys);
        if (now >= 1) keyEveryFrame();
      }
      if (now <= 6) exec(kLimitVersions);
      if (now <= 7) exec(kTallies);
      if (now <= 8) exec(kPlacesAndMarks);
      exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
      exec("COMMIT");
    } catch (...) {
      statements_.clear();
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    statements_.clear();
    dataVersion_ = -1;
  }  Statement identity(db_, "SELECT identity FROM about", path_);
  if (identity.step()) identity_ = identity.text(0);
}

std::string SqliteArchive::indexesAgainstTables() {
  // The indexes the program made (a partial one counts only its rows).
  std::vector<std::pair<std::string, std::string>> indexes;
  try {
    Statement list(db_,
                   "SELECT name, tbl_name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL "
                   "AND sql NOT LIKE '% WHERE %'",
                   path_);
    while (list.step()) indexes.emplace_back(list.text(0), list.text(1));
    for (const auto& [index, table] : indexes) {
      Statement byIndex(db_, "SELECT count(*) FROM \"" + table + "\" INDEXED BY \"" + index + "\"", path_);
      Statement byTable(db_, "SELECT count(*) FROM \"" + table + "\" NOT INDEXED", path_);
      const std::int64_t inIndex = byIndex.step() ? byIndex.integer(0) : 0;
      const std::int64_t inTable = byTable.step() ? byTable.integer(0) : 0;
      if (inIndex != inTable)
        return "index " + index + " holds " + std::to_string(inIndex) + " rows of " + table + "'s " +
               std::to_string(inTable);
    }
  } catch (const ArchiveError& error) {
    std::string what = error.what();
    if (what.starts_with(path_ + ": ")) what.erase(0, path_.size() + 2);
    return what;
  }
  return "ok";
}

// Version 1 kept every frame's bytes whole with a hash, every reception in
// a table of its own with its station and time, the values apart from the
// frame with their time and station list as text, and no levels.
void SqliteArchive::upgradeFromVersion1() {
  exec(
      "DROP VIEW telemetry_values;"
      "ALTER TABLE frames RENAME TO old_frames;"
      "ALTER TABLE receptions RENAME TO old_receptions;"
      "ALTER TABLE telemetry RENAME TO old_telemetry;"
      "DROP INDEX telemetry_by_time; DROP INDEX frames_by_hash;");
  exec(Schema2());
  loadKnown();
  {  // the old tables are read until here
    Statement frames(db_, "SELECT id, kind, first_ms, bytes FROM old_frames ORDER BY id", path_);
    Statement receptions(db_,
                         "SELECT source_id, offset, time_ms, azimuth, elevation, illumination FROM old_receptions "
                         "WHERE frame_id = ?1 ORDER BY time_ms IS NULL, time_ms, source_id, offset",
                         path_);
    Statement values(db_, "SELECT stations" + ChannelColumns(", ", "") + " FROM old_telemetry WHERE frame_id = ?1",
                     path_);
    Statement more(db_,
                   "INSERT INTO more_receptions(frame_id, source_id, offset, azimuth, elevation, illumination, "
                   "delay_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                   path_);
    const auto hundredths = [](const Statement& s, int column) {
      return s.isNull(column) ? std::optional<std::int64_t>() : Hundredths(s.real(column));
    };
    Statement insertTelemetry(db_, TelemetryInsert(), path_);
    Statement insertOther(db_,
                          "INSERT INTO other_frames(id, time_ms, head_id, body, source_id, offset, azimuth, "
                          "elevation, illumination, kind) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                          path_);
    while (frames.step()) {
      const std::int64_t id = frames.integer(0);
      const bool telemetry = frames.integer(1) == kTelemetryKind;
      const auto bytes = frames.blob(3);
      const std::size_t head = Ax25HeadLength(bytes);
      const std::optional<std::int64_t> time = frames.isNull(2) ? std::nullopt : std::optional(frames.integer(2));
      Statement& row = telemetry ? insertTelemetry : insertOther;
      row.bind(1, id).bind(2, time).bind(3, headId(bytes.first(head))).bind(4, bytes.subspan(head));
      if (telemetry) {
        values.bind(1, id);
        if (values.step()) {
          row.bind(10, stationSetId(values.text(0)));
          for (int i = 0; i < kChannelCount; ++i)
            if (!values.isNull(1 + i)) row.bind(11 + i, values.integer(1 + i));
        }
        values.reset();
      } else {
        row.bind(10, frames.integer(1));
      }
      // The earliest reception goes with the frame, the others after it.
      receptions.bind(1, id);
      for (bool first = true; receptions.step(); first = false) {
        if (first) {
          row.bind(5, receptions.integer(0)).bind(6, receptions.integer(1));
          row.bind(7, hundredths(receptions, 3)).bind(8, hundredths(receptions, 4)).bind(9, hundredths(receptions, 5));
          row.run();
          continue;
        }
        std::optional<std::int64_t> delay;
        if (!receptions.isNull(2) && time) delay = receptions.integer(2) - *time;
        more.bind(1, id).bind(2, receptions.integer(0)).bind(3, receptions.integer(1));
        more.bind(4, hundredths(receptions, 3)).bind(5, hundredths(receptions, 4)).bind(6, hundredths(receptions, 5));
        more.bind(7, delay).run();
      }
      receptions.reset();
      row.reset();
    }
  }
  exec("DROP TABLE old_telemetry; DROP TABLE old_receptions; DROP TABLE old_frames;");
  rebuildLevels();
  statements_.clear();
}

// Version 5: a record's azimuth, elevation and illumination are its
// earliest reception's, as its time is. Archives before it kept those of
// the station kept first, which an earlier reception kept later left in
// place.
void SqliteArchive::takeStationChannelsFromFirstReceptions() {
  const std::string az = "c" + std::to_string(channel::kAzimuth), el = "c" + std::to_string(channel::kElevation),
                    il = "c" + std::to_string(channel::kIllumination);
  exec("UPDATE telemetry SET " + az + " = coalesce(azimuth, 0), " + el + " = coalesce(elevation, 0), " + il +
       " = coalesce(illumination, 0) WHERE c0 IS NOT NULL AND (" + az + " IS NOT coalesce(azimuth, 0) OR " + el +
       " IS NOT coalesce(elevation, 0) OR " + il + " IS NOT coalesce(illumination, 0))");
  if (sqlite3_changes(db_) > 0) rebuildLevels();
}

// Version 6: every timed frame filed under its content's key, in the key
// table's order (SQLite sorts, on disk when it must).
void SqliteArchive::keyEveryFrame() {
  static const auto blob = [](sqlite3_value* v) {
    return std::span(static_cast<const std::uint8_t*>(sqlite3_value_blob(v)),
                     static_cast<std::size_t>(sqlite3_value_bytes(v)));
  };
  const auto frameHash = [](sqlite3_context* context, int, sqlite3_value** args) {
    sqlite3_result_int64(context, static_cast<std::int64_t>(FrameHash(blob(args[0]), blob(args[1]))));
  };
  const auto keySpan = [](sqlite3_context* context, int, sqlite3_value** args) {
    sqlite3_result_int64(context, KeySpan(sqlite3_value_int64(args[0])));
  };
  constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db_, "tirvane_frame_hash", 2, kPure, nullptr, frameHash, nullptr, nullptr);
  sqlite3_create_function(db_, "tirvane_key_span", 1, kPure, nullptr, keySpan, nullptr, nullptr);
  const auto keys = [](const char* table, int telemetry) {
    return std::string("SELECT tirvane_key_span(f.time_ms), tirvane_frame_hash(h.bytes, f.body), f.id, ") +
           std::to_string(telemetry) + " FROM " + table +
           " f JOIN heads h ON h.id = f.head_id WHERE f.time_ms IS NOT NULL";
  };
  exec("INSERT INTO frame_keys(span, hash, frame_id, telemetry) " + keys("telemetry", 1) + " UNION ALL " +
       keys("other_frames", 0) + " ORDER BY 1, 2, 3");
  sqlite3_create_function(db_, "tirvane_frame_hash", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr);
  sqlite3_create_function(db_, "tirvane_key_span", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr);
}

void SqliteArchive::begin() {
  exec("BEGIN IMMEDIATE");
  inTransaction_ = true;
  // What another program wrote since makes what this one knows stale.
  Statement& version = statement("PRAGMA data_version");
  const std::int64_t now = version.step() ? version.integer(0) : -1;
  version.reset();
  if (now != dataVersion_) {
    dataVersion_ = now;
    loadKnown();
  }
  // Which days the key table holds is asked again: another program may
  // have filed frames since.
  filedSpans_.clear();
}

void SqliteArchive::rollback() {
  for (auto& [sql, stmt] : statements_) stmt->reset();
  if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  inTransaction_ = false;
  // What this connection learnt in the transaction is gone with it.
  dataVersion_ = -1;
  untimed_.clear();
  unfiled_ = {};
  unfiledByKey_.clear();
  filedSpans_.clear();
  tallies_.clear();
  lastTally_ = tallies_.end();
  recount_.clear();
  counted_ = {};
}

void SqliteArchive::loadKnown() {
  heads_.clear();
  Statement& heads = statement("SELECT id, bytes FROM heads");
  while (heads.step()) {
    const auto bytes = heads.blob(1);
    heads_[std::vector<std::uint8_t>(bytes.begin(), bytes.end())] = heads.integer(0);
  }
  heads.reset();
  setIds_.clear();
  setNames_.clear();
  Statement& sets = statement("SELECT id, names FROM station_sets");
  while (sets.step()) {
    setIds_[sets.text(1)] = sets.integer(0);
    setNames_[sets.integer(0)] = sets.text(1);
  }
  sets.reset();
  Statement& last = statement(
      "SELECT max(coalesce((SELECT max(id) FROM telemetry), 0), coalesce((SELECT max(id) FROM other_frames), 0))");
  nextFrameId_ = (last.step() ? last.integer(0) : 0) + 1;
  last.reset();
}

std::int64_t SqliteArchive::stationId(const std::string& name) {
  Statement& find = statement("SELECT id FROM stations WHERE name = ?1");
  find.bind(1, name);
  if (find.step()) {
    const auto id = find.integer(0);
    find.reset();
    return id;
  }
  find.reset();
  statement("INSERT INTO stations(name) VALUES(?1)").bind(1, name).run();
  return sqlite3_last_insert_rowid(db_);
}

std::int64_t SqliteArchive::headId(std::span<const std::uint8_t> head) {
  std::vector<std::uint8_t> key(head.begin(), head.end());
  if (const auto at = heads_.find(key); at != heads_.end()) return at->second;
  statement("INSERT INTO heads(bytes) VALUES(?1)").bind(1, head).run();
  const std::int64_t id = sqlite3_last_insert_rowid(db_);
  heads_.emplace(std::move(key), id);
  return id;
}

std::int64_t SqliteArchive::stationSetId(const std::string& names) {
  if (const auto at = setIds_.find(names); at != setIds_.end()) return at->second;
  statement("INSERT INTO station_sets(names) VALUES(?1)").bind(1, names).run();
  const std::int64_t id = sqlite3_last_insert_rowid(db_);
  setIds_[names] = id;
  setNames_[id] = names;
  return id;
}

std::vector<std::string> SqliteArchive::stations() {
  std::vector<std::string> list;
  Statement q(db_, "SELECT name FROM stations WHERE id IN (SELECT station_id FROM sources) ORDER BY name", path_);
  while (q.step()) list.push_back(q.text(0));
  return list;
}

ArchiveSummary SqliteArchive::summary() {
  ArchiveSummary s;
  const auto count = [&](const char* sql) {
    Statement q(db_, sql, path_);
    return q.step() ? static_cast<std::uint64_t>(q.integer(0)) : 0;
  };
  // The counts kept as each commit changed them; counted where an older
  // archive that could not be brought up to date has none.
  if (count("SELECT count(*) FROM sqlite_schema WHERE name = 'tallies'") > 0) {
    Statement q(db_, "SELECT records, receptions, frames FROM tallies", path_);
    if (q.step()) {
      s.telemetryRecords = static_cast<std::uint64_t>(q.integer(0));
      s.telemetryReceptions = static_cast<std::uint64_t>(q.integer(1));
      s.frames = static_cast<std::uint64_t>(q.integer(2));
    }
  } else {
    s.telemetryRecords = count("SELECT count(*) FROM telemetry");
    s.telemetryReceptions =
        s.telemetryRecords + count("SELECT count(*) FROM more_receptions r JOIN telemetry t ON t.id = r.frame_id");
    s.frames = s.telemetryRecords + count("SELECT count(*) FROM other_frames");
  }
  s.stations = stations();
  {
    Statement q(db_,
                "SELECT min((SELECT min(time_ms) FROM telemetry), (SELECT min(time_ms) FROM other_frames)), "
                "max((SELECT max(time_ms) FROM telemetry), (SELECT max(time_ms) FROM other_frames)), "
                "(SELECT min(time_ms) FROM telemetry), (SELECT min(time_ms) FROM other_frames), "
                "(SELECT max(time_ms) FROM telemetry), (SELECT max(time_ms) FROM other_frames)",
                path_);
    if (q.step()) {
      // min() and max() of several arguments give NULL when any is NULL.
      for (const int column : {2, 3})
        if (!q.isNull(column)) s.firstMs = std::min(s.firstMs.value_or(q.integer(column)), q.integer(column));
      for (const int column : {4, 5})
        if (!q.isNull(column)) s.lastMs = std::max(s.lastMs.value_or(q.integer(column)), q.integer(column));
    }
  }
  {
    Statement q(db_, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()", path_);
    s.sizeBytes = q.step() ? static_cast<std::uint64_t>(q.integer(0)) : 0;
  }
  return s;
}

std::optional<std::pair<std::int64_t, std::int64_t>> SqliteArchive::telemetryTimes() {
  // Each on its own: SQLite reads a lone min() or max() off the index's
  // end, but both in one query from every row.
  Statement q(db_, "SELECT (SELECT min(time_ms) FROM telemetry), (SELECT max(time_ms) FROM telemetry)", path_);
  if (!q.step() || q.isNull(0)) return std::nullopt;
  return std::pair(q.integer(0), q.integer(1));
}

void SqliteArchive::queryTelemetry(const TelemetryQuery& query,
                                   const std::function<void(const ArchivedRecord&)>& each) {
  // Only the columns asked for are read.
  std::vector<int> channels = query.channels;
  if (channels.empty())
    for (int i = 0; i < kChannelCount; ++i) channels.push_back(i);
  std::string columns;
  for (const int c : channels) columns += ", t.c" + std::to_string(c);
  // Every record, at its time and with its earliest reception's station
  // values; or a station's records as that station heard them: at its own
  // earliest reception's time, with that reception's station values.
  std::string sql;
  if (query.station) {
    sql = "WITH mine(frame_id, time_ms, azimuth, elevation, illumination) AS ("
          "SELECT t.id, t.time_ms, t.azimuth, t.elevation, t.illumination FROM telemetry t "
          "WHERE t.time_ms IS NOT NULL AND t.source_id IN (SELECT s.id FROM sources s JOIN stations st "
          "ON st.id = s.station_id WHERE st.name = ?3) "
          "UNION ALL SELECT r.frame_id, t.time_ms + r.delay_ms, r.azimuth, r.elevation, r.illumination "
          "FROM more_receptions r JOIN telemetry t ON t.id = r.frame_id "
          "WHERE t.time_ms IS NOT NULL AND r.delay_ms IS NOT NULL AND r.source_id IN (SELECT s.id FROM sources s "
          "JOIN stations st ON st.id = s.station_id WHERE st.name = ?3)), "
          "first AS (SELECT frame_id, min(time_ms) AS time_ms, azimuth, elevation, illumination FROM mine "
          "GROUP BY frame_id) "
          "SELECT f.time_ms, t.heard_by, f.azimuth, f.elevation, f.illumination" + columns +
          ", t.head_id, t.body FROM first f JOIN telemetry t ON t.id = f.frame_id WHERE f.time_ms >= ?1 AND f.time_ms <= ?2 "
          "ORDER BY f.time_ms, t.id";
  } else {
    sql = "SELECT t.time_ms, t.heard_by, t.azimuth, t.elevation, t.illumination" + columns +
          ", t.head_id, t.body FROM telemetry t WHERE t.time_ms >= ?1 AND t.time_ms <= ?2 ORDER BY t.time_ms, t.id";
  }
  // The frames' heads, read once (a handful), for the order of records of
  // one time.
  std::unordered_map<std::int64_t, std::vector<std::uint8_t>> heads;
  {
    Statement q(db_, "SELECT id, bytes FROM heads", path_);
    while (q.step()) {
      const auto bytes = q.blob(1);
      heads[q.integer(0)].assign(bytes.begin(), bytes.end());
    }
  }
  // The station lists, read once (a handful).
  std::unordered_map<std::int64_t, std::string> sets;
  {
    Statement q(db_, "SELECT id, names FROM station_sets", path_);
    while (q.step()) sets[q.integer(0)] = q.text(1);
  }
  Statement q(db_, sql, path_);
  q.bind(1, query.fromMs.value_or(std::numeric_limits<std::int64_t>::min()))
      .bind(2, query.toMs.value_or(std::numeric_limits<std::int64_t>::max()));
  if (query.station) q.bind(3, *query.station);
  ArchivedRecord record;
  record.values.fill(std::nan(""));
  std::int64_t lastSet = -1;
  store::SameTimeOrder order(each);
  while (q.step()) {
    if (const std::int64_t set = q.integer(1); set != lastSet) {
      lastSet = set;
      record.stations = sets[set];
    }
    record.timeMs = q.integer(0);
    record.stationGiven = 0;
    for (int k = 0; k < 3; ++k)
      if (!q.isNull(2 + k)) record.stationGiven |= static_cast<std::uint8_t>(1u << k);
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const int column = static_cast<int>(i) + 5;
      double& value = record.values[static_cast<std::size_t>(channels[i])];
      value = q.isNull(column) ? std::nan("") : static_cast<double>(q.integer(column)) / 100;
      // A station's own reception gives the station channels (0 where it
      // gave none, as the decoder fills them).
      if (query.station && channels[i] >= channel::kAzimuth && !q.isNull(column)) {
        const int station = 2 + channels[i] - channel::kAzimuth;
        value = q.isNull(station) ? 0.0 : static_cast<double>(q.integer(station)) / 100;
      }
    }
    const int head = static_cast<int>(channels.size()) + 5;
    order.add(record, heads[q.integer(head)], q.blob(head + 1));
  }
  order.finish();
}

// Each item inserted by the statement, in a transaction of their own; how
// many rows were new. Not while a source is being kept.
template <typename Items, typename Bind>
std::size_t SqliteArchive::insertEach(const char* what, const char* sql, const Items& items, Bind bind) {
  if (inSource_) throw ArchiveError(path_ + ": " + what + " are kept between sources");
  exec("BEGIN IMMEDIATE");
  std::size_t added = 0;
  try {
    Statement insert(db_, sql, path_);
    for (const auto& item : items) {
      bind(insert, item);
      insert.step();
      added += static_cast<std::size_t>(sqlite3_changes(db_));
      insert.reset();
    }
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return added;
}

std::size_t SqliteArchive::keepElementSets(const std::vector<ArchivedElementSet>& sets) {
  return insertEach("element sets",
                    "INSERT OR IGNORE INTO element_sets(catalog_number, epoch_ms, name, line1, line2) "
                    "VALUES(?1, ?2, ?3, ?4, ?5)",
                    sets, [](Statement& insert, const ArchivedElementSet& set) {
                      insert.bind(1, std::int64_t{set.catalogNumber}).bind(2, set.epochMs);
                      insert.bind(3, set.name).bind(4, set.line1).bind(5, set.line2);
                    });
}

std::vector<ArchivedElementSet> SqliteArchive::elementSets() {
  std::vector<ArchivedElementSet> sets;
  Statement select(db_,
                   "SELECT catalog_number, epoch_ms, name, line1, line2 FROM element_sets "
                   "ORDER BY catalog_number, epoch_ms",
                   path_);
  while (select.step())
    sets.push_back({static_cast<int>(select.integer(0)), select.integer(1), select.text(2), select.text(3),
                    select.text(4)});
  return sets;
}

std::size_t SqliteArchive::keepLimits(const std::vector<ArchivedLimits>& versions) {
  return insertEach("limits",
                    "INSERT INTO limit_versions(loaded_ms, text) SELECT ?1, ?2 WHERE NOT EXISTS "
                    "(SELECT 1 FROM limit_versions WHERE loaded_ms = ?1 AND text = ?2)",
                    versions, [](Statement& insert, const ArchivedLimits& version) {
                      insert.bind(1, version.loadedMs).bind(2, version.text);
                    });
}

std::size_t SqliteArchive::keepStationPlaces(const std::vector<StationPlace>& places) {
  const std::size_t before = stationPlaces().size();
  insertEach("station places",
             "INSERT INTO station_places(station, place, since_ms) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(station, place) DO UPDATE SET since_ms = min(since_ms, excluded.since_ms)",
             places, [](Statement& insert, const StationPlace& place) {
               insert.bind(1, place.station).bind(2, place.place).bind(3, place.sinceMs);
             });
  return stationPlaces().size() - before;
}

std::vector<StationPlace> SqliteArchive::stationPlaces() {
  std::vector<StationPlace> places;
  Statement select(db_, "SELECT station, place, since_ms FROM station_places ORDER BY station, since_ms, place", path_);
  while (select.step()) places.push_back({select.text(0), select.text(1), select.integer(2)});
  return places;
}

void SqliteArchive::keepFetchMark(const std::string& key, std::int64_t ms) {
  insertEach("fetch marks", "INSERT OR REPLACE INTO fetch_marks(key, newest_ms) VALUES(?1, ?2)",
             std::vector{std::pair{key, ms}}, [](Statement& insert, const std::pair<std::string, std::int64_t>& mark) {
               insert.bind(1, mark.first).bind(2, mark.second);
             });
}

std::optional<std::int64_t> SqliteArchive::fetchMark(const std::string& key) {
  Statement select(db_, "SELECT newest_ms FROM fetch_marks WHERE key = ?1", path_);
  select.bind(1, key);
  if (!select.step()) return std::nullopt;
  return select.integer(0);
}

std::vector<ArchivedLimits> SqliteArchive::limitVersions() {
  std::vector<ArchivedLimits> versions;
  Statement select(db_, "SELECT loaded_ms, text FROM limit_versions ORDER BY loaded_ms, rowid", path_);
  while (select.step()) versions.push_back({select.integer(0), select.text(1)});
  return versions;
}

std::vector<ArchivedFrame> SqliteArchive::telemetryFramesAt(std::int64_t timeMs) {
  std::vector<ArchivedFrame> frames;
  Statement select(db_, "SELECT id, bytes FROM frames WHERE kind = 4 AND time_ms = ?1 ORDER BY id", path_);
  select.bind(1, timeMs);
  while (select.step()) {
    const std::span<const std::uint8_t> bytes = select.blob(1);
    frames.push_back({select.integer(0), {bytes.begin(), bytes.end()}, {}});
  }
  Statement receptions(db_,
                       "SELECT r.station, r.time_ms, r.azimuth, r.elevation, r.illumination, so.kind, so.name "
                       "FROM receptions r JOIN sources so ON so.id = r.source_id WHERE r.frame_id = ?1 "
                       "ORDER BY r.time_ms, r.station, r.source_id, r.offset",
                       path_);
  for (ArchivedFrame& frame : frames) {
    receptions.reset();
    receptions.bind(1, frame.id);
    while (receptions.step()) {
      ArchivedReception r;
      r.station = receptions.text(0);
      if (!receptions.isNull(1)) r.timeMs = receptions.integer(1);
      for (auto [column, into] : {std::pair{2, &r.azimuth}, std::pair{3, &r.elevation}, std::pair{4, &r.illumination}})
        if (!receptions.isNull(column)) *into = receptions.real(column);
      r.sourceKind = receptions.text(5) == "log" ? ArchiveSource::Kind::Log : ArchiveSource::Kind::Stream;
      r.sourceName = receptions.text(6);
      frame.receptions.push_back(std::move(r));
    }
  }
  return frames;
}

std::vector<StationSummary> SqliteArchive::stationSummaries() {
  std::map<std::string, StationSummary> by;
  Statement heard(db_,
                  "WITH t(source_id, time_ms) AS (SELECT source_id, time_ms FROM telemetry UNION ALL "
                  "SELECT r.source_id, t.time_ms + r.delay_ms FROM more_receptions r JOIN telemetry t ON t.id = r.frame_id) "
                  "SELECT st.name, count(*), min(t.time_ms), max(t.time_ms) FROM t "
                  "JOIN sources so ON so.id = t.source_id JOIN stations st ON st.id = so.station_id GROUP BY st.name",
                  path_);
  while (heard.step()) {
    StationSummary& s = by[heard.text(0)];
    s.station = heard.text(0);
    s.receptions = static_cast<std::uint64_t>(heard.integer(1));
    if (!heard.isNull(2)) s.firstMs = heard.integer(2), s.lastMs = heard.integer(3);
  }
  // A set of one name is a station's alone.
  Statement only(db_,
                 "SELECT s.names, count(*) FROM telemetry t JOIN station_sets s ON s.id = t.heard_by "
                 "WHERE instr(s.names, ',') = 0 GROUP BY t.heard_by",
                 path_);
  while (only.step())
    if (const auto it = by.find(only.text(0)); it != by.end()) it->second.onlyItHeard = static_cast<std::uint64_t>(only.integer(1));
  std::vector<StationSummary> list;
  for (auto& [name, summary] : by) list.push_back(std::move(summary));
  return list;
}

}  // namespace sqlite_store

std::unique_ptr<Archive> OpenSqliteArchive(const std::string& path, int waitMs, ArchiveUse use) {
  return std::make_unique<sqlite_store::SqliteArchive>(path, waitMs, use == ArchiveUse::Read);
}

}  // namespace tirvane
