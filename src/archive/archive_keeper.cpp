/*
 * Identifies a log by hashing its bytes, then keeps its frames in one transaction, or hands a live
 * session's frames to a LiveKeeper. Beginning either one first ends what was open; keep() then
 * takes the frames and end() closes. An ArchiveError while a log is kept goes through fail(),
 * which drops the transaction, so the log's later frames are ignored and the caller can go on
 * decoding.
 */
#include "archive/archive_keeper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tirvane {


// The log's size and the hash of its bytes, which make it known again
// under another name.
bool HashLog(const std::string& path, std::uint64_t& hash, std::uint64_t& size, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  std::vector<std::uint8_t> block(1 << 20);
  hash = 0;
  size = 0;
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The reason is taken before close(), which may change errno.
      reason = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    // The hash so far goes in with the next block, so at most 1 MiB of the log is in memory at a
    // time. An empty file succeeds with hash and size both 0.
    hash = ContentHash(std::span(block.data(), static_cast<std::size_t>(n)), hash);
    size += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return true;
}

ArchiveReception ReceptionOf(const FileState& state, std::uint64_t end) {
  ArchiveReception reception;
  reception.offset = end;
  reception.timeMs = state.currentTimeMs;
  const double values[] = {state.stationAzimuth, state.stationElevation, state.stationIllumination};
  std::optional<double>* targets[] = {&reception.azimuth, &reception.elevation, &reception.illumination};
  // Bit k says whether values[k] was given: with stationGiven 5 (binary 101) azimuth and
  // illumination are set and elevation stays empty.
  for (int k = 0; k < 3; ++k)
    if (state.stationGiven >> k & 1u) *targets[k] = values[k];
  return reception;
}

void ArchiveFrameSink::frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state,
                                  std::uint64_t end, const TelemetryRecord* record) {
  // The AX.25 bytes: without the KISS type byte.
  archive_.addFrame(kind, bytes.subspan(1), ReceptionOf(state, numbered_ ? ++arrived_ : end), record);
}

std::string CountsText(const ArchiveCounts& c) {
  return std::to_string(c.newRecords) + " telemetry records new, " + std::to_string(c.keptRecords) +
         " already kept, " + std::to_string(c.otherFrames) + " other frames, " + std::to_string(c.receptions) +
         " receptions";
}

bool ArchiveKeeper::beginLog(const std::string& path) {
  // Must come before the clearing: ending a live session writes its own result_ and error_, which
  // would otherwise be taken for this log's.
  end(false);
  result_.clear();
  error_.clear();
  busy_ = false;
  std::uint64_t hash = 0, size = 0;
  std::string reason;
  if (!HashLog(path, hash, size, reason)) return false;  // the decoding says why
  try {
    log_.emplace(archive_, ArchiveSource{ArchiveSource::Kind::Log, station_, path, hash, size, {}});
  } catch (const ArchiveError& error) {
    fail(error);
    return false;
  }
  if (!log_->begun()) {
    log_.reset();
    result_ = "already in the archive from " + station_;
    return false;
  }
  return true;
}

void ArchiveKeeper::beginLive(const std::string& server) {
  end(false);
  result_.clear();
  error_.clear();
  busy_ = false;
  liveNotKept_ = 0;
  live_ = std::make_unique<LiveKeeper>(archive_, station_, server);
}

void ArchiveKeeper::keep(HeardFrame frame) {
  if (live_) {
    live_->keep(std::move(frame));
    return;
  }
  // Also the way out for the rest of a log whose keeping has failed, since fail() empties log_.
  if (!log_) return;
  try {
    archive_.addFrame(frame.kind, frame.bytes, frame.reception, frame.record ? &*frame.record : nullptr);
  } catch (const ArchiveError& error) {
    fail(error);
  }
}

void ArchiveKeeper::flush() {
  // What the archive could not take yet waits for the next flush.
  if (live_) error_ = live_->flush() ? std::string() : live_->error();
}

void ArchiveKeeper::end(bool whole) {
  if (live_) {
    // A live session keeps what came, however it ended.
    flush();
    result_ = CountsText(live_->counts());
    // Read before live_ is reset, as liveNotKept() answers from this copy afterwards: 3 waiting
    // and 2 let go give 5.
    liveNotKept_ = live_->waiting() + live_->letGo();
    if (liveNotKept_ > 0)
      error_ = (live_->error().empty() ? std::string("too many frames waited for the archive") : live_->error()) +
               " (" + std::to_string(liveNotKept_) + " frames not kept; the session's log has them)";
    live_.reset();
    return;
  }
  if (!log_) return;
  if (!whole) {
    log_.reset();  // forgotten
    return;
  }
  try {
    log_->commit();
    log_.reset();
    result_ = CountsText(archive_.counts());
  } catch (const ArchiveError& error) {
    fail(error);
  }
}

void ArchiveKeeper::fail(const ArchiveError& error) {
  error_ = error.what();
  busy_ = error.tryAgain();
  log_.reset();  // forgotten
}

}  // namespace tirvane
