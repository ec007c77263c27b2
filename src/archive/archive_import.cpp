#include "archive/archive_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cmath>
#include <cstring>
#include <vector>

#include "decoder/value_text.h"

namespace tirvane {
namespace {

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
      reason = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    hash = ContentHash(std::span(block.data(), static_cast<std::size_t>(n)), hash);
    size += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return true;
}

}  // namespace

ArchiveReception ReceptionOf(const FileState& state, std::uint64_t end) {
  ArchiveReception reception;
  reception.offset = end;
  reception.timeMs = state.currentTimeMs;
  const double values[] = {state.stationAzimuth, state.stationElevation, state.stationIllumination};
  std::optional<double>* targets[] = {&reception.azimuth, &reception.elevation, &reception.illumination};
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
  end(false);
  result_.clear();
  error_.clear();
  busy_ = false;
  std::uint64_t hash = 0, size = 0;
  std::string reason;
  if (!HashLog(path, hash, size, reason)) return false;  // the decoding says why
  try {
    if (!archive_.beginSource({ArchiveSource::Kind::Log, station_, path, hash, size, {}})) {
      result_ = "already in the archive from " + station_;
      return false;
    }
  } catch (const ArchiveError& error) {
    fail(error);
    return false;
  }
  open_ = true;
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
  if (!open_) return;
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
    liveNotKept_ = live_->waiting() + live_->letGo();
    if (liveNotKept_ > 0)
      error_ = (live_->error().empty() ? std::string("too many frames waited for the archive") : live_->error()) +
               " (" + std::to_string(liveNotKept_) + " frames not kept; the session's log has them)";
    live_.reset();
    return;
  }
  if (!open_) return;
  open_ = false;
  if (!whole) {
    archive_.abandonSource();
    return;
  }
  try {
    archive_.commitSource();
    result_ = CountsText(archive_.counts());
  } catch (const ArchiveError& error) {
    open_ = true;
    fail(error);
  }
}

void ArchiveKeeper::fail(const ArchiveError& error) {
  error_ = error.what();
  busy_ = error.tryAgain();
  if (open_) archive_.abandonSource();
  open_ = false;
}

ImportOutcome ImportLog(Archive& archive, const std::string& path, const std::string& station,
                        const ImportProgress& progress, const ImportBusy& busy) {
  ImportOutcome outcome;
  std::uint64_t hash = 0, size = 0;
  std::string reason;
  if (!HashLog(path, hash, size, reason)) {
    outcome.ok = false;
    outcome.error = path + ": " + reason;
    return outcome;
  }
  // A log kept at the same moment as another program's, whose frames each
  // needs in an order the other holds, is begun again after a while: one
  // of the two then goes first. A lock held longer than the archive waits
  // for it is waited for again, however long: the archive is only busy.
  bool told = false;
  for (int attempt = 1;; ++attempt) {
    try {
      SourceTransaction kept(archive, {ArchiveSource::Kind::Log, station, path, hash, size, {}});
      if (!kept.begun()) {
        outcome.alreadyKept = true;
        return outcome;
      }
      ArchiveFrameSink sink(archive);
      DecoderSession session;
      session.setFrameSink(&sink);
      session.beginRunForSinkOnly();  // every telemetry frame, however many, straight to the archive
      FileOutcome read = session.beginLogFile(path);
      if (read.ok()) {
        for (;;) {
          if (const auto done = session.decodeLogStep()) {
            read = *done;
            break;
          }
          if (progress) {
            const ArchiveCounts& counts = archive.counts();
            const DecodeProgress step = session.stepProgress();
            progress(step.bytesRead, step.bytesTotal, counts.newRecords + counts.keptRecords);
          }
        }
      }
      if (!read.ok()) {
        outcome.ok = false;
        outcome.error = path + ": " + read.reason + "; nothing of it was kept";
        return outcome;
      }
      const DecodeReport report = session.fileReport();
      // An empty file holds no frame either: one rule for both.
      if (report.noKissLog() || size == 0) {
        outcome.ok = false;
        outcome.error = path + ": not a KISS log (no frame in its " + std::to_string(size) +
                        " bytes); nothing of it was kept";
        return outcome;
      }
      kept.commit();
      outcome.counts = archive.counts();
      return outcome;
    } catch (const ArchiveError& error) {
      if (error.tryAgain()) {
        if (busy && !told) busy(error.what());
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * std::min(attempt, 10) + std::rand() % 200));
        continue;
      }
      outcome.ok = false;
      outcome.error = error.what();
      return outcome;
    }
  }
}

}  // namespace tirvane
