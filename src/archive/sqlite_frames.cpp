// The archive taking frames in: sources, the one-frame rule (a frame found
// again by its content's key), the frames' and receptions' rows.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "archive/frame_rule.h"
#include "archive/sqlite_store.h"

namespace tirvane::sqlite_store {

namespace {

static_assert(kKeySpanMs >= 2 * kSameFrameMs, "a frame's neighbourhood spans at most two days");

// Whether a kept frame's head and body are these bytes.
bool SameBytes(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
               std::span<const std::uint8_t> bytes) {
  return head.size() + body.size() == bytes.size() && std::ranges::equal(head, bytes.first(head.size())) &&
         std::ranges::equal(body, bytes.subspan(head.size()));
}

// Frames waiting to be filed are found in memory by the same key: content
// and day.
std::uint64_t NearKey(std::uint64_t hash, std::int64_t span) {
  return hash ^ static_cast<std::uint64_t>(span) * 0x9E3779B97F4A7C15u;
}

}  // namespace

// The frames this connection added since it last filed them are filed all
// at once, in the key table's order: a log's frames, however densely they
// crowd one day, cost the table a pass over its pages, not a page each.
void SqliteArchive::fileKeys() {
  std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, bool>> rows;
  rows.reserve(unfiled_.size());
  for (const Unfiled& u : unfiled_)
    rows.emplace_back(KeySpan(u.frame.timeMs), static_cast<std::int64_t>(u.hash), u.frame.id, u.frame.telemetry);
  std::ranges::sort(rows);
  Statement& file = statement("INSERT INTO frame_keys(span, hash, frame_id, telemetry) VALUES(?1, ?2, ?3, ?4)");
  for (const auto& [span, hash, id, telemetry] : rows) {
    file.bind(1, span).bind(2, hash).bind(3, id).bind(4, std::int64_t{telemetry}).run();
    filedSpans_[span] = true;
  }
  // Given back, not merely emptied: a large import's table would else be
  // cleared bucket by bucket at every later commit of a frame or two.
  unfiled_ = {};
  unfiledByKey_.clear();
}

bool SqliteArchive::spanFiled(std::int64_t span) {
  const auto [at, fresh] = filedSpans_.try_emplace(span, false);
  if (fresh) {
    Statement& any = statement("SELECT 1 FROM frame_keys WHERE span = ?1 LIMIT 1");
    at->second = any.bind(1, span).step();
    any.reset();
  }
  return at->second;
}

KnownFrame* SqliteArchive::findTimed(std::uint64_t hash, std::span<const std::uint8_t> bytes, std::int64_t timeMs,
                                     bool& crowded) {
  // The frames of these bytes on the one day or two around the frame's ten
  // minutes either side: filed ones (asked only of days that hold any),
  // their time and bytes read at once, and those waiting to be filed.
  static const PerTable row =
      ForBoth("SELECT f.time_ms, h.bytes, f.body FROM $T f JOIN heads h ON h.id = f.head_id WHERE f.id = ?1");
  candidates_.clear();
  found_.clear();
  for (std::int64_t span = KeySpan(timeMs - kSameFrameMs); span <= KeySpan(timeMs + kSameFrameMs); ++span) {
    if (spanFiled(span)) {
      Statement& keys = statement("SELECT frame_id, telemetry FROM frame_keys WHERE span = ?1 AND hash = ?2");
      keys.bind(1, span).bind(2, static_cast<std::int64_t>(hash));
      while (keys.step()) candidates_.push_back({keys.integer(0), 0, keys.integer(1) != 0, true});
      keys.reset();
    }
    unfiledByKey_.forEach(NearKey(hash, span), [&](std::size_t slot) {
      if (unfiled_[slot].hash == hash) found_.push_back(&unfiled_[slot].frame);
    });
  }
  for (KnownFrame& candidate : candidates_) {
    Statement& kept = statement(row.of(candidate.telemetry));
    kept.bind(1, candidate.id);
    if (kept.step() && SameBytes(kept.blob(1), kept.blob(2), bytes)) {
      candidate.timeMs = kept.integer(0);
      found_.push_back(&candidate);
    }
    kept.reset();
  }
  using It = std::vector<KnownFrame*>::iterator;
  return store::NearestFrame<It, KnownFrame>(
      found_.begin(), found_.end(), [](It it) { return *it; }, timeMs,
      [&](const KnownFrame& frame) { return frame.filed || sameBytes(frame, bytes); }, crowded);
}

void SqliteArchive::keepUnfiled(const KnownFrame& frame, std::uint64_t hash) {
  unfiled_.push_back({frame, hash});
  unfiledByKey_.add(NearKey(hash, KeySpan(frame.timeMs)), unfiled_.size() - 1);
}

// A frame's time moved earlier: its key goes with it.
void SqliteArchive::refile(KnownFrame& frame, std::uint64_t hash, std::int64_t timeMs) {
  if (frame.filed) {
    if (KeySpan(frame.timeMs) != KeySpan(timeMs)) {
      statement("UPDATE frame_keys SET span = ?2 WHERE frame_id = ?1 AND span = ?3")
          .bind(1, frame.id)
          .bind(2, KeySpan(timeMs))
          .bind(3, KeySpan(frame.timeMs))
          .run();
      // The day it moved to holds a key now, whatever was asked of it before.
      filedSpans_[KeySpan(timeMs)] = true;
    }
    return;
  }
  if (KeySpan(frame.timeMs) == KeySpan(timeMs)) return;
  std::optional<std::size_t> mine;
  unfiledByKey_.forEach(NearKey(hash, KeySpan(frame.timeMs)), [&](std::size_t slot) {
    if (&unfiled_[slot].frame == &frame) mine = slot;
  });
  if (mine && unfiledByKey_.remove(NearKey(hash, KeySpan(frame.timeMs)), *mine))
    unfiledByKey_.add(NearKey(hash, KeySpan(timeMs)), *mine);
}

bool SqliteArchive::sameBytes(const KnownFrame& frame, std::span<const std::uint8_t> bytes) {
  static const PerTable sql =
      ForBoth("SELECT h.bytes, f.body FROM $T f JOIN heads h ON h.id = f.head_id WHERE f.id = ?1");
  Statement& kept = statement(sql.of(frame.telemetry));
  kept.bind(1, frame.id);
  const bool same = kept.step() && SameBytes(kept.blob(0), kept.blob(1), bytes);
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
    if (!source.origin.empty()) {
      // A copy goes on with the source copied before from the same origin.
      Statement& copied = statement("SELECT id FROM sources WHERE origin = ?1");
      copied.bind(1, source.origin);
      const bool there = copied.step();
      const std::int64_t id = there ? copied.integer(0) : 0;
      copied.reset();
      if (there && log) {
        abandonSource();
        return false;
      }
      if (there) {
        sourceId_ = id;
        flush();
        return true;
      }
    }
    Statement& insert = statement(
        "INSERT INTO sources(station_id, kind, name, content_hash, size, kept_ms, origin) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.bind(1, stationId_).bind(2, std::string_view(log ? "log" : "live")).bind(3, source.name);
    if (log) insert.bind(4, static_cast<std::int64_t>(source.contentHash)).bind(5, static_cast<std::int64_t>(source.size));
    else insert.bindNull(4).bindNull(5);
    if (source.origin.empty()) insert.bindNull(7);
    else insert.bind(7, source.origin);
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

// Whether a reception's station values precede those of the record's
// first reception.
bool SqliteArchive::precedesFirst(const KnownFrame& frame, const ArchiveReception& reception) {
  static const std::string sql = "SELECT (azimuth IS NOT NULL) | ((elevation IS NOT NULL) << 1) | "
                                 "((illumination IS NOT NULL) << 2), coalesce(c" + std::to_string(channel::kAzimuth) +
                                 ", 0), coalesce(c" + std::to_string(channel::kElevation) + ", 0), coalesce(c" +
                                 std::to_string(channel::kIllumination) + ", 0) FROM telemetry WHERE id = ?1";
  Statement& first = statement(sql.c_str());
  first.bind(1, frame.id);
  store::StationKey kept;
  if (first.step()) kept = {static_cast<int>(first.integer(0)), {first.integer(1), first.integer(2), first.integer(3)}};
  first.reset();
  return store::StationKeyOf(reception).precedes(kept);
}

// A reception earlier than any so far: it becomes the frame's first, the
// frame's time moves to it (and its record from one span of the levels to
// another), and the one that was first joins the later ones.
void SqliteArchive::moveEarlier(KnownFrame& frame, std::uint64_t hash, const ArchiveReception& reception) {
  const std::int64_t earlier = frame.timeMs - *reception.timeMs;
  statement("UPDATE more_receptions SET delay_ms = delay_ms + ?2 WHERE frame_id = ?1")
      .bind(1, frame.id)
      .bind(2, earlier)
      .run();
  static const PerTable demote = ForBoth(
      "INSERT INTO more_receptions(frame_id, source_id, offset, azimuth, elevation, illumination, delay_ms) "
      "SELECT id, source_id, offset, azimuth, elevation, illumination, ?2 FROM $T WHERE id = ?1");
  statement(demote.of(frame.telemetry)).bind(1, frame.id).bind(2, earlier).run();
  // The record's station channels go with its time: one reception, the
  // earliest, gives both.
  static const PerTable promote = ForBoth(
      "UPDATE $T SET time_ms = ?2, source_id = ?3, offset = ?4, azimuth = ?5, elevation = ?6, illumination = ?7 "
      "WHERE id = ?1");
  static const std::string promoteRecord =
      "UPDATE telemetry SET time_ms = ?2, source_id = ?3, offset = ?4, azimuth = ?5, elevation = ?6, "
      "illumination = ?7, c" + std::to_string(channel::kAzimuth) + " = ?8, c" + std::to_string(channel::kElevation) +
      " = ?9, c" + std::to_string(channel::kIllumination) + " = ?10 WHERE id = ?1";
  Statement& update = statement(frame.telemetry ? promoteRecord.c_str() : promote.of(false));
  update.bind(1, frame.id)
      .bind(2, *reception.timeMs)
      .bind(3, sourceId_)
      .bind(4, static_cast<std::int64_t>(reception.offset))
      .bind(5, StationHundredths(reception.azimuth))
      .bind(6, StationHundredths(reception.elevation))
      .bind(7, StationHundredths(reception.illumination));
  if (frame.telemetry) {
    const auto channels = store::StationChannels(reception);
    update.bind(8, channels[0]).bind(9, channels[1]).bind(10, channels[2]);
  }
  update.run();
  refile(frame, hash, *reception.timeMs);
  if (frame.telemetry) {
    ++counted_.receptions;  // the first that was is a later one now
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
  ++counted_.frames;
  if (telemetry) ++counted_.records, ++counted_.receptions;
  return id;
}

// What the one-frame rule asks of this engine: frames found by their key
// (content and day) and their rows, written as each reception comes.
struct SqliteArchive::RulePort {
  struct Key {
    std::size_t head;  // how many of the bytes are the AX.25 head
    std::uint64_t hash;
  };
  using Frame = KnownFrame;
  SqliteArchive& a;

  Key keyOf(std::span<const std::uint8_t> bytes) const {
    const std::size_t head = Ax25HeadLength(bytes);
    return {head, FrameHash(bytes.first(head), bytes.subspan(head))};
  }
  Frame* findTimed(const Key& key, std::span<const std::uint8_t> bytes, std::int64_t timeMs, bool& crowded) {
    return a.findTimed(key.hash, bytes, timeMs, crowded);
  }
  Frame* findUntimed(const Key& key, std::span<const std::uint8_t> bytes) {
    const auto [first, last] = a.untimed_.equal_range(key.hash);
    for (auto it = first; it != last; ++it)
      if (a.sameBytes(it->second, bytes)) return &it->second;
    return nullptr;
  }
  std::int64_t timeOf(const Frame& frame) const { return frame.timeMs; }
  bool heardAlready(const Frame& frame, std::int64_t delay) { return a.heardAlready(frame, delay); }
  bool precedes(const Frame& frame, const ArchiveReception& reception) { return a.precedesFirst(frame, reception); }
  void keepNew(const Key& key, FrameKind kind, std::span<const std::uint8_t> bytes,
               const ArchiveReception& reception, const store::KeptValues* values) {
    const bool telemetry = kind == FrameKind::Telemetry;
    const std::int64_t id = a.insertFrame(kind, bytes, key.head, reception, values);
    if (reception.timeMs) a.keepUnfiled({id, *reception.timeMs, telemetry}, key.hash);
    else a.untimed_.emplace(key.hash, KnownFrame{id, 0, telemetry});
    if (values && reception.timeMs) a.tally(*reception.timeMs, *values);
  }
  void addStation(const Frame& frame) {
    Statement& heardBy = a.statement("SELECT heard_by FROM telemetry WHERE id = ?1");
    heardBy.bind(1, frame.id);
    const std::int64_t set = heardBy.step() ? heardBy.integer(0) : 0;
    heardBy.reset();
    if (const auto more = WithStation(a.setNames_[set], a.stationName_))
      a.statement("UPDATE telemetry SET heard_by = ?2 WHERE id = ?1").bind(1, frame.id).bind(2, a.stationSetId(*more)).run();
  }
  void keepEarlier(const Key& key, Frame& frame, const ArchiveReception& reception) {
    a.moveEarlier(frame, key.hash, reception);
  }
  void keepLater(const Frame& frame, const ArchiveReception& reception, std::optional<std::int64_t> delay) {
    a.statement(
         "INSERT INTO more_receptions(frame_id, source_id, offset, azimuth, elevation, illumination, delay_ms) "
         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, frame.id)
        .bind(2, a.sourceId_)
        .bind(3, static_cast<std::int64_t>(reception.offset))
        .bind(4, StationHundredths(reception.azimuth))
        .bind(5, StationHundredths(reception.elevation))
        .bind(6, StationHundredths(reception.illumination))
        .bind(7, delay)
        .run();
    if (frame.telemetry) ++a.counted_.receptions;
  }
};
void SqliteArchive::addFrame(FrameKind kind, std::span<const std::uint8_t> bytes,
                             const ArchiveReception& reception, const TelemetryRecord* record) {
  if (!inTransaction_) begin();
  if (unfiled_.size() >= mostUnfiled_) fileKeys();
  static_assert(store::FramePort<RulePort>);
  RulePort port{*this};
  store::KeepReception(port, counts_, kind, bytes, reception, record);
}

void SqliteArchive::commitSource() {
  if (!inSource_) return;
  flush();
  inSource_ = false;
}

void SqliteArchive::flush() {
  if (!inTransaction_) return;
  fileKeys();
  writeLevels();
  if (counted_.frames || counted_.receptions)
    statement("UPDATE tallies SET records = records + ?1, receptions = receptions + ?2, frames = frames + ?3")
        .bind(1, counted_.records)
        .bind(2, counted_.receptions)
        .bind(3, counted_.frames)
        .run();
  counted_ = {};
  exec("COMMIT");
  inTransaction_ = false;
}

void SqliteArchive::abandonSource() {
  if (!inSource_) return;
  inSource_ = false;
  rollback();
}

}  // namespace tirvane::sqlite_store
