// What copying between archives reads of an SQLite archive: its sources,
// and each source's frames in the order they came.
#include <cmath>

#include "archive/sqlite_store.h"

namespace tirvane::sqlite_store {

// Sources come in id order, and each id is what replaySource takes. The inner join leaves out a
// source whose station row is absent.
std::vector<KeptSource> SqliteArchive::keptSources() {
  std::vector<KeptSource> sources;
  Statement q(db_,
              "SELECT so.id, so.kind, st.name, so.name, so.content_hash, so.size, so.origin "
              "FROM sources so JOIN stations st ON st.id = so.station_id ORDER BY so.id",
              path_);
  while (q.step()) {
    KeptSource kept;
    kept.id = q.integer(0);
    // Any text other than "log" is read as a stream.
    kept.source.kind = q.text(1) == "log" ? ArchiveSource::Kind::Log : ArchiveSource::Kind::Stream;
    kept.source.station = q.text(2);
    kept.source.name = q.text(3);
    // SQLite integers are signed 64-bit, so a hash with its top bit set reads as negative; the
    // cast restores it, -1 becoming 2^64 - 1.
    kept.source.contentHash = static_cast<std::uint64_t>(q.integer(4));
    kept.source.size = static_cast<std::uint64_t>(q.integer(5));
    kept.source.origin = q.text(6);
    sources.push_back(std::move(kept));
  }
  return sources;
}

// Calls each once per reception, by rising offset and then frame id, merging three selects whose
// columns must line up. Only offsets strictly above afterOffset are given, so a copy can resume
// without repeating the frame at that offset.
void SqliteArchive::replaySource(std::int64_t sourceId, std::optional<std::uint64_t> afterOffset, const ReplayFrame& each) {
  // Every reception of the source: first receptions in the frames' rows,
  // later ones with their delay after the frame's time.
  static const std::string sql =
      "SELECT kind, bytes, offset, time_ms, azimuth, elevation, illumination" + ChannelColumns(", ", "") +
      " FROM (SELECT 4 AS kind, t.id AS frame_id, CAST(h.bytes || t.body AS BLOB) AS bytes, t.offset, t.time_ms, t.azimuth, "
      "t.elevation, t.illumination" + ChannelColumns(", t.", "") +
      " FROM telemetry t JOIN heads h ON h.id = t.head_id WHERE t.source_id = ?1 AND t.offset > ?2"
      " UNION ALL SELECT o.kind, o.id, CAST(h.bytes || o.body AS BLOB), o.offset, o.time_ms, o.azimuth, o.elevation, "
      "o.illumination" + ChannelColumns(", NULL AS ", "") +
      " FROM other_frames o JOIN heads h ON h.id = o.head_id WHERE o.source_id = ?1 AND o.offset > ?2"
      " UNION ALL SELECT CASE WHEN t.id IS NULL THEN o.kind ELSE 4 END, r.frame_id, "
      "CAST(coalesce(th.bytes || t.body, oh.bytes || o.body) AS BLOB), r.offset, coalesce(t.time_ms, o.time_ms) + r.delay_ms, "
      "r.azimuth, r.elevation, r.illumination" + ChannelColumns(", t.", "") +
      " FROM more_receptions r LEFT JOIN telemetry t ON t.id = r.frame_id LEFT JOIN heads th ON th.id = t.head_id "
      "LEFT JOIN other_frames o ON o.id = r.frame_id LEFT JOIN heads oh ON oh.id = o.head_id "
      "WHERE r.source_id = ?1 AND r.offset > ?2) ORDER BY offset, frame_id";
  Statement q(db_, sql, path_);
  // Without a starting offset, -1 lets a frame at offset 0 through.
  q.bind(1, sourceId).bind(2, afterOffset ? static_cast<std::int64_t>(*afterOffset) : std::int64_t{-1});
  // One record serves all rows, so its values hold only until the next row is read.
  TelemetryRecord record;
  while (q.step()) {
    const auto kind = static_cast<FrameKind>(q.integer(0));
    ArchiveReception reception;
    reception.offset = static_cast<std::uint64_t>(q.integer(2));
    // A later reception of a frame without a time has none either, since NULL plus a delay is NULL
    // in SQL.
    if (!q.isNull(3)) reception.timeMs = q.integer(3);
    // The order must follow columns 4 to 6. Values are stored in hundredths, so 4512 gives 45.12,
    // and NULL leaves the field unset.
    std::optional<double>* station[] = {&reception.azimuth, &reception.elevation, &reception.illumination};
    for (int k = 0; k < 3; ++k)
      if (!q.isNull(4 + k)) *station[k] = static_cast<double>(q.integer(4 + k)) / 100;
    // Every channel is overwritten, with NaN for NULL, so nothing carries over from the previous
    // row.
    for (int c = 0; c < kChannelCount; ++c)
      record.values[static_cast<std::size_t>(c)] =
          q.isNull(7 + c) ? std::nan("") : static_cast<double>(q.integer(7 + c)) / 100;
    each(kind, q.blob(1), reception, kind == FrameKind::Telemetry ? &record : nullptr);
  }
}

// Returns nullopt when no source has this origin, but 0 when the source exists without frames.
std::optional<std::uint64_t> SqliteArchive::keptUpTo(const std::string& origin) {
  Statement find(db_, "SELECT id FROM sources WHERE origin = ?1", path_);
  find.bind(1, origin);
  if (!find.step()) return std::nullopt;
  const std::int64_t id = find.integer(0);
  // SQLite's max of several arguments is NULL if one of them is, hence the coalesce: 900, no rows
  // and 1200 give 1200.
  Statement last(db_,
                 "SELECT max(coalesce((SELECT max(offset) FROM telemetry WHERE source_id = ?1), 0), "
                 "coalesce((SELECT max(offset) FROM other_frames WHERE source_id = ?1), 0), "
                 "coalesce((SELECT max(offset) FROM more_receptions WHERE source_id = ?1), 0))",
                 path_);
  last.bind(1, id);
  return last.step() ? static_cast<std::uint64_t>(last.integer(0)) : 0;
}

}  // namespace tirvane::sqlite_store
