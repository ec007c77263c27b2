// The archive's levels: each channel's minimum and maximum over spans of
// time, kept as records arrive, and read for the mission chart.
#include <algorithm>
#include <cmath>
#include <limits>

#include "archive/sqlite_store.h"

namespace tirvane::sqlite_store {

// Keeps minimum and maximum per channel at several span widths, so a chart can read spans instead
// of records. New records gather in memory by finest span in tallies_, while recount_ names spans
// whose rows must be worked out again from telemetry. writeLevels empties both: it merges or
// recounts the finest rows, then derives each wider level from the one just below, so levels must
// be written narrow to wide. Pack and Unpack are the two halves of the row format and must change
// together.
std::vector<std::uint8_t> Pack(const SpanTally& tally) {
  std::vector<std::uint8_t> bytes;
  const auto varint = [&](std::uint64_t v) {
    // Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
    // 0x02.
    for (; v >= 0x80; v >>= 7) bytes.push_back(static_cast<std::uint8_t>(v | 0x80));
    bytes.push_back(static_cast<std::uint8_t>(v));
  };
  for (const Extremes& e : tally.channels) {
    if (!e.any()) {
      varint(0);
      continue;
    }
    // Zigzag keeps small negatives short: a minimum of -3 turns into 5 and is stored as 6. With a
    // maximum of 4, the spread stored after it is 7.
    const auto zigzag = (static_cast<std::uint64_t>(e.min) << 1) ^ static_cast<std::uint64_t>(e.min >> 63);
    varint(zigzag + 1);
    // Subtracted unsigned, since the distance between two far-apart signed values can overflow;
    // Unpack adds it back the same way.
    varint(static_cast<std::uint64_t>(e.max) - static_cast<std::uint64_t>(e.min));
  }
  return bytes;
}

bool Unpack(std::span<const std::uint8_t> bytes, SpanTally& tally) {
  std::size_t at = 0;
  const auto varint = [&](std::uint64_t& v) {
    v = 0;
    // Stops after ten bytes or at the end of the input, so a varint cut short gives false.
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
    // The low bit becomes a mask of all ones or all zeros: 5 gives 2 ^ ~0, which is -3.
    e.min = static_cast<std::int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
    e.max = static_cast<std::int64_t>(static_cast<std::uint64_t>(e.min) + spread);
  }
  // Bytes left over mean the row was packed for some other set of channels, so it is refused too.
  return at == bytes.size();
}

void SqliteArchive::tally(std::int64_t timeMs, const Values& values) {
  // Records come in time order mostly: the span of the last one first.
  const std::int64_t start = SpanStart(timeMs, kLevelWidthsMs[0]);
  // Adding to a map leaves its iterators valid, so lastTally_ holds until tallies_ is cleared. The
  // end() test must come before the dereference.
  if (lastTally_ == tallies_.end() || lastTally_->first != start) lastTally_ = tallies_.try_emplace(start).first;
  SpanTally& span = lastTally_->second;
  ++span.records;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i]) span.channels[i].add(*values[i]);
}

// Adds the stored row to what the tally already holds. With no row, or one that won't unpack, the
// tally is left as it was, which is why decoding goes into a local first.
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
  // A recount can find a span empty once its records have moved; its old row must go, or wider
  // levels would still count it.
  if (tally.records == 0) {
    statement("DELETE FROM levels WHERE width_ms = ?1 AND start_ms = ?2").bind(1, widthMs).bind(2, startMs).run();
    return;
  }
  // The blob is bound without a copy, so packed must outlive run().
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
    // recountSpan replaces the whole row from telemetry, so a merge here would only be
    // overwritten.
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
  // clear() invalidated the iterator, and tally() would otherwise dereference it.
  lastTally_ = tallies_.end();
  recount_.clear();
}

// A span counted again: the finest from the records in it, a wider one from
// the spans of the level below.
void SqliteArchive::recountSpan(std::int64_t widthMs, std::int64_t startMs) {
  SpanTally tally;
  if (widthMs == kLevelWidthsMs[0]) {
    // Static because statement() finds prepared statements by the text's address, which must stay
    // the same between calls.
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
    // The finest width is handled above, so there is an entry before this one; widthMs must be one
    // of kLevelWidthsMs.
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
    // With a width of 1000, say, times -999 to 999 all divide to 0, so the spans at 0 and -1000
    // are both recounted. One without records just ends up with no row.
    recount_.insert(SpanStart(start - 1, kLevelWidthsMs[0]));
  }
  writeLevels();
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
  // Both bounds are inclusive and test a span's start: one beginning before fromMs is left out
  // even if it reaches past it.
  q.bind(1, widthMs)
      .bind(2, query.fromMs.value_or(std::numeric_limits<std::int64_t>::min()))
      .bind(3, query.toMs.value_or(std::numeric_limits<std::int64_t>::max()));
  // One object serves every row, so a callback must copy what it wants to keep. Channels not asked
  // for stay NaN throughout.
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
      // Stored hundredths become units, 1234 giving 12.34; a channel without values gets NaN,
      // which also clears the previous row's figure.
      span.min[static_cast<std::size_t>(c)] = e.any() ? static_cast<double>(e.min) / 100 : std::nan("");
      span.max[static_cast<std::size_t>(c)] = e.any() ? static_cast<double>(e.max) / 100 : std::nan("");
    }
    each(span);
  }
}

}  // namespace tirvane::sqlite_store
