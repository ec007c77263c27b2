// The one-frame rule, applied alike by every engine: a reception is looked
// up among the frames of its bytes, judged, and what it is written. The
// rule lives here, once; an engine gives it a port that only finds frames
// and keeps outcomes, in its own way (SQLite's rows as they come, the
// PostgreSQL engine's batches).
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>

#include "archive/archive.h"
#include "archive/store_common.h"

namespace tirvane::store {

// What a reception is to the one-frame rule.
enum class ReceptionIs {
  NewFrame,      // no frame of its bytes near its time: a frame of its own
  Earlier,       // the frame's time and station values move to it
  Later,         // another reception of the frame
  HeardAlready,  // this station's reception of the frame at this time is kept
};
// `found`: a frame of the same bytes was found near the reception's time
// (or, untimed, in its source); `delayMs`: the reception's time less the
// frame's, none when untimed; `crowded`: another frame of the bytes is near
// too, so the frame stays where it is. heardAlready() and precedes() (the
// reception's station values go before the frame's, at the very same time)
// are asked only where they decide.
template <typename HeardAlready, typename Precedes>
ReceptionIs Judge(bool found, std::optional<std::int64_t> delayMs, bool crowded, bool telemetry,
                  HeardAlready&& heardAlready, Precedes&& precedes) {
  if (!found) return ReceptionIs::NewFrame;
  const bool moves = delayMs && *delayMs < 0 && !crowded;
  // Untimed copies in one log are receptions of their own.
  if (delayMs && !moves && heardAlready()) return ReceptionIs::HeardAlready;
  // A reception at the record's very time from another station: the
  // station values of the one that precedes, whichever came first.
  if (moves || (delayMs && *delayMs == 0 && !crowded && telemetry && precedes())) return ReceptionIs::Earlier;
  return ReceptionIs::Later;
}

// A record's values as the archive keeps them: in hundredths, its station
// channels those of the reception that gives its time.
using KeptValues = std::array<std::optional<std::int64_t>, kChannelCount>;
inline KeptValues KeptValuesOf(const TelemetryRecord& record, const ArchiveReception& reception) {
  KeptValues values;
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = Hundredths(record.values[i]);
  const auto station = StationChannels(reception);
  std::copy(station.begin(), station.end(), values.begin() + channel::kAzimuth);
  return values;
}

// What an engine gives the rule. `Key` is what it finds a frame's bytes by
// (made once per reception); `Frame`, a frame it found, good until the
// reception is kept.
template <typename P>
concept FramePort = requires(P& port, typename P::Frame& frame, const typename P::Key& key,
                             std::span<const std::uint8_t> bytes, const ArchiveReception& reception,
                             std::int64_t timeMs, bool& crowded, FrameKind kind, const KeptValues* values,
                             std::optional<std::int64_t> delay) {
  { port.keyOf(bytes) } -> std::same_as<typename P::Key>;
  // The frame of these bytes nearest the time within kSameFrameMs;
  // `crowded` when another of them is within it too.
  { port.findTimed(key, bytes, timeMs, crowded) } -> std::same_as<typename P::Frame*>;
  // The untimed frame of these bytes in the source being kept.
  { port.findUntimed(key, bytes) } -> std::same_as<typename P::Frame*>;
  { port.timeOf(frame) } -> std::same_as<std::int64_t>;
  // This station's reception of the frame this much after its time is
  // kept already (a live session's log imported after it).
  { port.heardAlready(frame, timeMs) } -> std::same_as<bool>;
  // The reception's station values precede those the frame's record took.
  { port.precedes(frame, reception) } -> std::same_as<bool>;
  // A frame of its own; `values` for a telemetry frame with a record.
  port.keepNew(key, kind, bytes, reception, values);
  // The frame's record names the station keeping now among those that
  // heard it.
  port.addStation(frame);
  // The reception becomes the frame's first, its time and station values
  // the frame's; the one that was first joins the later ones.
  port.keepEarlier(key, frame, reception);
  // Another reception of the frame, `delay` after it (none: untimed).
  port.keepLater(frame, reception, delay);
};

// Keeps one reception of a frame through the engine's port, and counts it.
template <FramePort Port>
void KeepReception(Port& port, ArchiveCounts& counts, FrameKind kind, std::span<const std::uint8_t> bytes,
                   const ArchiveReception& reception, const TelemetryRecord* record) {
  const typename Port::Key key = port.keyOf(bytes);
  const bool telemetry = kind == FrameKind::Telemetry;
  bool crowded = false;
  typename Port::Frame* frame =
      reception.timeMs ? port.findTimed(key, bytes, *reception.timeMs, crowded) : port.findUntimed(key, bytes);
  const std::optional<std::int64_t> delay =
      frame && reception.timeMs ? std::optional(*reception.timeMs - port.timeOf(*frame)) : std::nullopt;
  const ReceptionIs is = Judge(
      frame != nullptr, delay, crowded, telemetry, [&] { return port.heardAlready(*frame, *delay); },
      [&] { return port.precedes(*frame, reception); });
  if (is == ReceptionIs::NewFrame) {
    std::optional<KeptValues> values;
    if (telemetry && record) values = KeptValuesOf(*record, reception);
    port.keepNew(key, kind, bytes, reception, values ? &*values : nullptr);
    ++(telemetry ? counts.newRecords : counts.otherFrames);
    ++counts.receptions;
    return;
  }
  if (telemetry) ++counts.keptRecords;
  if (is == ReceptionIs::HeardAlready) return;
  if (telemetry) port.addStation(*frame);
  ++counts.receptions;
  if (is == ReceptionIs::Earlier) port.keepEarlier(key, *frame, reception);
  else port.keepLater(*frame, reception, delay);
}

}  // namespace tirvane::store
