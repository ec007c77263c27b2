#include "decoder/live_stream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decoder/timestamp_frame.h"

namespace tirvane {
namespace {

void AppendEscapedFrame(std::span<const std::uint8_t> frame, std::string& out) {
  out.push_back(static_cast<char>(FEND));
  for (const std::uint8_t b : frame) {
    if (b == FEND) {
      out.push_back(static_cast<char>(FESC));
      out.push_back(static_cast<char>(TFEND));
    } else if (b == FESC) {
      out.push_back(static_cast<char>(FESC));
      out.push_back(static_cast<char>(TFESC));
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  out.push_back(static_cast<char>(FEND));
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

LiveLog::~LiveLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool LiveLog::open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  path_ = path;
  error_.clear();
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

bool LiveLog::append(std::span<const FrameBytes> frames) {
  if (fd_ < 0) return false;
  buffer_.clear();
  for (const FrameBytes frame : frames) AppendEscapedFrame(frame, buffer_);
  const off_t before = ::lseek(fd_, 0, SEEK_END);
  std::size_t written = 0;
  while (written < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? std::strerror(errno) : "nothing could be written";
      // What was written before stays whole: half a frame goes again.
      if (before >= 0 && ::ftruncate(fd_, before) != 0) { /* the error above is the story */ }
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

void LiveDecoder::startConnection() {
  if (connected_) connectionEnded();
  connected_ = true;
  receiver_.reset();
  lapseServerTimes();
}

void LiveDecoder::lapseServerTimes() {
  // The server's time is for the frame that followed it on the same
  // connection; the station values it set stay in force all the same, so
  // the log keeps the frames that set them.
  std::erase_if(serverTimes_, [](const KeptTimeFrame& kept) {
    return !kept.sets[0] && !kept.sets[1] && !kept.sets[2];
  });
  serverTimesLapsed_ = !serverTimes_.empty();
}

void LiveDecoder::connectionEnded() {
  if (!connected_) return;
  connected_ = false;
  // A frame still open when the connection ends never had its FEND.
  bool open = false;
  receiver_.finish([&](const KissFrame&) { return open = true; });
  if (open) session_.countCutOff();
  lapseServerTimes();
}

bool LiveDecoder::feed(std::span<const std::uint8_t> bytes, std::uint64_t arrivalMs) {
  if (!connected_) startConnection();
  bool ok = true;
  receiver_.feed(bytes, [&](const KissFrame& frame) { return ok = onFrame(frame, arrivalMs); });
  return ok;
}

void LiveDecoder::keepTimeFrame(FrameBytes frame) {
  KeptTimeFrame kept;
  std::string time;
  ReadTimestampFrame(frame, time, kept.sets);
  const std::string_view payload(reinterpret_cast<const char*>(frame.data()) + 1, frame.size() - 1);
  const bool binary = payload.size() == 8 && payload.find("UTC") == std::string_view::npos;
  // A binary time goes into the log as the text it stands for, which every
  // reader of logs understands.
  kept.bytes = binary ? static_cast<char>(kTimestampFrameType) + time
                      : std::string(reinterpret_cast<const char*>(frame.data()), frame.size());
  // Every kept frame carries a time, so a later one sets the time anew: an
  // earlier one matters only for the station values the new one leaves.
  std::erase_if(serverTimes_, [&](const KeptTimeFrame& earlier) {
    for (std::size_t k = 0; k < earlier.sets.size(); ++k)
      if (earlier.sets[k] && !kept.sets[k]) return false;
    return true;
  });
  serverTimes_.push_back(std::move(kept));
  serverTimesLapsed_ = false;
}

bool LiveDecoder::onFrame(const KissFrame& frame, std::uint64_t arrivalMs) {
  ++framesHeard_;
  const FrameBytes bytes = frame.bytes;
  if (bytes[0] == kTimestampFrameType) {
    session_.dispatch(bytes);
    if (!session_.fileState().currentTimestamp.empty()) {
      keepTimeFrame(bytes);
      return true;
    }
    // A type-9 frame without a time: logged and used like any other frame.
  }

  std::vector<FrameBytes>& frames = logFrames_;
  frames.clear();
  for (const KeptTimeFrame& kept : serverTimes_) frames.push_back(Bytes(kept.bytes));
  if (!serverTimes_.empty() && !serverTimesLapsed_) {
    lastFrameTime_ = session_.fileState().currentTimestamp;
  } else {
    // No time from the server: the frame's arrival, written only when it
    // differs from the time in force, so that a burst shares one.
    lastFrameTime_ = UtcTimeText(arrivalMs).value_or(std::string());
    session_.stampTime(lastFrameTime_);
    if (serverTimesLapsed_ || loggedTime_ != lastFrameTime_) {
      arrivalFrame_.assign(1, static_cast<char>(kTimestampFrameType));
      arrivalFrame_ += lastFrameTime_;
      frames.push_back(Bytes(arrivalFrame_));
    }
  }
  frames.push_back(bytes);

  if (log_ && !log_->append(frames)) {
    logError_ = log_->error();
    return false;
  }
  serverTimes_.clear();
  serverTimesLapsed_ = false;
  // A type-9 frame without a time clears the time in force when the log is
  // read again.
  if (bytes[0] == kTimestampFrameType) loggedTime_.reset();
  else loggedTime_ = lastFrameTime_;
  if (recycleStore_ && session_.store().full()) session_.beginRun();
  if (bytes[0] != kTimestampFrameType) session_.dispatch(bytes);
  return true;
}

DecodeReport LiveDecoder::report() const {
  // The frames came through this decoder's receiver, not the session's.
  return WithReceiverCounts(session_.fileReport(), receiver_.counters());
}

}  // namespace tirvane
