#include "decoder/decoder_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "decoder/telemetry_frame.h"

namespace tirvane {
namespace {

// Small enough that a block read stays in the processor's cache while it is
// decoded, large enough that reading costs few calls.
constexpr std::size_t kReadBlockBytes = 256 << 10;

}  // namespace

void DecoderSession::beginRun(bool rollingStore) {
  store_.reset(rollingStore);
  framesNotStored_ = 0;
  sinkOnly_ = false;
}

void DecoderSession::beginRunForSinkOnly() {
  beginRun();
  sinkOnly_ = true;
}

std::optional<int> DecoderSession::appendRecord(const TelemetryRecord& record) {
  const auto n = store_.takeNextPosition();
  if (!n) return std::nullopt;
  store_.record(*n) = record;
  if (panes_) panes_->recordAdded(*n, store_.record(*n));
  return n;
}

void DecoderSession::startFile() {
  file_ = FileState{};
  timeFrames_.clear();
  receiver_.reset();
  receiver_.clearCounters();
  report_ = DecodeReport{};
}

void DecoderSession::settleTimeFrames() {
  if (timeFrames_.empty()) return;
  if (const auto shown = timeFrames_.settle(file_, panes_ != nullptr); shown && panes_)
    panes_->showTimestamp(*shown);
}

void DecoderSession::stampTime(std::string_view timeText) {
  file_.currentTimestamp.clear();
  AppendShownText(timeText, file_.currentTimestamp);
  file_.currentTimeMs = TimeTextMs(file_.currentTimestamp);
  if (panes_) panes_->showTimestamp(file_.currentTimestamp);
}

DecodeReport WithReceiverCounts(DecodeReport report, const KissReceiver::Counters& counters) {
  report.truncated = counters.truncatedFrames;
  report.badEscapes = counters.badEscapes;
  report.bytesOutsideFrames = counters.bytesOutsideFrames;
  return report;
}

DecodeReport DecoderSession::fileReport() const {
  return WithReceiverCounts(report_, receiver_.counters());
}

// Whether an unused frame is our telemetry that is too short for its layout.
static bool LooksLikeShortTelemetry(FrameBytes bytes) {
  return bytes.size() >= 20 && bytes.size() < kTelemetryFrameBytes && bytes[0] != kTimestampFrameType &&
         bytes[17] == 0xFF && bytes[18] == 0xFF && bytes[19] == 0xF0 &&
         DecodeCallsign(bytes, 9).find(kSatelliteCallsign) != std::string::npos;
}

// A whole frame other than telemetry, with the time in force for it.
void DecoderSession::tellFrameSink(FrameKind kind, const KissFrame& frame) {
  if (!frames_ || frame.endOfFileMet) return;
  settleTimeFrames();
  frames_->frameHeard(kind, frame.bytes, file_, frame.end, nullptr);
}

void DecoderSession::dispatchFrame(const KissFrame& frame) {
  const FrameBytes bytes = frame.bytes;
  const auto wants = [this](Pane pane) { return panes_ && panes_->wantsLines(pane); };

  if (frame.endOfFileMet) ++report_.cutOffAtEnd;
  switch (ClassifyFrame(bytes, frame.endOfFileMet)) {
    case FrameKind::Timestamp:
      // Read only when a frame that needs the time follows.
      ++report_.timeFrames;
      if (timeFrames_.full()) settleTimeFrames();
      timeFrames_.push(bytes);
      break;
    case FrameKind::Beacon:
      ++report_.beacons;
      tellFrameSink(FrameKind::Beacon, frame);
      if (wants(Pane::Beacons)) {
        settleTimeFrames();
        FormatBeaconLine(file_.currentTimestamp, bytes, line_);
        panes_->appendLine(Pane::Beacons, line_);
      }
      break;
    case FrameKind::Experiment:
      ++report_.experiments;
      tellFrameSink(FrameKind::Experiment, frame);
      if (wants(Pane::Experiments)) {
        FormatHexLine(bytes, line_);
        panes_->appendLine(Pane::Experiments, line_);
      }
      break;
    case FrameKind::Image:
      ++report_.images;
      tellFrameSink(FrameKind::Image, frame);
      if (wants(Pane::Images)) {
        FormatHexLine(bytes, line_);
        panes_->appendLine(Pane::Images, line_);
      }
      break;
    case FrameKind::Telemetry: {
      // Long logs hold far more telemetry than the store: those frames are
      // counted, and decoded only for a frame sink.
      if (sinkOnly_ || (store_.full() && !store_.rolling())) {
        if (sinkOnly_) {
          ++report_.telemetry;
        } else {
          ++framesNotStored_;
          ++report_.beyondStore;
        }
        // A frame sink (the archive) keeps every frame: those it gets
        // decoded, though no record holds them.
        if (frames_ && !frame.endOfFileMet) {
          settleTimeFrames();
          beyondStore_.timestamp = file_.currentTimestamp;
          beyondStore_.timeMs = file_.currentTimeMs;
          DecodeTelemetryFrame(bytes, file_, lastHeading_, beyondStore_);
          frames_->frameHeard(FrameKind::Telemetry, bytes, file_, frame.end, &beyondStore_);
        }
        break;
      }
      ++report_.telemetry;
      settleTimeFrames();
      const auto n = store_.takeNextPosition();
      TelemetryRecord& record = store_.record(*n);
      record.timestamp = file_.currentTimestamp;
      record.timeMs = file_.currentTimeMs;
      if (wants(Pane::TelemetryDump)) {
        // Numbered in the order received, also once the oldest made room.
        FormatDumpLine(*n + static_cast<int>(store_.recordsDropped()), bytes, line_);
        panes_->appendLine(Pane::TelemetryDump, line_);
      }
      DecodeTelemetryFrame(bytes, file_, lastHeading_, record);
      if (panes_) panes_->recordAdded(*n, record);
      if (frames_ && !frame.endOfFileMet)
        frames_->frameHeard(FrameKind::Telemetry, bytes, file_, frame.end, &record);
      break;
    }
    case FrameKind::Other:
      // Our telemetry cut off by the end is counted as cut off only.
      if (!frame.endOfFileMet && LooksLikeShortTelemetry(bytes))
        ++report_.tooShort;
      else if (!frame.endOfFileMet)
        ++report_.otherFrames;
      break;
  }
}

// A log held in memory, given out in blocks as a file is read.
class MemoryLogReader final : public LogBlockReader {
 public:
  explicit MemoryLogReader(std::span<const std::uint8_t> log) : log_(log) {}
  std::optional<std::span<const std::uint8_t>> next(std::string&) override {
    const auto block = log_.subspan(at_, std::min(kReadBlockBytes, log_.size() - at_));
    at_ += block.size();
    return block;
  }
  std::uint64_t size() const override { return log_.size(); }
  std::uint64_t bytesRead() const override { return at_; }

 private:
  std::span<const std::uint8_t> log_;
  std::size_t at_ = 0;
};

LogFileReader::~LogFileReader() { close(); }

void LogFileReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileOutcome LogFileReader::open(const std::filesystem::path& path) {
  close();
  // Opened without blocking, so that a FIFO without a writer cannot hold
  // the program inside open(); anything but a regular file is refused
  // before a byte is read (a device such as /dev/zero never ends).
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return {FileOutcome::Status::CannotOpen, std::strerror(errno)};
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    close();
    if (S_ISDIR(st.st_mode)) return {FileOutcome::Status::CannotOpen, std::strerror(EISDIR)};
    return {FileOutcome::Status::CannotOpen,
            st.st_mode ? std::string(kNotARegularFile) : std::strerror(err)};
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  // The log is read up to the length it had when reading began: a log
  // still being recorded opens at once with what it holds now.
  size_ = static_cast<std::uint64_t>(st.st_size);
  read_ = 0;
  buffer_.resize(kReadBlockBytes);
  return {};
}

std::optional<std::span<const std::uint8_t>> LogFileReader::next(std::string& reason) {
  const std::size_t want =
      fd_ < 0 ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size_ - read_, buffer_.size()));
  ssize_t n = 0;
  do {
    n = want ? ::read(fd_, buffer_.data(), want) : 0;
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  read_ += static_cast<std::uint64_t>(n);
  return std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(n));
}

FileOutcome DecoderSession::decodeLogFile(const std::filesystem::path& path) {
  if (FileOutcome opened = beginLogFile(path); !opened.ok()) return opened;
  return finishLog();
}

FileOutcome DecoderSession::decodeLogBytes(std::span<const std::uint8_t> log) {
  beginLogBytes(log);
  return finishLog();
}

FileOutcome DecoderSession::finishLog() {
  for (;;)
    if (std::optional<FileOutcome> outcome = decodeLogStep()) return *outcome;
}

FileOutcome DecoderSession::beginLogFile(const std::filesystem::path& path) {
  startFile();
  auto reader = std::make_unique<LogFileReader>();
  FileOutcome opened = reader->open(path);
  stepReader_.reset();
  if (opened.ok()) stepReader_ = std::move(reader);
  return opened;
}

void DecoderSession::beginLogBytes(std::span<const std::uint8_t> log) {
  startFile();
  stepReader_ = std::make_unique<MemoryLogReader>(log);
}

std::optional<FileOutcome> DecoderSession::decodeLogStep() {
  const auto onFrame = [this](const KissFrame& frame) {
    dispatchFrame(frame);
    return true;
  };
  if (!stepReader_) return FileOutcome{FileOutcome::Status::Cancelled, {}};
  std::string reason;
  const auto block = stepReader_->next(reason);
  if (!block) {
    settleTimeFrames();
    stepReader_.reset();
    return FileOutcome{FileOutcome::Status::ReadError, reason};
  }
  if (!block->empty()) {
    receiver_.feed(*block, onFrame);
    settleTimeFrames();
    return std::nullopt;
  }
  receiver_.finish(onFrame);
  settleTimeFrames();
  stepReader_.reset();
  return FileOutcome{};
}

}  // namespace tirvane
