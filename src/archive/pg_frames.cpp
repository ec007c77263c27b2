// The PostgreSQL archive taking frames in: sources, the one-frame rule over
// the window, and the batches written by COPY.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "archive/frame_rule.h"
#include "archive/pg_store.h"

namespace tirvane::pg {
namespace {

// How many new frames or receptions a batch gathers before it is written.
constexpr std::size_t kBatch = 8192;

void AppendInteger(std::string& row, std::optional<std::int64_t> v) {
  if (v) AppendNumber(row, *v);
  else AppendCopyNull(row);
}

// "c34 = ..., c35 = ..., c36 = ..." for a record with values (a frame
// without keeps none).
std::string StationChannelsSet(const char* azimuth, const char* elevation, const char* illumination) {
  std::string set;
  const char* values[] = {azimuth, elevation, illumination};
  for (int k = 0; k < 3; ++k) {
    const std::string c = "c" + std::to_string(channel::kAzimuth + k);
    set += (k ? ", " : "") + c + " = CASE WHEN c0 IS NULL THEN NULL ELSE " + values[k] + " END";
  }
  return set;
}

}  // namespace

void PgArchive::begin() {
  db_.exec("BEGIN");
  inTransaction_ = true;
}

void PgArchive::rollback() {
  if (inTransaction_) {
    try {
      db_.exec("ROLLBACK");
    } catch (const ArchiveError&) {
    }
  }
  inTransaction_ = false;
  forgetBatch();
  moves_.clear();
  heardBy_.clear();
  joins_.clear();
  touchedSpans_.clear();
  addedSpans_.clear();
  tally_ = {};
  window_.clear();
  untimed_.clear();
  frames_.clear();
  heard_.clear();
  windowSpan_.clear();
}

void PgArchive::writeTally() {
  if (tally_.records == 0 && tally_.receptions == 0 && tally_.frames == 0) return;
  db_.exec("INSERT INTO tallies VALUES($1, $2, $3)",
           {std::to_string(tally_.records), std::to_string(tally_.receptions), std::to_string(tally_.frames)});
  tally_ = {};
  // Now and then the rows become one (each row once, whoever else does it
  // at the same time: a row another program took is skipped).
  if (std::rand() % 256 == 0)
    db_.exec("WITH gone AS (DELETE FROM tallies RETURNING *) "
             "INSERT INTO tallies SELECT coalesce(sum(records), 0), coalesce(sum(receptions), 0), "
             "coalesce(sum(frames), 0) FROM gone");
}

void PgArchive::forgetBatch() {
  newFrames_.clear();
  receptions_.clear();
}

std::int64_t PgArchive::nextFrameId() {
  if (freeIds_.empty()) {
    const Result r = db_.exec("SELECT nextval('frame_ids') FROM generate_series(1, 1024)");
    for (int i = 0; i < r.rows(); ++i) freeIds_.push_back(r.integer(i, 0));
    std::sort(freeIds_.begin(), freeIds_.end());
  }
  const std::int64_t id = freeIds_.front();
  freeIds_.pop_front();
  return id;
}

void PgArchive::refreshStatistics() {
  // A log is kept in one transaction, and every plan of its statements is
  // made from the statistics as they stood when it began: tables that
  // grew much since they were last analysed (a first large import, which
  // the server's own analysis has not caught up with) are analysed first,
  // each in a moment of its own, else the planner takes a walk of the
  // whole table for a look-up of a few frames.
  const Result stale = db_.exec(
      "SELECT relname FROM pg_stat_user_tables WHERE schemaname = current_schema() "
      "AND relname IN ('frames', 'frame_receptions', 'frame_claims') "
      "AND n_mod_since_analyze > greatest(n_live_tup / 5, 10000)");
  for (int i = 0; i < stale.rows(); ++i) db_.exec("ANALYZE " + std::string(stale.text(i, 0)));
}

bool PgArchive::beginSource(const ArchiveSource& source) {
  counts_ = ArchiveCounts{};
  rollback();
  live_ = source.kind == ArchiveSource::Kind::Stream;
  // The station first, in a transaction of its own: a station named for
  // the first time by two programs at once is one row, and no import holds
  // it for its length. A station's row is never taken away: its id is
  // asked for once.
  if (const auto known = stationIds_.find(source.station); known != stationIds_.end()) {
    stationId_ = known->second;
  } else {
    db_.exec("INSERT INTO stations(name) VALUES($1) ON CONFLICT (name) DO NOTHING", {source.station});
    stationId_ = db_.exec("SELECT id FROM stations WHERE name = $1", {source.station}).integer(0, 0);
    stationIds_.emplace(source.station, stationId_);
  }
  stationName_ = source.station;
  // A live source found before by its origin (a receiver's station of the
  // day, batch after batch) goes on without asking again.
  if (live_ && !source.origin.empty())
    if (const auto known = liveSources_.find(source.origin); known != liveSources_.end()) {
      inSource_ = true;
      sourceId_ = known->second;
      loadStationSources();
      return true;
    }
  if (!live_) refreshStatistics();
  begin();
  inSource_ = true;
  try {
    const std::string kind = live_ ? "live" : "log";
    const Param hash = live_ ? Param() : Param(std::to_string(static_cast<std::int64_t>(source.contentHash)));
    const Param size = live_ ? Param() : Param(std::to_string(static_cast<std::int64_t>(source.size)));
    const Param origin = source.origin.empty() ? Param() : Param(source.origin);
    if (origin) {
      // A copy goes on with the source copied before from the same origin.
      const Result kept = db_.exec("SELECT id FROM sources WHERE origin = $1", {origin});
      if (kept.rows() > 0) {
        if (!live_) {
          abandonSource();
          return false;
        }
        sourceId_ = kept.integer(0, 0);
        liveSources_.emplace(source.origin, sourceId_);
        loadStationSources();
        flush();
        return true;
      }
    }
    // The database decides whether this log is kept already: a log that
    // another program keeps at this moment waits for its end.
    const Result inserted = db_.exec(
        "INSERT INTO sources(station_id, kind, name, content_hash, size, kept_ms, origin) "
        "VALUES($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING RETURNING id",
        {std::to_string(stationId_), kind, source.name, hash, size, std::to_string(store::NowMs()), origin});
    if (inserted.rows() == 0) {
      abandonSource();
      return false;
    }
    sourceId_ = inserted.integer(0, 0);
    loadStationSources();
    // A live session holds no transaction while it waits for frames.
    if (live_) {
      flush();
      if (origin) liveSources_.emplace(source.origin, sourceId_);
    }
  } catch (...) {
    abandonSource();
    throw;
  }
  return true;
}

void PgArchive::loadStationSources() {
  stationSources_ = {sourceId_};
  const Result mine = db_.exec("SELECT id FROM sources WHERE station_id = $1", {std::to_string(stationId_)});
  for (int i = 0; i < mine.rows(); ++i) stationSources_.insert(mine.integer(i, 0));
}

std::optional<std::int64_t> PgArchive::loadWindow(std::int64_t fromMs, std::int64_t toMs) {
  // With the frames, in the same trip, the time of the first frame after
  // them (a row without id).
  static const std::string sql = "SELECT id, time_ms, kind, bytes, heard_by, station_given, coalesce(c" +
                                 std::to_string(channel::kAzimuth) + ", 0), coalesce(c" +
                                 std::to_string(channel::kElevation) + ", 0), coalesce(c" +
                                 std::to_string(channel::kIllumination) +
                                 ", 0), content_key FROM frames WHERE time_ms >= $1 AND time_ms <= $2 UNION ALL "
                                 "SELECT NULL, min(time_ms), NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL "
                                 "FROM frames WHERE time_ms > $2";
  const Result r = db_.exec(sql, {std::to_string(fromMs), std::to_string(toMs)});
  std::optional<std::int64_t> next;
  std::vector<std::int64_t> ids;
  for (int i = 0; i < r.rows(); ++i) {
    if (r.isNull(i, 0)) {
      if (!r.isNull(i, 1)) next = r.integer(i, 1);
      continue;
    }
    KnownFrame frame;
    frame.id = r.integer(i, 0);
    frame.timeMs = r.integer(i, 1);
    frame.telemetry = r.integer(i, 2) == static_cast<int>(FrameKind::Telemetry);
    frame.bytes = r.bytes(i, 3);
    frame.heardBy = std::string(r.text(i, 4));
    frame.station = {static_cast<int>(r.integer(i, 5)), {r.integer(i, 6), r.integer(i, 7), r.integer(i, 8)}};
    frame.key = r.integer(i, 9);
    const std::uint64_t hash = frame.hash = ContentHash(frame.bytes);
    ids.push_back(frame.id);
    frames_.push_back(std::move(frame));
    window_.add(hash, &frames_.back());
  }
  if (ids.empty()) return next;
  // This station's receptions of them: a reception heard before (a live
  // session's log imported after it) is not kept twice.
  // Only this station's are read: a frame many stations heard has many.
  // They are found by frame (receptions_by_frame): "source_id + 0" keeps
  // the planner from the primary key's source_id, which it would take for
  // the log's own new source, of which it has no statistics yet inside
  // the log's transaction, and then walk every reception of the station.
  const Result heard = db_.exec(
      "SELECT frame_id, time_ms FROM frame_receptions WHERE frame_id = ANY($1::bigint[]) "
      "AND source_id + 0 = ANY($2::bigint[]) AND time_ms IS NOT NULL",
      {ArrayText(ids), ArrayText(stationSources_)});
  for (int i = 0; i < heard.rows(); ++i) heard_.emplace(heard.integer(i, 0), heard.integer(i, 1));
  return next;
}

void PgArchive::restartWindow() {
  window_.clear();
  heard_.clear();
  frames_.remove_if([](const KnownFrame& f) { return f.pending < 0 && f.timed; });
  for (KnownFrame& f : frames_)
    if (f.timed) window_.add(f.hash, &f);
  for (const Reception& r : receptions_)
    if (r.timeMs) heard_.emplace(r.frameId, *r.timeMs);
}

void PgArchive::coverWindow(std::int64_t timeMs) {
  const store::FrameWindow::Plan plan = windowSpan_.cover(timeMs, frames_.size());
  if (plan.restart) restartWindow();
  // Up to the next frame there is none to load: a sparse archive (or an
  // empty one) is not asked again for every half hour of a log.
  constexpr std::int64_t kNoneAheadMs = 366LL * 24 * 3600 * 1000;
  for (const auto& [from, to] : plan.loads) {
    const std::optional<std::int64_t> next = loadWindow(from, to);
    windowSpan_.holdEmpty(to + 1, next ? *next - 1 : to + kNoneAheadMs);
  }
}

KnownFrame* PgArchive::findTimed(std::uint64_t hash, std::span<const std::uint8_t> bytes, std::int64_t timeMs,
                                 bool& crowded) {
  coverWindow(timeMs);
  found_.clear();
  window_.forEach(hash, [&](KnownFrame* frame) { found_.push_back(frame); });
  using It = std::vector<KnownFrame*>::iterator;
  return store::NearestFrame<It, KnownFrame>(
      found_.begin(), found_.end(), [](It it) { return *it; }, timeMs,
      [&](const KnownFrame& frame) { return std::ranges::equal(frame.bytes, bytes); }, crowded);
}

// What the one-frame rule asks of this engine: the frames of the window
// and the batch in memory; what it decides goes into the batch.
struct PgArchive::RulePort {
  using Key = std::uint64_t;  // ContentHash of the bytes
  using Frame = KnownFrame;
  PgArchive& a;

  Key keyOf(std::span<const std::uint8_t> bytes) const { return ContentHash(bytes); }
  Frame* findTimed(Key hash, std::span<const std::uint8_t> bytes, std::int64_t timeMs, bool& crowded) {
    return a.findTimed(hash, bytes, timeMs, crowded);
  }
  Frame* findUntimed(Key hash, std::span<const std::uint8_t> bytes) {
    const auto [first, last] = a.untimed_.equal_range(hash);
    for (auto it = first; it != last; ++it)
      if (std::ranges::equal(it->second->bytes, bytes)) return it->second;
    return nullptr;
  }
  std::int64_t timeOf(const Frame& frame) const { return frame.timeMs; }
  bool heardAlready(const Frame& frame, std::int64_t delay) const {
    return a.heard_.count({frame.id, frame.timeMs + delay}) > 0;
  }
  bool precedes(const Frame& frame, const ArchiveReception& reception) const {
    return store::StationKeyOf(reception).precedes(frame.station);
  }
  void keepNew(Key hash, FrameKind kind, std::span<const std::uint8_t> bytes, const ArchiveReception& reception,
               const store::KeptValues* values) {
    const bool telemetry = kind == FrameKind::Telemetry;
    a.frames_.push_back({a.nextFrameId(), reception.timeMs.value_or(0), telemetry,
                         std::vector<std::uint8_t>(bytes.begin(), bytes.end()), a.stationName_,
                         static_cast<int>(a.newFrames_.size()), reception.timeMs.has_value(), hash, ContentKey(bytes),
                         store::StationKeyOf(reception)});
    KnownFrame& known = a.frames_.back();
    if (reception.timeMs) a.window_.add(hash, &known);
    else a.untimed_.emplace(hash, &known);
    a.newFrames_.push_back({&known, kind, store::StationGiven(reception),
                            values ? std::optional<Values>(*values) : std::nullopt});
    addReception(known, reception);
  }
  void addStation(Frame& frame) {
    if (auto more = store::WithStation(frame.heardBy, a.stationName_)) {
      if (frame.pending < 0) a.heardBy_.try_emplace(frame.id, frame.heardBy, "").first->second.second = *more;
      frame.heardBy = std::move(*more);
    }
  }
  void keepEarlier(Key, Frame& frame, const ArchiveReception& reception) {
    // The record's station channels go with its time: one reception, the
    // earliest, gives both. (A record not written yet counts in its span
    // as it is written.)
    if (frame.telemetry && frame.pending < 0) a.touchSpan(frame.timeMs), a.touchSpan(*reception.timeMs);
    frame.timeMs = *reception.timeMs;
    frame.station = store::StationKeyOf(reception);
    const auto station = store::StationChannels(reception);
    if (frame.pending >= 0) {
      NewFrame& added = a.newFrames_[static_cast<std::size_t>(frame.pending)];
      added.stationGiven = store::StationGiven(reception);
      if (added.values) std::copy(station.begin(), station.end(), added.values->begin() + channel::kAzimuth);
    } else {
      a.moves_[frame.id] = {frame.key, *reception.timeMs, store::StationGiven(reception), station};
    }
    addReception(frame, reception);
  }
  void keepLater(const Frame& frame, const ArchiveReception& reception, std::optional<std::int64_t>) {
    addReception(frame, reception);
  }
  void addReception(const Frame& frame, const ArchiveReception& reception) {
    a.receptions_.push_back({frame.id, reception.offset, reception.timeMs,
                             store::StationHundredths(reception.azimuth),
                             store::StationHundredths(reception.elevation),
                             store::StationHundredths(reception.illumination), frame.telemetry});
    if (reception.timeMs) a.heard_.emplace(frame.id, *reception.timeMs);
  }
};

void PgArchive::addFrame(FrameKind kind, std::span<const std::uint8_t> bytes, const ArchiveReception& reception,
                         const TelemetryRecord* record) {
  if (!inTransaction_) {
    begin();
    // What other programs wrote meanwhile is read afresh.
    restartWindow();
    windowSpan_.clear();
  }
  static_assert(store::FramePort<RulePort>);
  RulePort port{*this};
  store::KeepReception(port, counts_, kind, bytes, reception, record);
  if (newFrames_.size() >= kBatch || receptions_.size() >= kBatch) writeBatch();
}

void PgArchive::writeNewFrames(std::map<std::int64_t, KeptFirst>& kept, std::set<std::int64_t>& joins,
                               std::map<std::int64_t, Move>& moves) {
  std::string rows;
  rows.reserve(newFrames_.size() * 400);
  for (const NewFrame& n : newFrames_) {
    const KnownFrame& f = *n.frame;
    AppendNumber(rows, f.id);
    rows += '\t';
    AppendNumber(rows, static_cast<int>(n.kind));
    rows += '\t';
    AppendInteger(rows, f.timed ? std::optional(f.timeMs) : std::nullopt);
    rows += '\t';
    AppendCopyBytes(rows, f.bytes);
    rows += '\t';
    AppendNumber(rows, f.key);
    rows += '\t';
    AppendNumber(rows, n.stationGiven);
    rows += '\t';
    AppendCopyText(rows, f.heardBy);
    for (std::size_t i = 0; i < kChannelCount; ++i) {
      rows += '\t';
      AppendInteger(rows, n.values ? (*n.values)[i] : std::nullopt);
    }
    rows += '\n';
  }
  static const std::string copy = [] {
    std::string columns;
    for (int i = 0; i < kChannelCount; ++i) columns += ", c" + std::to_string(i);
    return "COPY frames(id, kind, time_ms, bytes, content_key, station_given, heard_by" + columns + ") FROM STDIN";
  }();
  db_.copy(copy, rows);
  // Which of them another program kept first, decided under the claims:
  // only a frame whose own hour was claimed before may have met one.
  std::vector<Claimant> claimants;
  std::vector<const NewFrame*> timed;
  std::vector<std::int64_t> all;
  for (const NewFrame& n : newFrames_) {
    all.push_back(n.frame->id);
    if (!n.frame->timed) continue;
    claimants.push_back({n.frame->key, n.frame->timeMs});
    timed.push_back(&n);
  }
  const std::vector<std::size_t> near = claim(claimants);
  if (near.empty()) return;
  std::vector<std::int64_t> nearIds, nearTimes;
  for (const std::size_t i : near) {
    nearIds.push_back(timed[i]->frame->id);
    nearTimes.push_back(timed[i]->frame->timeMs);
  }
  const std::map<std::int64_t, KeptFirst> others = nearestOthers(nearIds, nearTimes, all);
  if (others.empty()) return;
  std::vector<std::int64_t> copies;
  for (const auto& [id, other] : others) copies.push_back(id);
  std::map<std::int64_t, const NewFrame*> byId;
  for (const NewFrame* n : timed) byId[n->frame->id] = n;
  db_.exec("DELETE FROM frames WHERE id = ANY($1::bigint[])", {ArrayText(copies)});
  for (const auto& [id, other] : others) {
    const NewFrame& n = *byId.at(id);
    const KnownFrame& f = *n.frame;
    // This copy is a reception of the frame the other program kept: its
    // list of stations, and its time where this one is earlier, both
    // written as the transaction ends (see flush).
    KeptFirst first = other;
    if (f.telemetry) {
      touchSpan(first.timeMs);
      joins.insert(first.id);
    }
    // Earlier, or at the same time (the station values decide, see
    // writeMoves).
    if (f.timeMs < first.timeMs || (f.telemetry && f.timeMs == first.timeMs)) {
      if (f.telemetry) touchSpan(f.timeMs);
      std::array<std::int64_t, 3> station{};
      for (std::size_t k = 0; k < 3; ++k)
        station[k] = n.values ? (*n.values)[channel::kAzimuth + k].value_or(0) : 0;
      moves[first.id] = {f.key, f.timeMs, n.stationGiven, station};
      first.timeMs = f.timeMs;
    }
    kept[f.id] = first;
  }
}

void PgArchive::writeBatch() {
  if (newFrames_.empty() && receptions_.empty()) return;
  std::map<std::int64_t, KeptFirst> kept;  // this batch's frame: the one another program kept first
  std::set<std::int64_t> joins;            // frames another program kept that this station joins
  std::map<std::int64_t, Move> moves;      // and those that move to this station's earlier time
  // Each try from the batch as it was: nothing of it changes until written.
  // Only new rows are written here; changes to rows that may be another
  // program's wait for the transaction's end, so that no two programs
  // keeping logs at once each hold a row the other needs.
  Retrying(db_, [&] {
    kept.clear();
    joins.clear();
    moves.clear();
    if (!newFrames_.empty()) writeNewFrames(kept, joins, moves);
    writeReceptions(kept);
  });
  joins_.insert(joins.begin(), joins.end());
  for (const auto& [id, move] : moves)
    if (const auto at = moves_.find(id); at == moves_.end() || move.timeMs < at->second.timeMs) moves_[id] = move;
  for (const Reception& r : receptions_) tally_.receptions += r.telemetry ? 1 : 0;
  for (const NewFrame& n : newFrames_) {
    KnownFrame& f = *n.frame;
    f.pending = -1;
    const auto at = kept.find(f.id);
    if (at == kept.end()) {
      ++tally_.frames;
      if (f.telemetry) ++tally_.records;
      if (f.telemetry && f.timed) addToSpan(f.timeMs, n.values);
      continue;
    }
    f.id = at->second.id;
    f.timeMs = at->second.timeMs;
    if (f.telemetry) --counts_.newRecords, ++counts_.keptRecords;
    else --counts_.otherFrames;
  }
  forgetBatch();
}

// What the transaction changes in rows that were there before it: earlier
// times, station lists. Written last, in one step that a deadlock with
// another program's end rolls back and writes again.
void PgArchive::writeChanges() {
  if (moves_.empty() && heardBy_.empty() && joins_.empty()) return;
  Retrying(db_, [&] {
    writeMoves();
    writeHeardBy();
    if (!joins_.empty()) {
      std::string ids = "{";
      for (const std::int64_t id : joins_) ids += (ids.size() > 1 ? "," : "") + std::to_string(id);
      db_.exec("UPDATE frames SET heard_by = tirvane_with_station(heard_by, $2) WHERE id = ANY($1::bigint[])",
               {ids + "}", stationName_});
    }
  });
  moves_.clear();
  heardBy_.clear();
  joins_.clear();
}

void PgArchive::writeMoves() {
  if (moves_.empty()) return;
  // The hours near the new times claimed first; a frame that would come
  // within kSameFrameMs of another of its bytes (another program kept or
  // moved one there meanwhile) stays where it is, and the reception there
  // is a later one of it, as the one-frame rule has it.
  std::vector<Claimant> claimants;
  std::vector<std::int64_t> claimed, at;
  for (const auto& [id, move] : moves_) {
    claimants.push_back({move.key, move.timeMs});
    claimed.push_back(id);
    at.push_back(move.timeMs);
  }
  claim(claimants);
  const std::map<std::int64_t, KeptFirst> blocked = nearestOthers(claimed, at, {});
  // A record's station channels move with its time (where it has values).
  std::vector<std::int64_t> ids, times, bits, az, el, il;
  for (const auto& [id, move] : moves_) {
    if (blocked.count(id)) continue;
    ids.push_back(id);
    times.push_back(move.timeMs);
    bits.push_back(move.stationGiven);
    az.push_back(move.station[0]);
    el.push_back(move.station[1]);
    il.push_back(move.station[2]);
  }
  if (ids.empty()) return;
  const std::vector<Param> params{ArrayText(ids), ArrayText(times), ArrayText(bits), ArrayText(az), ArrayText(el),
                                  ArrayText(il)};
  static const std::string moves = "unnest($1::bigint[], $2::bigint[], $3::smallint[], $4::bigint[], $5::bigint[], "
                                   "$6::bigint[]) AS m(id, t, g, az, el, il)";
  db_.exec("UPDATE frames f SET time_ms = m.t, station_given = m.g, " + StationChannelsSet("m.az", "m.el", "m.il") +
               " FROM " + moves + " WHERE f.id = m.id AND f.time_ms > m.t",
           params);
  // A record already at the new time takes the station values that
  // precede (store::StationKey), whoever wrote first.
  static const std::string tie = "UPDATE frames f SET station_given = m.g, " +
                                 StationChannelsSet("m.az", "m.el", "m.il") + " FROM " + moves +
                                 " WHERE f.id = m.id AND f.time_ms = m.t AND f.kind = 4 AND " +
                                 store::StationKeyPrecedes("m.g", "m.az", "m.el", "m.il", "f.station_given");
  db_.exec(tie, params);
}

void PgArchive::writeHeardBy() {
  if (heardBy_.empty()) return;
  // The list made here where it is still the one read, else (another
  // program named a station meanwhile) made again by the database.
  std::vector<std::int64_t> ids;
  std::string before = "{", after = "{";
  const auto quoted = [](std::string& array, const std::string& text) {
    array += array.size() > 1 ? ",\"" : "\"";
    for (const char c : text) {
      if (c == '"' || c == '\\') array += '\\';
      array += c;
    }
    array += '"';
  };
  for (const auto& [id, lists] : heardBy_) {
    ids.push_back(id);
    quoted(before, lists.first);
    quoted(after, lists.second);
  }
  db_.exec("UPDATE frames f SET heard_by = CASE WHEN f.heard_by = m.before THEN m.after "
           "ELSE tirvane_with_station(f.heard_by, $4) END "
           "FROM unnest($1::bigint[], $2::text[], $3::text[]) AS m(id, before, after) WHERE f.id = m.id",
           {ArrayText(ids), before + "}", after + "}", stationName_});
}

void PgArchive::writeReceptions(const std::map<std::int64_t, KeptFirst>& kept) {
  if (receptions_.empty()) return;
  std::string rows;
  rows.reserve(receptions_.size() * 64);
  const std::string source = std::to_string(sourceId_) + '\t';
  for (const Reception& r : receptions_) {
    rows += source;
    AppendNumber(rows, static_cast<std::int64_t>(r.offset));
    rows += '\t';
    const auto at = kept.find(r.frameId);
    AppendNumber(rows, at == kept.end() ? r.frameId : at->second.id);
    for (const auto& v : {r.timeMs, r.azimuth, r.elevation, r.illumination}) {
      rows += '\t';
      AppendInteger(rows, v);
    }
    rows += '\n';
  }
  db_.copy("COPY frame_receptions(source_id, \"offset\", frame_id, time_ms, azimuth, elevation, illumination) "
           "FROM STDIN",
           rows);
}

void PgArchive::commitSource() {
  if (!inSource_) return;
  flush();
  inSource_ = false;
  untimed_.clear();
}

void PgArchive::flush() {
  if (!inTransaction_) return;
  try {
    writeBatch();
    writeChanges();
    writeLevels();
    writeTally();
    db_.exec("COMMIT");
  } catch (...) {
    rollback();
    throw;
  }
  inTransaction_ = false;
}

void PgArchive::abandonSource() {
  if (!inSource_) return;
  inSource_ = false;
  rollback();
}

}  // namespace tirvane::pg
