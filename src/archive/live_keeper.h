// Keeping a live session in the archive, and never giving up on it.
//
// The frames a session hears wait here and are kept together at each
// flush(), in one short transaction, so that the session holds no lock
// between two flushes and another program (an import) writes meanwhile.
// When the archive cannot take them (another program holds it longer than
// we wait, a database server that is away, a full disk) they go on
// waiting, and the next flush tries again: the session's log has them all
// the while. Waiting is bounded: past kMaxWaiting frames the oldest are
// let go (counted; the log keeps them).
//
// The session is one source, begun with the first frame that is kept (a
// session that heard nothing leaves none) and found again by its origin
// after a failure.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "decoder/decoder_session.h"

namespace tirvane {

// A frame as heard, ready to be kept: its AX.25 bytes (without the KISS
// type byte), its reception, its record when it is telemetry.
struct HeardFrame {
  FrameKind kind{};
  std::vector<std::uint8_t> bytes;
  ArchiveReception reception;
  std::optional<TelemetryRecord> record;
};
// The frame a decoder hands its sink, with its reception at `offset`.
HeardFrame Heard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t offset,
                 const TelemetryRecord* record);

class LiveKeeper final : public FrameSink {
 public:
  static constexpr std::size_t kMaxWaiting = 200'000;

  // `server`: where the session's frames come from ("127.0.0.1:8001").
  LiveKeeper(Archive& archive, std::string station, std::string server);

  void frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t end,
                  const TelemetryRecord* record) override;
  // The same for a frame taken already; its reception is numbered here.
  void keep(HeardFrame frame);

  // Keeps what waits, durably. False when the archive could not take it:
  // error() says why, and it waits for the next flush.
  bool flush();

  std::size_t waiting() const { return waiting_.size(); }
  // Frames let go unkept because too many waited.
  std::uint64_t letGo() const { return letGo_; }
  // The last failure, with the archive's name; empty once a flush kept
  // what waited.
  const std::string& error() const { return error_; }
  // What the session gave the archive so far, added up over its flushes.
  const ArchiveCounts& counts() const { return counts_; }
  Archive& archive() const { return archive_; }

 private:
  Archive& archive_;
  ArchiveSource source_;
  std::deque<HeardFrame> waiting_;
  std::uint64_t arrived_ = 0;  // numbers the receptions in the order they came
  std::uint64_t letGo_ = 0;
  std::string error_;
  ArchiveCounts counts_;
};

}  // namespace tirvane
