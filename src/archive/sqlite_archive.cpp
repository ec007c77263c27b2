// The archive in one SQLite database, written ahead (WAL), so that readers
// never wait for a writer and a killed writer loses only its open
// transaction.
//
// Schema 2. A mission is millions of frames, so what each costs counts:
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
//   levels          for each span of each width of kLevelWidthsMs holding
//                   records: how many, and each channel's minimum and
//                   maximum (packed: an index the program keeps)
// Frame ids are unique across telemetry and other_frames. Views give it all
// in plain terms: frames (kind, time, bytes whole), receptions (every one,
// with station name and time), telemetry_values (times, station lists,
// values in their units).
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/archive.h"
#include "decoder/value_text.h"

namespace tirvane {
namespace {

constexpr int kSchemaVersion = 2;
// PRAGMA application_id: "TIR2". A database without it is no archive.
constexpr int kApplicationId = 0x54495232;
constexpr auto kTelemetryKind = static_cast<std::int64_t>(FrameKind::Telemetry);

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

std::string ChannelColumns(const char* prefix, const char* suffix) {
  std::string columns;
  for (int i = 0; i < kChannelCount; ++i) columns += std::string(prefix) + "c" + std::to_string(i) + suffix;
  return columns;
}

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

// SQLite's words for what failed, with the system's where it has them
// ("disk I/O error (File too large)").
std::string ErrorText(sqlite3* db) {
  std::string text = sqlite3_errmsg(db);
  if (const int code = sqlite3_system_errno(db); code != 0 && (sqlite3_extended_errcode(db) & 0xFF) == SQLITE_IOERR)
    text += std::string(" (") + std::strerror(code) + ")";
  return text;
}

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql, const std::string& path) : db_(db), path_(path) {
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
      throw ArchiveError(path_ + ": " + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& bind(int i, double v) {
    if (std::isnan(v)) sqlite3_bind_null(stmt_, i);
    else sqlite3_bind_double(stmt_, i, v);
    return *this;
  }
  Statement& bind(int i, std::optional<std::int64_t> v) {
    if (v) sqlite3_bind_int64(stmt_, i, *v);
    else sqlite3_bind_null(stmt_, i);
    return *this;
  }
  Statement& bind(int i, std::optional<double> v) { return v ? bind(i, *v) : bindNull(i); }
  Statement& bind(int i, std::string_view v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bind(int i, std::span<const std::uint8_t> v) {
    sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    return *this;
  }
  Statement& bindNull(int i) {
    sqlite3_bind_null(stmt_, i);
    return *this;
  }
  // The next row: true while there is one.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const std::string message = ErrorText(db_);
    sqlite3_reset(stmt_);
    throw ArchiveError(path_ + ": " + message);
  }
  // Runs it once; its parameters stay bound (a statement run again and
  // again binds every one anew, which costs less than clearing them).
  void run() {
    step();
    sqlite3_reset(stmt_);
  }
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  double real(int column) const {
    return isNull(column) ? std::nan("") : sqlite3_column_double(stmt_, column);
  }
  std::span<const std::uint8_t> blob(int column) const {
    const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    return {b, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
  }
  std::string text(int column) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  const std::string& path_;
};

// The list "A,C" with `name` in its place ("A,B,C"); nullopt when it holds
// the name already.
std::optional<std::string> WithStation(const std::string& list, const std::string& name) {
  std::vector<std::string> names;
  for (std::size_t start = 0; start <= list.size() && !list.empty();) {
    const auto comma = std::min(list.find(',', start), list.size());
    names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  const auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at != names.end() && *at == name) return std::nullopt;
  names.insert(at, name);
  std::string joined;
  for (const auto& n : names) joined += (joined.empty() ? "" : ",") + n;
  return joined;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One channel's least and greatest value over a span, in hundredths.
struct Extremes {
  std::int64_t min = std::numeric_limits<std::int64_t>::max();
  std::int64_t max = std::numeric_limits<std::int64_t>::min();
  bool any() const { return min <= max; }
  void add(std::int64_t v) {
    min = std::min(min, v);
    max = std::max(max, v);
  }
  void add(const Extremes& e) {
    if (e.any()) add(e.min), add(e.max);
  }
};

struct SpanTally {
  std::uint64_t records = 0;
  std::array<Extremes, kChannelCount> channels;
  void add(const SpanTally& other) {
    records += other.records;
    for (std::size_t i = 0; i < channels.size(); ++i) channels[i].add(other.channels[i]);
  }
};

// A span's extremes packed as the levels keep them: for each channel a
// varint, 0 for no value, else the zigzagged minimum plus one, followed by
// the varint of maximum minus minimum. Spans of quiet channels take a byte
// or two a channel.
std::vector<std::uint8_t> Pack(const SpanTally& tally) {
  std::vector<std::uint8_t> bytes;
  const auto varint = [&](std::uint64_t v) {
    for (; v >= 0x80; v >>= 7) bytes.push_back(static_cast<std::uint8_t>(v | 0x80));
    bytes.push_back(static_cast<std::uint8_t>(v));
  };
  for (const Extremes& e : tally.channels) {
    if (!e.any()) {
      varint(0);
      continue;
    }
    const auto zigzag = (static_cast<std::uint64_t>(e.min) << 1) ^ static_cast<std::uint64_t>(e.min >> 63);
    varint(zigzag + 1);
    varint(static_cast<std::uint64_t>(e.max) - static_cast<std::uint64_t>(e.min));
  }
  return bytes;
}

// False when the bytes are not what Pack makes (a damaged or foreign row).
bool Unpack(std::span<const std::uint8_t> bytes, SpanTally& tally) {
  std::size_t at = 0;
  const auto varint = [&](std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
      const std::uint8_t b = bytes[at++];
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  };
  for (Extremes& e : tally.channels) {
    std::uint64_t first = 0, spread = 0;
    if (!varint(first)) return false;
    if (first == 0) {
      e = Extremes{};
      continue;
    }
    if (!varint(spread)) return false;
    const std::uint64_t zigzag = first - 1;
    e.min = static_cast<std::int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
    e.max = static_cast<std::int64_t>(static_cast<std::uint64_t>(e.min) + spread);
  }
  return at == bytes.size();
}

std::int64_t SpanStart(std::int64_t timeMs, std::int64_t width) {
  const std::int64_t q = timeMs / width;
  return (q - (timeMs % width < 0 ? 1 : 0)) * width;
}

// A frame the archive holds, as the one-frame rule finds it: by the hash
// of its bytes (head and body hashed one after the other); the bytes
// themselves are compared in the archive only when the hashes are equal.
struct KnownFrame {
  std::int64_t id = 0;
  std::int64_t timeMs = 0;
  bool telemetry = false;
};

std::uint64_t FrameHash(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body) {
  return ContentHash(body, ContentHash(head));
}

// A statement's text for each of the two frame tables.
struct PerTable {
  std::string telemetry, other;
  const char* of(bool isTelemetry) const { return (isTelemetry ? telemetry : other).c_str(); }
};
PerTable ForBoth(const std::string& sql) {
  const auto replaced = [&](const std::string& table) {
    std::string s = sql;
    for (std::size_t at; (at = s.find("$T")) != std::string::npos;) s.replace(at, 2, table);
    return s;
  };
  return {replaced("telemetry"), replaced("other_frames")};
}

class SqliteArchive final : public Archive {
 public:
  SqliteArchive(std::string path, int waitMs) : path_(std::move(path)), waitMs_(waitMs) {
    try {
      open();
    } catch (...) {
      statements_.clear();
      sqlite3_close_v2(db_);
      throw;
    }
  }
  ~SqliteArchive() override {
    if (inSource_) abandonSource();
    statements_.clear();
    sqlite3_close_v2(db_);
  }

  bool beginSource(const ArchiveSource& source) override;
  void addFrame(FrameKind kind, std::span<const std::uint8_t> bytes, const ArchiveReception& reception,
                const TelemetryRecord* record) override;
  void commitSource() override;
  void flush() override;
  void abandonSource() override;
  const ArchiveCounts& counts() const override { return counts_; }
  ArchiveSummary summary() override;
  std::optional<std::pair<std::int64_t, std::int64_t>> telemetryTimes() override;
  void queryTelemetry(const TelemetryQuery& query,
                      const std::function<void(const ArchivedRecord&)>& each) override;
  void queryLevels(std::int64_t widthMs, const TelemetryQuery& query,
                   const std::function<void(const ArchiveSpan&)>& each) override;
  const std::string& path() const override { return path_; }

 private:
  void open();
  void upgradeFromVersion1();
  void exec(const char* sql);
  void exec(const std::string& sql) { exec(sql.c_str()); }
  void begin();
  void rollback();
  std::int64_t stationId(const std::string& name);
  std::int64_t headId(std::span<const std::uint8_t> head);
  std::int64_t stationSetId(const std::string& names);
  void loadKnown();
  void loadWindow(std::int64_t fromMs, std::int64_t toMs);
  void coverWindow(std::int64_t timeMs);
  KnownFrame* findTimed(std::uint64_t hash, std::span<const std::uint8_t> bytes, std::int64_t timeMs);
  // Whether the kept frame's bytes are these.
  bool sameBytes(const KnownFrame& frame, std::span<const std::uint8_t> bytes);
  bool heardAlready(const KnownFrame& frame, std::int64_t delay);
  void moveEarlier(KnownFrame& frame, const ArchiveReception& reception);
  using Values = std::array<std::optional<std::int64_t>, kChannelCount>;  // in hundredths
  // `head`: how many of the bytes are the AX.25 head.
  std::int64_t insertFrame(FrameKind kind, std::span<const std::uint8_t> bytes, std::size_t head,
                           const ArchiveReception& reception, const Values* values);
  void tally(std::int64_t timeMs, const Values& values);
  void writeLevels();
  void writeSpan(std::int64_t widthMs, std::int64_t startMs, const SpanTally& tally);
  bool readSpan(std::int64_t widthMs, std::int64_t startMs, SpanTally& tally);
  void recountSpan(std::int64_t widthMs, std::int64_t startMs);
  void rebuildLevels();
  // Each statement prepared once, found again by its text's address (the
  // texts are literals, or a text made once): no text is built or compared
  // per frame.
  Statement& statement(const char* sql) {
    auto& slot = statements_[sql];
    if (!slot) slot = std::make_unique<Statement>(db_, sql, path_);
    return *slot;
  }

  std::string path_;
  int waitMs_;
  sqlite3* db_ = nullptr;
  std::map<const char*, std::unique_ptr<Statement>> statements_;
  std::string stationName_;
  bool inSource_ = false;
  bool inTransaction_ = false;
  std::int64_t sourceId_ = 0;
  std::int64_t stationId_ = 0;
  ArchiveCounts counts_;

  // What this connection knows of the archive, good while no other program
  // has written to it (PRAGMA data_version tells).
  std::int64_t dataVersion_ = -1;
  std::int64_t nextFrameId_ = 1;
  std::map<std::vector<std::uint8_t>, std::int64_t> heads_;
  std::unordered_map<std::string, std::int64_t> setIds_;
  std::unordered_map<std::int64_t, std::string> setNames_;
  // The frames heard within kSameFrameMs of the receptions being added,
  // by the hash of their bytes: the one-frame rule looks here, not in the
  // database, frame by frame.
  std::unordered_multimap<std::uint64_t, KnownFrame> window_;
  std::int64_t windowFrom_ = 0, windowTo_ = -1;
  // Untimed frames of the source being kept (only those are one frame).
  std::unordered_multimap<std::uint64_t, KnownFrame> untimed_;
  // Spans of the finest level with records added since the last write, and
  // those to count again from the records (a record's time moved).
  std::map<std::int64_t, SpanTally> tallies_;
  std::map<std::int64_t, SpanTally>::iterator lastTally_ = tallies_.end();
  std::set<std::int64_t> recount_;
};

void SqliteArchive::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    sqlite3_free(message);
    throw ArchiveError(path_ + ": " + ErrorText(db_));
  }
}

void SqliteArchive::open() {
  std::error_code ec;
  const bool existed = std::filesystem::exists(path_, ec);
  if (!existed) {
    const auto folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  }
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw ArchiveError(path_ + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Another program writing (a recorder and an import) is waited for.
  sqlite3_busy_timeout(db_, waitMs_);

  // What the file is, read before anything is written to it.
  int applicationId = 0, version = 0;
  bool empty = true;
  try {
    Statement id(db_, "PRAGMA application_id", path_);
    if (id.step()) applicationId = static_cast<int>(id.integer(0));
    Statement user(db_, "PRAGMA user_version", path_);
    if (user.step()) version = static_cast<int>(user.integer(0));
    Statement objects(db_, "SELECT count(*) FROM sqlite_schema", path_);
    if (objects.step()) empty = objects.integer(0) == 0;
  } catch (const ArchiveError& error) {
    // Only a file that is no database is called so; a database that cannot
    // be read (its folder not writable for the journal, a lock) says why.
    const bool notADatabase = (sqlite3_extended_errcode(db_) & 0xFF) == SQLITE_NOTADB;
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

  // Larger pages than SQLite's default leave less unused at their ends:
  // telemetry rows are long. Only a new archive takes it.
  if (empty) exec("PRAGMA page_size = 16384");
  exec("PRAGMA journal_mode = WAL");
  exec("PRAGMA synchronous = NORMAL");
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
      exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
      exec("COMMIT");
    } catch (...) {
      statements_.clear();
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    statements_.clear();
    dataVersion_ = -1;
  }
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
    window_.clear();
    windowTo_ = windowFrom_ - 1;
  }
}

void SqliteArchive::rollback() {
  for (auto& [sql, stmt] : statements_) stmt->reset();
  if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  inTransaction_ = false;
  // What this connection learnt in the transaction is gone with it.
  dataVersion_ = -1;
  window_.clear();
  windowTo_ = windowFrom_ - 1;
  untimed_.clear();
  tallies_.clear();
  lastTally_ = tallies_.end();
  recount_.clear();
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

void SqliteArchive::loadWindow(std::int64_t fromMs, std::int64_t toMs) {
  static const PerTable sql = ForBoth(
      "SELECT f.id, f.time_ms, h.bytes, f.body FROM $T f JOIN heads h ON h.id = f.head_id "
      "WHERE f.time_ms >= ?1 AND f.time_ms <= ?2");
  for (const bool telemetry : {true, false}) {
    Statement& frames = statement(sql.of(telemetry));
    frames.bind(1, fromMs).bind(2, toMs);
    while (frames.step())
      window_.emplace(FrameHash(frames.blob(2), frames.blob(3)),
                      KnownFrame{frames.integer(0), frames.integer(1), telemetry});
    frames.reset();
  }
}

void SqliteArchive::coverWindow(std::int64_t timeMs) {
  // Loaded half an hour ahead at a time, so that a pass costs a query or
  // two; a window grown past six hours, or left behind, starts afresh.
  constexpr std::int64_t kAhead = 30 * 60 * 1000, kLongest = 6 * 60 * 60 * 1000;
  const std::int64_t from = timeMs - kSameFrameMs, to = timeMs + kSameFrameMs;
  if (from >= windowFrom_ && to <= windowTo_) return;
  if (windowTo_ < windowFrom_ || to < windowFrom_ || from > windowTo_ || windowTo_ - windowFrom_ > kLongest) {
    window_.clear();
    loadWindow(from, to + kAhead);
    windowFrom_ = from;
    windowTo_ = to + kAhead;
    return;
  }
  if (from < windowFrom_) {
    loadWindow(from, windowFrom_ - 1);
    windowFrom_ = from;
  }
  if (to > windowTo_) {
    loadWindow(windowTo_ + 1, to + kAhead);
    windowTo_ = to + kAhead;
  }
}

KnownFrame* SqliteArchive::findTimed(std::uint64_t hash, std::span<const std::uint8_t> bytes, std::int64_t timeMs) {
  coverWindow(timeMs);
  KnownFrame* nearest = nullptr;
  const auto [first, last] = window_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    KnownFrame& frame = it->second;
    const std::int64_t apart = std::abs(frame.timeMs - timeMs);
    if (apart > kSameFrameMs || (nearest && apart >= std::abs(nearest->timeMs - timeMs))) continue;
    if (sameBytes(frame, bytes)) nearest = &frame;
  }
  return nearest;
}

bool SqliteArchive::sameBytes(const KnownFrame& frame, std::span<const std::uint8_t> bytes) {
  static const PerTable sql =
      ForBoth("SELECT h.bytes, f.body FROM $T f JOIN heads h ON h.id = f.head_id WHERE f.id = ?1");
  Statement& kept = statement(sql.of(frame.telemetry));
  kept.bind(1, frame.id);
  bool same = false;
  if (kept.step()) {
    const auto head = kept.blob(0), body = kept.blob(1);
    same = head.size() + body.size() == bytes.size() && std::ranges::equal(head, bytes.first(head.size())) &&
           std::ranges::equal(body, bytes.subspan(head.size()));
  }
  kept.reset();
  return same;
}

bool SqliteArchive::beginSource(const ArchiveSource& source) {
  counts_ = ArchiveCounts{};
  begin();
  inSource_ = true;
  untimed_.clear();
  try {
    stationId_ = stationId(source.station);
    stationName_ = source.station;
    const bool log = source.kind == ArchiveSource::Kind::Log;
    if (log) {
      Statement& kept = statement(
          "SELECT 1 FROM sources WHERE kind = 'log' AND station_id = ?1 AND content_hash = ?2 AND size = ?3");
      kept.bind(1, stationId_)
          .bind(2, static_cast<std::int64_t>(source.contentHash))
          .bind(3, static_cast<std::int64_t>(source.size));
      const bool there = kept.step();
      kept.reset();
      if (there) {
        abandonSource();
        return false;
      }
    }
    Statement& insert = statement(
        "INSERT INTO sources(station_id, kind, name, content_hash, size, kept_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind(1, stationId_).bind(2, std::string_view(log ? "log" : "live")).bind(3, source.name);
    if (log) insert.bind(4, static_cast<std::int64_t>(source.contentHash)).bind(5, static_cast<std::int64_t>(source.size));
    else insert.bindNull(4).bindNull(5);
    insert.bind(6, NowMs()).run();
    sourceId_ = sqlite3_last_insert_rowid(db_);
    // A live session holds no transaction while it waits for frames: other
    // programs write meanwhile.
    if (!log) flush();
  } catch (...) {
    abandonSource();
    throw;
  }
  return true;
}

void SqliteArchive::tally(std::int64_t timeMs, const Values& values) {
  // Records come in time order mostly: the span of the last one first.
  const std::int64_t start = SpanStart(timeMs, kLevelWidthsMs[0]);
  if (lastTally_ == tallies_.end() || lastTally_->first != start) lastTally_ = tallies_.try_emplace(start).first;
  SpanTally& span = lastTally_->second;
  ++span.records;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i]) span.channels[i].add(*values[i]);
}

std::optional<std::int64_t> StationHundredths(const std::optional<double>& v) {
  return v ? Hundredths(*v) : std::nullopt;
}

// Whether this station heard the frame at this time before (a live
// session's log imported after it): the same reception, not another.
bool SqliteArchive::heardAlready(const KnownFrame& frame, std::int64_t delay) {
  static const PerTable first = ForBoth(
      "SELECT 1 FROM $T f JOIN sources s ON s.id = f.source_id WHERE f.id = ?1 AND s.station_id = ?2");
  if (delay == 0) {
    Statement& same = statement(first.of(frame.telemetry));
    same.bind(1, frame.id).bind(2, stationId_);
    const bool known = same.step();
    same.reset();
    if (known) return true;
  }
  Statement& later = statement(
      "SELECT 1 FROM more_receptions r JOIN sources s ON s.id = r.source_id "
      "WHERE r.frame_id = ?1 AND r.delay_ms = ?3 AND s.station_id = ?2 LIMIT 1");
  later.bind(1, frame.id).bind(2, stationId_).bind(3, delay);
  const bool known = later.step();
  later.reset();
  return known;
}

// A reception earlier than any so far: it becomes the frame's first, the
// frame's time moves to it (and its record from one span of the levels to
// another), and the one that was first joins the later ones.
void SqliteArchive::moveEarlier(KnownFrame& frame, const ArchiveReception& reception) {
  const std::int64_t earlier = frame.timeMs - *reception.timeMs;
  statement("UPDATE more_receptions SET delay_ms = delay_ms + ?2 WHERE frame_id = ?1")
      .bind(1, frame.id)
      .bind(2, earlier)
      .run();
  static const PerTable demote = ForBoth(
      "INSERT INTO more_receptions(frame_id, source_id, offset, azimuth, elevation, illumination, delay_ms) "
      "SELECT id, source_id, offset, azimuth, elevation, illumination, ?2 FROM $T WHERE id = ?1");
  statement(demote.of(frame.telemetry)).bind(1, frame.id).bind(2, earlier).run();
  static const PerTable promote = ForBoth(
      "UPDATE $T SET time_ms = ?2, source_id = ?3, offset = ?4, azimuth = ?5, elevation = ?6, illumination = ?7 "
      "WHERE id = ?1");
  statement(promote.of(frame.telemetry))
      .bind(1, frame.id)
      .bind(2, *reception.timeMs)
      .bind(3, sourceId_)
      .bind(4, static_cast<std::int64_t>(reception.offset))
      .bind(5, StationHundredths(reception.azimuth))
      .bind(6, StationHundredths(reception.elevation))
      .bind(7, StationHundredths(reception.illumination))
      .run();
  if (frame.telemetry) {
    recount_.insert(SpanStart(frame.timeMs, kLevelWidthsMs[0]));
    recount_.insert(SpanStart(*reception.timeMs, kLevelWidthsMs[0]));
  }
  frame.timeMs = *reception.timeMs;
}

std::int64_t SqliteArchive::insertFrame(FrameKind kind, std::span<const std::uint8_t> bytes, std::size_t head,
                                        const ArchiveReception& reception, const Values* values) {
  const bool telemetry = kind == FrameKind::Telemetry;
  const std::int64_t id = nextFrameId_++;
  Statement& insert = statement(
      telemetry ? TelemetryInsert().c_str()
                : "INSERT INTO other_frames(id, time_ms, head_id, body, source_id, offset, azimuth, elevation, "
                  "illumination, kind) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  insert.bind(1, id)
      .bind(2, reception.timeMs)
      .bind(3, headId(bytes.first(head)))
      .bind(4, bytes.subspan(head))
      .bind(5, sourceId_)
      .bind(6, static_cast<std::int64_t>(reception.offset))
      .bind(7, StationHundredths(reception.azimuth))
      .bind(8, StationHundredths(reception.elevation))
      .bind(9, StationHundredths(reception.illumination));
  if (telemetry) {
    insert.bind(10, stationSetId(stationName_));
    for (int i = 0; i < kChannelCount; ++i)
      insert.bind(i + 11, values ? (*values)[static_cast<std::size_t>(i)] : std::nullopt);
  } else {
    insert.bind(10, static_cast<std::int64_t>(kind));
  }
  insert.run();
  return id;
}

void SqliteArchive::addFrame(FrameKind kind, std::span<const std::uint8_t> bytes,
                             const ArchiveReception& reception, const TelemetryRecord* record) {
  if (!inTransaction_) begin();
  const std::size_t head = Ax25HeadLength(bytes);
  const std::uint64_t hash = FrameHash(bytes.first(head), bytes.subspan(head));
  const bool telemetry = kind == FrameKind::Telemetry;
  KnownFrame* frame = nullptr;
  if (reception.timeMs) {
    frame = findTimed(hash, bytes, *reception.timeMs);
  } else {
    // Untimed: one frame only with an identical untimed frame of this source.
    const auto [first, last] = untimed_.equal_range(hash);
    for (auto it = first; it != last && !frame; ++it)
      if (sameBytes(it->second, bytes)) frame = &it->second;
  }

  if (!frame) {
    Values values;
    if (telemetry && record)
      for (std::size_t i = 0; i < values.size(); ++i) values[i] = Hundredths(record->values[i]);
    const std::int64_t id = insertFrame(kind, bytes, head, reception, telemetry && record ? &values : nullptr);
    const KnownFrame known{id, reception.timeMs.value_or(0), telemetry};
    if (reception.timeMs) window_.emplace(hash, known);
    else untimed_.emplace(hash, known);
    if (telemetry) {
      if (reception.timeMs && record) tally(*reception.timeMs, values);
      ++counts_.newRecords;
    } else {
      ++counts_.otherFrames;
    }
    ++counts_.receptions;
    return;
  }

  if (telemetry) ++counts_.keptRecords;
  const std::optional<std::int64_t> delay =
      reception.timeMs ? std::optional(*reception.timeMs - frame->timeMs) : std::nullopt;
  // Untimed copies in one log are receptions of their own.
  if (delay && *delay >= 0 && heardAlready(*frame, *delay)) return;
  if (telemetry) {
    // The record names every station that heard it.
    Statement& heardBy = statement("SELECT heard_by FROM telemetry WHERE id = ?1");
    heardBy.bind(1, frame->id);
    const std::int64_t set = heardBy.step() ? heardBy.integer(0) : 0;
    heardBy.reset();
    if (const auto more = WithStation(setNames_[set], stationName_))
      statement("UPDATE telemetry SET heard_by = ?2 WHERE id = ?1").bind(1, frame->id).bind(2, stationSetId(*more)).run();
  }
  ++counts_.receptions;
  if (delay && *delay < 0) {
    moveEarlier(*frame, reception);
    return;
  }
  statement(
      "INSERT INTO more_receptions(frame_id, source_id, offset, azimuth, elevation, illumination, delay_ms) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(1, frame->id)
      .bind(2, sourceId_)
      .bind(3, static_cast<std::int64_t>(reception.offset))
      .bind(4, StationHundredths(reception.azimuth))
      .bind(5, StationHundredths(reception.elevation))
      .bind(6, StationHundredths(reception.illumination))
      .bind(7, delay)
      .run();
}

bool SqliteArchive::readSpan(std::int64_t widthMs, std::int64_t startMs, SpanTally& tally) {
  Statement& read = statement("SELECT records, extremes FROM levels WHERE width_ms = ?1 AND start_ms = ?2");
  read.bind(1, widthMs).bind(2, startMs);
  bool found = false;
  if (read.step()) {
    SpanTally kept;
    found = Unpack(read.blob(1), kept);
    if (found) {
      kept.records = static_cast<std::uint64_t>(read.integer(0));
      tally.add(kept);
    }
  }
  read.reset();
  return found;
}

void SqliteArchive::writeSpan(std::int64_t widthMs, std::int64_t startMs, const SpanTally& tally) {
  if (tally.records == 0) {
    statement("DELETE FROM levels WHERE width_ms = ?1 AND start_ms = ?2").bind(1, widthMs).bind(2, startMs).run();
    return;
  }
  const std::vector<std::uint8_t> packed = Pack(tally);
  statement("INSERT OR REPLACE INTO levels(width_ms, start_ms, records, extremes) VALUES(?1, ?2, ?3, ?4)")
      .bind(1, widthMs)
      .bind(2, startMs)
      .bind(3, static_cast<std::int64_t>(tally.records))
      .bind(4, std::span<const std::uint8_t>(packed))
      .run();
}

void SqliteArchive::writeLevels() {
  if (tallies_.empty() && recount_.empty()) return;
  std::set<std::int64_t> touched(recount_);
  // New records join what their spans held.
  for (auto& [start, span] : tallies_) {
    touched.insert(start);
    if (recount_.count(start)) continue;  // counted afresh below
    readSpan(kLevelWidthsMs[0], start, span);
    writeSpan(kLevelWidthsMs[0], start, span);
  }
  for (const std::int64_t start : recount_) recountSpan(kLevelWidthsMs[0], start);
  // Each wider span from the narrower ones within it.
  for (std::size_t level = 1; level < kLevelWidthsMs.size(); ++level) {
    std::set<std::int64_t> wider;
    for (const std::int64_t start : touched) wider.insert(SpanStart(start, kLevelWidthsMs[level]));
    for (const std::int64_t start : wider) recountSpan(kLevelWidthsMs[level], start);
    touched = std::move(wider);
  }
  tallies_.clear();
  lastTally_ = tallies_.end();
  recount_.clear();
}

// A span counted again: the finest from the records in it, a wider one from
// the spans of the level below.
void SqliteArchive::recountSpan(std::int64_t widthMs, std::int64_t startMs) {
  SpanTally tally;
  if (widthMs == kLevelWidthsMs[0]) {
    static const std::string sql =
        "SELECT " + ChannelColumns("", ", ") + "1 FROM telemetry WHERE time_ms >= ?1 AND time_ms < ?2";
    Statement& records = statement(sql.c_str());
    records.bind(1, startMs).bind(2, startMs + widthMs);
    while (records.step()) {
      ++tally.records;
      for (int i = 0; i < kChannelCount; ++i)
        if (!records.isNull(i)) tally.channels[static_cast<std::size_t>(i)].add(records.integer(i));
    }
    records.reset();
  } else {
    const auto narrower = *(std::find(kLevelWidthsMs.begin(), kLevelWidthsMs.end(), widthMs) - 1);
    Statement& spans = statement(
        "SELECT records, extremes FROM levels WHERE width_ms = ?1 AND start_ms >= ?2 AND start_ms < ?3");
    spans.bind(1, narrower).bind(2, startMs).bind(3, startMs + widthMs);
    while (spans.step()) {
      SpanTally span;
      if (!Unpack(spans.blob(1), span)) continue;
      span.records = static_cast<std::uint64_t>(spans.integer(0));
      tally.add(span);
    }
    spans.reset();
  }
  writeSpan(widthMs, startMs, tally);
}

void SqliteArchive::rebuildLevels() {
  exec("DELETE FROM levels");
  Statement times(db_, "SELECT DISTINCT time_ms / ?1 FROM telemetry WHERE time_ms IS NOT NULL", path_);
  times.bind(1, kLevelWidthsMs[0]);
  while (times.step()) {
    // Division rounds toward zero: before 1970 the span may be the one below.
    const std::int64_t start = times.integer(0) * kLevelWidthsMs[0];
    recount_.insert(start);
    recount_.insert(SpanStart(start - 1, kLevelWidthsMs[0]));
  }
  writeLevels();
}

void SqliteArchive::commitSource() {
  if (!inSource_) return;
  flush();
  inSource_ = false;
}

void SqliteArchive::flush() {
  if (!inTransaction_) return;
  writeLevels();
  exec("COMMIT");
  inTransaction_ = false;
}

void SqliteArchive::abandonSource() {
  if (!inSource_) return;
  inSource_ = false;
  rollback();
}

ArchiveSummary SqliteArchive::summary() {
  ArchiveSummary s;
  const auto count = [&](const char* sql) {
    Statement q(db_, sql, path_);
    return q.step() ? static_cast<std::uint64_t>(q.integer(0)) : 0;
  };
  s.telemetryRecords = count("SELECT count(*) FROM telemetry");
  s.telemetryReceptions =
      s.telemetryRecords + count("SELECT count(*) FROM more_receptions r JOIN telemetry t ON t.id = r.frame_id");
  s.frames = s.telemetryRecords + count("SELECT count(*) FROM other_frames");
  {
    Statement q(db_, "SELECT name FROM stations WHERE id IN (SELECT station_id FROM sources) ORDER BY name", path_);
    while (q.step()) s.stations.push_back(q.text(0));
  }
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
  for (const int c : channels) columns += ", c" + std::to_string(c);
  const std::string sql = "SELECT time_ms, heard_by, (azimuth IS NOT NULL) | (elevation IS NOT NULL) << 1 | "
                          "(illumination IS NOT NULL) << 2" + columns +
                          " FROM telemetry WHERE time_ms >= ?1 AND time_ms <= ?2 ORDER BY time_ms, id";
  // The station lists, read once (a handful).
  std::unordered_map<std::int64_t, std::pair<std::string, bool>> sets;  // names, heard by the station asked for
  {
    Statement q(db_, "SELECT id, names FROM station_sets", path_);
    while (q.step()) {
      std::string names = q.text(1);
      const bool heard = !query.station || !WithStation(names, *query.station);
      sets[q.integer(0)] = {std::move(names), heard};
    }
  }
  Statement q(db_, sql, path_);
  q.bind(1, query.fromMs.value_or(std::numeric_limits<std::int64_t>::min()))
      .bind(2, query.toMs.value_or(std::numeric_limits<std::int64_t>::max()));
  ArchivedRecord record;
  record.values.fill(std::nan(""));
  std::int64_t lastSet = -1;
  bool heard = true;
  while (q.step()) {
    if (const std::int64_t set = q.integer(1); set != lastSet) {
      lastSet = set;
      const auto& [names, byStation] = sets[set];
      record.stations = names;
      heard = byStation;
    }
    if (!heard) continue;
    record.timeMs = q.integer(0);
    record.stationGiven = static_cast<std::uint8_t>(q.integer(2));
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const int column = static_cast<int>(i) + 3;
      record.values[static_cast<std::size_t>(channels[i])] =
          q.isNull(column) ? std::nan("") : static_cast<double>(q.integer(column)) / 100;
    }
    each(record);
  }
}

void SqliteArchive::queryLevels(std::int64_t widthMs, const TelemetryQuery& query,
                                const std::function<void(const ArchiveSpan&)>& each) {
  std::vector<int> channels = query.channels;
  if (channels.empty())
    for (int i = 0; i < kChannelCount; ++i) channels.push_back(i);
  Statement q(db_,
              "SELECT start_ms, records, extremes FROM levels WHERE width_ms = ?1 AND start_ms >= ?2 "
              "AND start_ms <= ?3 ORDER BY start_ms",
              path_);
  q.bind(1, widthMs)
      .bind(2, query.fromMs.value_or(std::numeric_limits<std::int64_t>::min()))
      .bind(3, query.toMs.value_or(std::numeric_limits<std::int64_t>::max()));
  ArchiveSpan span;
  span.widthMs = widthMs;
  span.min.fill(std::nan(""));
  span.max.fill(std::nan(""));
  SpanTally tally;
  while (q.step()) {
    if (!Unpack(q.blob(2), tally)) continue;
    span.startMs = q.integer(0);
    span.records = static_cast<std::uint64_t>(q.integer(1));
    for (const int c : channels) {
      const Extremes& e = tally.channels[static_cast<std::size_t>(c)];
      span.min[static_cast<std::size_t>(c)] = e.any() ? static_cast<double>(e.min) / 100 : std::nan("");
      span.max[static_cast<std::size_t>(c)] = e.any() ? static_cast<double>(e.max) / 100 : std::nan("");
    }
    each(span);
  }
}

}  // namespace

std::unique_ptr<Archive> OpenSqliteArchive(const std::string& path, int waitMs) {
  return std::make_unique<SqliteArchive>(path, waitMs);
}

}  // namespace tirvane
