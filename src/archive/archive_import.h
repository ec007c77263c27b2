// Keeping logs in the archive: each log decoded as File > Open decodes it
// (every telemetry frame, however many) and kept as one source, all of it
// or nothing.
#pragma once

#include <string>

#include "archive/archive.h"
#include "decoder/decoder_session.h"

namespace tirvane {

struct ImportOutcome {
  bool ok = true;
  bool alreadyKept = false;  // this log from this station was kept before
  ArchiveCounts counts;
  std::string error;  // when not ok: the path and why
};

ImportOutcome ImportLog(Archive& archive, const std::string& path, const std::string& station);

// Hands the frames a decoder hears to an archive, with their receptions.
// Frames of a log are placed by where they end in it; frames of a live
// session (numbered) by their order of arrival.
class ArchiveFrameSink final : public FrameSink {
 public:
  explicit ArchiveFrameSink(Archive& archive, bool numbered = false)
      : archive_(archive), numbered_(numbered) {}
  void frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t end,
                  const TelemetryRecord* record) override;

 private:
  Archive& archive_;
  bool numbered_;
  std::uint64_t arrived_ = 0;
};

// A reception as the file state in force for a frame gives it.
ArchiveReception ReceptionOf(const FileState& state, std::uint64_t end);

}  // namespace tirvane
