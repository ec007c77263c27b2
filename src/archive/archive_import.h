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
class ArchiveFrameSink final : public FrameSink {
 public:
  explicit ArchiveFrameSink(Archive& archive) : archive_(archive) {}
  void frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t end,
                  const TelemetryRecord* record) override;

 private:
  Archive& archive_;
};

// A reception as the file state in force for a frame gives it.
ArchiveReception ReceptionOf(const FileState& state, std::uint64_t end);

}  // namespace tirvane
