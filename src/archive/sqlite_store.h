// The SQLite archive's parts, shared by the files that make it: the
// statement wrapper, the levels' tallies, and the archive class. Not for
// the archive's callers, who know only archive/archive.h.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/archive.h"
#include "archive/store_common.h"

namespace tirvane::sqlite_store {

using store::ChannelColumns;
using store::FrameHash;
using store::NowMs;
using store::SpanStart;
using store::StationHundredths;
using store::WithStation;

constexpr auto kTelemetryKind = static_cast<std::int64_t>(FrameKind::Telemetry);

// The INSERT of a telemetry frame's row.
const std::string& TelemetryInsert();

// SQLite's words for what failed, with the system's where it has them
// ("disk I/O error (File too large)").
inline std::string ErrorText(sqlite3* db) {
  std::string text = sqlite3_errmsg(db);
  if (const int code = sqlite3_system_errno(db); code != 0 && (sqlite3_extended_errcode(db) & 0xFF) == SQLITE_IOERR)
    text += std::string(" (") + std::strerror(code) + ")";
  return text;
}

// Another program holds the archive longer than we wait: trying again
// later may succeed.
inline bool Busy(sqlite3* db) { return (sqlite3_extended_errcode(db) & 0xFF) == SQLITE_BUSY; }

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
    const bool busy = Busy(db_);
    sqlite3_reset(stmt_);
    throw ArchiveError(path_ + ": " + message, busy);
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
std::vector<std::uint8_t> Pack(const SpanTally& tally);
// False when the bytes are not what Pack makes (a damaged or foreign row).
bool Unpack(std::span<const std::uint8_t> bytes, SpanTally& tally);

// A frame the archive holds, as the one-frame rule finds it: by the hash
// of its bytes (head and body hashed one after the other); the bytes
// themselves are compared in the archive only when the hashes are equal.
// A frame is filed under its content within the UTC day it was heard on:
// the key table's rows of one day lie together, and a frame's ten minutes
// either side are nearly always one day (one probe).
inline constexpr std::int64_t kKeySpanMs = 24 * 60 * 60 * 1000;
inline std::int64_t KeySpan(std::int64_t timeMs) { return store::SpanStart(timeMs, kKeySpanMs) / kKeySpanMs; }

struct KnownFrame {
  std::int64_t id = 0;
  std::int64_t timeMs = 0;
  bool telemetry = false;
  bool filed = false;  // the key table holds it (else it waits in memory)
};

// A statement's text for each of the two frame tables.
struct PerTable {
  std::string telemetry, other;
  const char* of(bool isTelemetry) const { return (isTelemetry ? telemetry : other).c_str(); }
};
inline PerTable ForBoth(const std::string& sql) {
  const auto replaced = [&](const std::string& table) {
    std::string s = sql;
    for (std::size_t at; (at = s.find("$T")) != std::string::npos;) s.replace(at, 2, table);
    return s;
  };
  return {replaced("telemetry"), replaced("other_frames")};
}
class SqliteArchive final : public Archive {
 public:
  SqliteArchive(std::string path, int waitMs, bool reading)
      : path_(std::move(path)), waitMs_(waitMs), reading_(reading) {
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
  std::vector<std::string> stations() override;
  std::optional<std::pair<std::int64_t, std::int64_t>> telemetryTimes() override;
  void queryTelemetry(const TelemetryQuery& query,
                      const std::function<void(const ArchivedRecord&)>& each) override;
  void queryLevels(std::int64_t widthMs, const TelemetryQuery& query,
                   const std::function<void(const ArchiveSpan&)>& each) override;
  std::size_t keepElementSets(const std::vector<ArchivedElementSet>& sets) override;
  std::vector<ArchivedElementSet> elementSets() override;
  std::size_t keepLimits(const std::vector<ArchivedLimits>& versions) override;
  std::vector<ArchivedLimits> limitVersions() override;
  std::size_t keepStationPlaces(const std::vector<StationPlace>& places) override;
  std::vector<StationPlace> stationPlaces() override;
  void keepFetchMark(const std::string& key, std::int64_t ms) override;
  std::optional<std::int64_t> fetchMark(const std::string& key) override;
  std::vector<ArchivedFrame> telemetryFramesAt(std::int64_t timeMs) override;
  std::vector<StationSummary> stationSummaries() override;
  const std::string& identity() override { return identity_; }
  std::vector<KeptSource> keptSources() override;
  void replaySource(std::int64_t sourceId, std::optional<std::uint64_t> afterOffset, const ReplayFrame& each) override;
  std::optional<std::uint64_t> keptUpTo(const std::string& origin) override;
  // The keys of frames added wait in memory until the commit, or are filed
  // once so many wait (a million, some 80 MB: a log of millions of frames
  // files them in steps). A test makes it small to try that path.
  void fileKeysPast(std::size_t waiting) { mostUnfiled_ = waiting; }
  const std::string& path() const override { return path_; }

 private:
  // The one-frame rule's way into the engine (sqlite_frames.cpp).
  struct RulePort;

  void open();
  void connect(const std::string& name, int flags);
  // "ok", or how an index and its table disagree (the check of an
  // archive before it is written).
  std::string indexesAgainstTables();
  void upgradeFromVersion1();
  void takeStationChannelsFromFirstReceptions();
  void exec(const char* sql);
  void exec(const std::string& sql) { exec(sql.c_str()); }
  void begin();
  void rollback();
  std::int64_t stationId(const std::string& name);
  std::int64_t headId(std::span<const std::uint8_t> head);
  std::int64_t stationSetId(const std::string& names);
  void loadKnown();
  // The one-frame rule's index: each timed frame filed under its content's
  // key, those this connection added kept in memory until the next commit
  // (or until there are many).
  void keepUnfiled(const KnownFrame& frame, std::uint64_t hash);
  void fileKeys();
  bool spanFiled(std::int64_t span);
  void refile(KnownFrame& frame, std::uint64_t hash, std::int64_t timeMs);
  void keyEveryFrame();
  // The frame of these bytes nearest the time, within kSameFrameMs;
  // `crowded` when another of the same bytes is within it too.
  KnownFrame* findTimed(std::uint64_t hash, std::span<const std::uint8_t> bytes, std::int64_t timeMs,
                        bool& crowded);
  // Whether the kept frame's bytes are these.
  bool sameBytes(const KnownFrame& frame, std::span<const std::uint8_t> bytes);
  bool heardAlready(const KnownFrame& frame, std::int64_t delay);
  bool precedesFirst(const KnownFrame& frame, const ArchiveReception& reception);
  void moveEarlier(KnownFrame& frame, std::uint64_t hash, const ArchiveReception& reception);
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
  std::string identity_;
  int waitMs_;
  std::size_t mostUnfiled_ = std::size_t{1} << 20;
  bool reading_;  // opened to read only: never made, never written
  sqlite3* db_ = nullptr;
  std::map<const char*, std::unique_ptr<Statement>> statements_;
  std::string stationName_;
  bool inSource_ = false;
  bool inTransaction_ = false;
  template <typename Items, typename Bind>
  std::size_t insertEach(const char* what, const char* sql, const Items& items, Bind bind);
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
  // The frames of a reception's content around its time (findTimed's).
  std::vector<KnownFrame> candidates_;
  std::vector<KnownFrame*> found_;
  // Frames added and not filed yet, found by their content and time.
  struct Unfiled {
    KnownFrame frame;
    std::uint64_t hash;
  };
  std::deque<Unfiled> unfiled_;
  store::HashIndex<std::size_t> unfiledByKey_;
  // Of the key table's days asked about in this transaction: which hold any.
  std::unordered_map<std::int64_t, bool> filedSpans_;
  // Untimed frames of the source being kept (only those are one frame).
  std::unordered_multimap<std::uint64_t, KnownFrame> untimed_;
  // Spans of the finest level with records added since the last write, and
  // those to count again from the records (a record's time moved).
  // What this transaction added to the summary's counts (table tallies).
  struct Counted {
    std::int64_t records = 0, receptions = 0, frames = 0;
  };
  Counted counted_;
  std::map<std::int64_t, SpanTally> tallies_;
  std::map<std::int64_t, SpanTally>::iterator lastTally_ = tallies_.end();
  std::set<std::int64_t> recount_;
};

}  // namespace tirvane::sqlite_store
