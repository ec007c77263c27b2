#include "archive/live_keeper.h"

#include "archive/archive_keeper.h"

namespace tirvane {
namespace {

// A name for the session no other session has: "<archive>/live/<random>".
std::string SessionOrigin(Archive& archive) { return archive.identity() + "/live/" + RandomText(8); }

void Add(ArchiveCounts& total, const ArchiveCounts& more) {
  total.newRecords += more.newRecords;
  total.keptRecords += more.keptRecords;
  total.otherFrames += more.otherFrames;
  total.receptions += more.receptions;
}

}  // namespace

LiveKeeper::LiveKeeper(Archive& archive, std::string station, std::string server)
    : archive_(archive), source_{ArchiveSource::Kind::Stream, std::move(station), std::move(server), 0, 0, {}} {}

HeardFrame Heard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t offset,
                 const TelemetryRecord* record) {
  // The AX.25 bytes: without the KISS type byte.
  const FrameBytes ax25 = bytes.subspan(1);
  return {kind, {ax25.begin(), ax25.end()}, ReceptionOf(state, offset),
          record ? std::optional(*record) : std::nullopt};
}

void LiveKeeper::frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t,
                            const TelemetryRecord* record) {
  keep(Heard(kind, bytes, state, 0, record));
}

void LiveKeeper::keep(HeardFrame frame) {
  if (waiting_.size() >= kMaxWaiting) {
    waiting_.pop_front();
    ++letGo_;
  }
  frame.reception.offset = ++arrived_;
  waiting_.push_back(std::move(frame));
}

bool LiveKeeper::flush() {
  if (waiting_.empty()) return true;
  try {
    // The session's source is made with its first kept frame, and found
    // again by its origin after a failure.
    if (source_.origin.empty()) source_.origin = SessionOrigin(archive_);
    SourceTransaction keeping(archive_, source_);
    for (const HeardFrame& w : waiting_) archive_.addFrame(w.kind, w.bytes, w.reception, w.record ? &*w.record : nullptr);
    keeping.commit();
  } catch (const ArchiveError& error) {
    error_ = error.what();
    return false;
  }
  Add(counts_, archive_.counts());
  waiting_.clear();
  error_.clear();
  return true;
}

}  // namespace tirvane
