#include "archive/archive_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
  if (const auto seconds = TimeTextSeconds(state.currentTimestamp))
    reception.timeMs = static_cast<std::int64_t>(std::llround(*seconds * 1000));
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

ImportOutcome ImportLog(Archive& archive, const std::string& path, const std::string& station) {
  ImportOutcome outcome;
  std::uint64_t hash = 0, size = 0;
  std::string reason;
  if (!HashLog(path, hash, size, reason)) {
    outcome.ok = false;
    outcome.error = path + ": " + reason;
    return outcome;
  }
  try {
    if (!archive.beginSource({ArchiveSource::Kind::Log, station, path, hash, size})) {
      outcome.alreadyKept = true;
      return outcome;
    }
    ArchiveFrameSink sink(archive);
    DecoderSession session;
    session.setFrameSink(&sink);
    session.beginRun(true);  // every telemetry frame a record, however many
    const FileOutcome read = session.decodeLogFile(path);
    if (!read.ok()) {
      archive.abandonSource();
      outcome.ok = false;
      outcome.error = path + ": " + read.reason + "; nothing of it was kept";
      return outcome;
    }
    archive.commitSource();
    outcome.counts = archive.counts();
  } catch (const ArchiveError& error) {
    archive.abandonSource();
    outcome.ok = false;
    outcome.error = error.what();
  }
  return outcome;
}

}  // namespace tirvane
