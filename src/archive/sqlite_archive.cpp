// The archive in one SQLite database, written ahead (WAL), so that readers
// never wait for a writer and a killed writer loses only its open
// transaction.
//
// Schema 1:
//   stations    id, name
//   sources     id, station, kind, name, content hash, size, when kept:
//               one row a log (station and content unique) or live session
//   frames      id, kind, AX.25 bytes, hash of the bytes, first and last
//               reception time (ms; NULL: heard without a time)
//   receptions  frame, source, station, offset in the source, time, the
//               station's azimuth, elevation, illumination (NULL: not given)
//   telemetry   frame, time (its first reception), the stations that heard
//               it (names sorted, joined by ","), the 37 values in
//               hundredths, exactly the two decimals the CSV export writes
//               (NULL: no value); the full values are those the kept frame
//               bytes decode to
//   telemetry_values  the same with the values as numbers (c31 20.52)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "decoder/value_text.h"

namespace tirvane {
namespace {

constexpr int kSchemaVersion = 1;
// PRAGMA application_id: "TIR2". A database without it is no archive.
constexpr int kApplicationId = 0x54495232;

constexpr const char* kSchema = R"sql(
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
)sql";

// The values in their units, for whoever reads the archive with SQL.
std::string ValuesView() {
  std::string sql = "CREATE VIEW telemetry_values AS SELECT frame_id, time_ms, stations";
  for (int i = 0; i < kChannelCount; ++i)
    sql += ", c" + std::to_string(i) + " / 100.0 AS c" + std::to_string(i);
  return sql + " FROM telemetry";
}



std::string ValueColumns() {
  std::string columns;
  for (int i = 0; i < kChannelCount; ++i) columns += ", c" + std::to_string(i);
  return columns;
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
  void run() {
    step();
    reset();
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

class SqliteArchive final : public Archive {
 public:
  explicit SqliteArchive(std::string path) : path_(std::move(path)) {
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
  void queryTelemetry(const TelemetryQuery& query,
                      const std::function<void(const ArchivedRecord&)>& each) override;
  const std::string& path() const override { return path_; }

 private:
  void open();
  void exec(const char* sql);
  void prepareStatements();
  std::int64_t stationId(const std::string& name);
  // Each statement prepared once, found again by its text's address (the
  // texts are literals, or a text made once): no text is built or compared
  // per frame.
  Statement& statement(const char* sql) {
    auto& slot = statements_[sql];
    if (!slot) slot = std::make_unique<Statement>(db_, sql, path_);
    return *slot;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  std::map<const char*, std::unique_ptr<Statement>> statements_;
  std::string stationName_;
  bool inSource_ = false;
  bool inTransaction_ = false;
  std::int64_t sourceId_ = 0;
  std::int64_t stationId_ = 0;
  ArchiveCounts counts_;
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
  sqlite3_busy_timeout(db_, 30000);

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
  } catch (const ArchiveError&) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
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

  exec("PRAGMA journal_mode = WAL");
  exec("PRAGMA synchronous = NORMAL");
  // Room for the indexes an import walks, as the archive grows.
  exec("PRAGMA cache_size = -65536");
  // Reading through the page cache without copying it (queries scan much).
  exec("PRAGMA mmap_size = 1073741824");
  exec("PRAGMA foreign_keys = ON");
  if (empty || version < kSchemaVersion) {
    // Made, or brought up to date, in one transaction: an archive is never
    // half made or half upgraded.
    exec("BEGIN IMMEDIATE");
    try {
      Statement user(db_, "PRAGMA user_version", path_);
      const int now = user.step() ? static_cast<int>(user.integer(0)) : 0;
      if (now == 0) {
        exec(kSchema);
        exec(ValuesView().c_str());
        exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
      }
      // Upgrades from each older version go here, one after the other.
      exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
      exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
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

bool SqliteArchive::beginSource(const ArchiveSource& source) {
  counts_ = ArchiveCounts{};
  exec("BEGIN IMMEDIATE");
  inSource_ = true;
  inTransaction_ = true;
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

void SqliteArchive::addFrame(FrameKind kind, std::span<const std::uint8_t> bytes,
                             const ArchiveReception& reception, const TelemetryRecord* record) {
  if (!inTransaction_) {
    exec("BEGIN IMMEDIATE");
    inTransaction_ = true;
  }
  const auto hash = static_cast<std::int64_t>(ContentHash(bytes));
  const bool telemetry = kind == FrameKind::Telemetry;
  std::optional<std::int64_t> frameId;
  std::optional<std::int64_t> firstMs;
  if (reception.timeMs) {
    // The frame these bytes were heard as within ten minutes, if any.
    Statement& find = statement(
        "SELECT id, first_ms FROM frames WHERE hash = ?1 AND first_ms IS NOT NULL AND first_ms <= ?2 + ?4 "
        "AND last_ms >= ?2 - ?4 AND bytes = ?3 ORDER BY abs(first_ms - ?2) LIMIT 1");
    find.bind(1, hash).bind(2, *reception.timeMs).bind(3, bytes).bind(4, kSameFrameMs);
    if (find.step()) {
      frameId = find.integer(0);
      firstMs = find.integer(1);
    }
    find.reset();
  } else {
    // Untimed: one frame only with an identical untimed frame of this source.
    Statement& find = statement(
        "SELECT f.id FROM frames f JOIN receptions r ON r.frame_id = f.id WHERE f.hash = ?1 "
        "AND f.first_ms IS NULL AND r.source_id = ?2 AND f.bytes = ?3 LIMIT 1");
    find.bind(1, hash).bind(2, sourceId_).bind(3, bytes);
    if (find.step()) frameId = find.integer(0);
    find.reset();
  }

  if (frameId) {
    // The same station at the same time is the same reception (a live
    // session's log imported after it). Untimed copies in one log are
    // receptions of their own.
    bool known = false;
    if (reception.timeMs) {
      Statement& same = statement(
          "SELECT 1 FROM receptions WHERE frame_id = ?1 AND station_id = ?2 AND time_ms = ?3 LIMIT 1");
      same.bind(1, *frameId).bind(2, stationId_).bind(3, *reception.timeMs);
      known = same.step();
      same.reset();
    }
    if (telemetry) ++counts_.keptRecords;
    if (known) return;
    if (telemetry) {
      // The record names every station that heard it.
      Statement& heardBy = statement("SELECT stations FROM telemetry WHERE frame_id = ?1");
      heardBy.bind(1, *frameId);
      const std::string list = heardBy.step() ? heardBy.text(0) : std::string();
      heardBy.reset();
      if (const auto more = WithStation(list, stationName_))
        statement("UPDATE telemetry SET stations = ?2 WHERE frame_id = ?1").bind(1, *frameId).bind(2, *more).run();
    }
    if (reception.timeMs) {
      statement("UPDATE frames SET first_ms = min(first_ms, ?2), last_ms = max(last_ms, ?2) WHERE id = ?1")
          .bind(1, *frameId)
          .bind(2, *reception.timeMs)
          .run();
      if (telemetry && firstMs && *reception.timeMs < *firstMs)
        statement("UPDATE telemetry SET time_ms = ?2 WHERE frame_id = ?1").bind(1, *frameId).bind(2, *reception.timeMs).run();
    }
  } else {
    statement("INSERT INTO frames(kind, bytes, hash, first_ms, last_ms) VALUES(?1, ?2, ?3, ?4, ?4)")
        .bind(1, static_cast<std::int64_t>(kind))
        .bind(2, bytes)
        .bind(3, hash)
        .bind(4, reception.timeMs)
        .run();
    frameId = sqlite3_last_insert_rowid(db_);
    if (telemetry && record) {
      static const std::string sql = "INSERT INTO telemetry(frame_id, time_ms, stations" + ValueColumns() +
                                     ") VALUES(?1, ?2, ?3" + [] {
                                       std::string marks;
                                       for (int i = 0; i < kChannelCount; ++i) marks += ", ?" + std::to_string(i + 4);
                                       return marks;
                                     }() + ")";
      Statement& insert = statement(sql.c_str());
      insert.bind(1, *frameId).bind(2, reception.timeMs).bind(3, stationName_);
      for (int i = 0; i < kChannelCount; ++i) insert.bind(i + 4, Hundredths(record->values[static_cast<std::size_t>(i)]));
      insert.run();
      ++counts_.newRecords;
    } else if (!telemetry) {
      ++counts_.otherFrames;
    }
  }
  statement(
      "INSERT INTO receptions(source_id, offset, frame_id, station_id, time_ms, azimuth, elevation, illumination) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .bind(1, sourceId_)
      .bind(2, static_cast<std::int64_t>(reception.offset))
      .bind(3, *frameId)
      .bind(4, stationId_)
      .bind(5, reception.timeMs)
      .bind(6, reception.azimuth)
      .bind(7, reception.elevation)
      .bind(8, reception.illumination)
      .run();
  ++counts_.receptions;
}

void SqliteArchive::commitSource() {
  if (!inSource_) return;
  flush();
  inSource_ = false;
}

void SqliteArchive::flush() {
  if (!inTransaction_) return;
  exec("COMMIT");
  inTransaction_ = false;
}

void SqliteArchive::abandonSource() {
  if (!inSource_) return;
  inSource_ = false;
  for (auto& [sql, stmt] : statements_) stmt->reset();
  if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  inTransaction_ = false;
}

ArchiveSummary SqliteArchive::summary() {
  ArchiveSummary s;
  const auto count = [&](const char* sql) {
    Statement q(db_, sql, path_);
    return q.step() ? static_cast<std::uint64_t>(q.integer(0)) : 0;
  };
  s.telemetryRecords = count("SELECT count(*) FROM telemetry");
  s.telemetryReceptions =
      count("SELECT count(*) FROM receptions r JOIN telemetry t ON t.frame_id = r.frame_id");
  s.frames = count("SELECT count(*) FROM frames");
  {
    Statement q(db_, "SELECT name FROM stations WHERE id IN (SELECT station_id FROM sources) ORDER BY name", path_);
    while (q.step()) s.stations.push_back(q.text(0));
  }
  {
    Statement q(db_, "SELECT min(first_ms), max(last_ms) FROM frames", path_);
    if (q.step() && !q.isNull(0)) {
      s.firstMs = q.integer(0);
      s.lastMs = q.integer(1);
    }
  }
  {
    Statement q(db_, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()", path_);
    s.sizeBytes = q.step() ? static_cast<std::uint64_t>(q.integer(0)) : 0;
  }
  return s;
}

void SqliteArchive::queryTelemetry(const TelemetryQuery& query,
                                   const std::function<void(const ArchivedRecord&)>& each) {
  // Only the columns asked for are read.
  std::vector<int> channels = query.channels;
  if (channels.empty())
    for (int i = 0; i < kChannelCount; ++i) channels.push_back(i);
  std::string columns;
  for (const int c : channels) columns += ", c" + std::to_string(c);
  std::string sql =
      "SELECT t.time_ms, t.stations" + columns +
      " FROM telemetry t WHERE t.time_ms IS NOT NULL AND t.time_ms >= ?1 AND t.time_ms <= ?2";
  if (query.station) sql += " AND instr(',' || t.stations || ',', ',' || ?3 || ',') > 0";
  sql += " ORDER BY t.time_ms, t.frame_id";
  Statement q(db_, sql, path_);
  q.bind(1, query.fromMs.value_or(std::numeric_limits<std::int64_t>::min()))
      .bind(2, query.toMs.value_or(std::numeric_limits<std::int64_t>::max()));
  if (query.station) q.bind(3, *query.station);
  ArchivedRecord record;
  record.values.fill(std::nan(""));
  while (q.step()) {
    record.timeMs = q.integer(0);
    record.stations = q.text(1);
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const int column = static_cast<int>(i) + 2;
      record.values[static_cast<std::size_t>(channels[i])] =
          q.isNull(column) ? std::nan("") : static_cast<double>(q.integer(column)) / 100;
    }
    each(record);
  }
}

}  // namespace

std::unique_ptr<Archive> OpenSqliteArchive(const std::string& path) {
  return std::make_unique<SqliteArchive>(path);
}

}  // namespace tirvane
