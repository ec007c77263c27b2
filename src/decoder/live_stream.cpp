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

bool LiveLog::append(std::span<const std::uint8_t> timeFrame, std::span<const std::uint8_t> frame) {
  if (fd_ < 0) return false;
  buffer_.clear();
  AppendEscapedFrame(timeFrame, buffer_);
  AppendEscapedFrame(frame, buffer_);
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
  serverTime_.reset();
}

void LiveDecoder::connectionEnded() {
  if (!connected_) return;
  connected_ = false;
  // A frame still open when the connection ends never had its FEND.
  bool open = false;
  receiver_.finish([&](const KissFrame&) { return open = true; });
  if (open) session_.countCutOff();
  serverTime_.reset();
}

bool LiveDecoder::feed(std::span<const std::uint8_t> bytes, std::uint64_t arrivalMs) {
  if (!connected_) startConnection();
  bool ok = true;
  receiver_.feed(bytes, [&](const KissFrame& frame) { return ok = onFrame(frame, arrivalMs); });
  return ok;
}

bool LiveDecoder::onFrame(const KissFrame& frame, std::uint64_t arrivalMs) {
  ++framesHeard_;
  const FrameBytes bytes = frame.bytes;
  if (bytes[0] == kTimestampFrameType) {
    session_.dispatch(bytes);
    const std::string& now = session_.fileState().currentTimestamp;
    if (!now.empty()) {
      // Kept for the next frame; a station text goes into the log as sent
      // (with its station values), a binary time as its text.
      const std::string_view payload(reinterpret_cast<const char*>(bytes.data()) + 1,
                                     bytes.size() - 1);
      serverTimeIsText_ = payload.size() != 8 || payload.find("UTC") != std::string_view::npos;
      serverTime_ = serverTimeIsText_
                        ? std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())
                        : now;
      return true;
    }
    serverTime_.reset();
    // A type-9 frame without a time: logged and used like any other frame.
  }

  timeFrame_.assign(1, static_cast<char>(kTimestampFrameType));
  if (serverTime_ && serverTimeIsText_) {
    timeFrame_ = *serverTime_;
    lastFrameTime_ = session_.fileState().currentTimestamp;
  } else {
    lastFrameTime_ = serverTime_ ? *serverTime_ : UtcTimeText(arrivalMs).value_or(std::string());
    timeFrame_ += lastFrameTime_;
    if (!serverTime_) session_.stampTime(lastFrameTime_);
  }
  serverTime_.reset();

  if (log_ && !log_->append(Bytes(timeFrame_), bytes)) {
    logError_ = log_->error();
    return false;
  }
  if (recycleStore_ && session_.store().full()) session_.beginRun();
  if (bytes[0] != kTimestampFrameType) session_.dispatch(bytes);
  return true;
}

DecodeReport LiveDecoder::report() const {
  // The frames came through this decoder's receiver, not the session's.
  return WithReceiverCounts(session_.fileReport(), receiver_.counters());
}

}  // namespace tirvane
