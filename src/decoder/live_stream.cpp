#include "decoder/live_stream.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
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

LiveLog::~LiveLog() { close(); }

void LiveLog::close() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with it
  fd_ = -1;
}

namespace {

// What the kernel's protected_symlinks refuses: a link in a sticky folder
// that others may write (/tmp), owned neither by us nor by the folder's
// owner. Followed, it would let another user choose the file we write.
bool PlantedLink(const std::string& path, const struct stat& link) {
  const std::string folder = std::filesystem::path(path).parent_path().empty()
                                 ? std::string(".")
                                 : std::filesystem::path(path).parent_path().string();
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return shared && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid;
}

}  // namespace

bool LiveLog::open(const std::string& path) {
  close();
  path_ = path;
  error_.clear();
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && PlantedLink(path, st)) {
    error_ = "it is a link that another user made in a shared folder";
    return false;
  }
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error_ = std::strerror(errno);
      return false;
    }
    // Made with its first frame: a recording that never hears one leaves
    // no empty log behind. The folder must take it.
    const auto folder = std::filesystem::path(path).parent_path();
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
      error_ = std::strerror(errno);
      return false;
    }
    return true;
  }
  return openFile();
}

bool LiveLog::openFile() {
  // Without blocking: a FIFO without a reader must not hold the recorder
  // before it even connects.
  // Read too, to see what the log holds.
  fd_ = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = errno == ENXIO ? std::string(kNotARegularFile) : std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : std::string(kNotARegularFile);
    close();
    return false;
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  // One recorder at a time: two that undo each other's half-written frames
  // on a full disk would cut each other's frames.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    error_ = errno == EWOULDBLOCK ? "another recorder is writing it" : std::strerror(errno);
    close();
    return false;
  }
  // Frames go after what a log holds; anything else is not ours to extend.
  if (st.st_size > 0) {
    unsigned char first = 0;
    if (::pread(fd_, &first, 1, 0) != 1 || first != FEND) {
      error_ = "it is not a KISS log";
      close();
      return false;
    }
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  fresh_ = true;
  placeChecked_ = std::chrono::steady_clock::now();
  return true;
}

bool LiveLog::checkPlace() {
  if (fd_ >= 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now - placeChecked_ < std::chrono::milliseconds(placeCheckMs_)) return true;
    placeChecked_ = now;
    struct stat open {}, named {};
    const bool gone = ::fstat(fd_, &open) != 0 || open.st_nlink == 0 ||
                      ::stat(path_.c_str(), &named) != 0 || named.st_dev != device_ ||
                      named.st_ino != inode_;
    if (!gone) return true;
    close();
    notice_ = path_ + " was moved or deleted while recording: recording goes on in a new " + path_;
  }
  return openFile();
}

bool LiveLog::reopen() {
  close();
  return checkPlace();
}

std::string LiveLog::takeNotice() { return std::exchange(notice_, std::string()); }

bool LiveLog::append(std::span<const FrameBytes> frames) {
  if (fd_ < 0 && !checkPlace()) return false;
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
  fresh_ = false;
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

bool LiveDecoder::connectionEnded() {
  if (!connected_) return false;
  connected_ = false;
  // A frame still open when the connection ends never had its FEND.
  bool open = false;
  receiver_.finish([&](const KissFrame&) { return open = true; });
  if (open) session_.countCutOff();
  lapseServerTimes();
  return open;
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
  std::optional<std::int64_t> timeMs;
  ReadTimestampFrame(frame, time, timeMs, kept.sets);
  const std::string_view payload(reinterpret_cast<const char*>(frame.data()) + 1, frame.size() - 1);
  const bool binary = payload.size() == 8 && payload.find("UTC") == std::string_view::npos;
  // A binary time goes into the log as the text it stands for, which every
  // reader of logs understands.
  kept.bytes = binary ? static_cast<char>(kTimestampFrameType) + time
                      : std::string(reinterpret_cast<const char*>(frame.data()), frame.size());
  supersede(serverTimes_, std::move(kept));
  serverTimesLapsed_ = false;
}

void LiveDecoder::supersede(std::vector<KeptTimeFrame>& frames, KeptTimeFrame frame) {
  // Every kept frame carries a time, so a later one sets the time anew: an
  // earlier one matters only for the station values the new one leaves.
  std::erase_if(frames, [&](const KeptTimeFrame& earlier) {
    for (std::size_t k = 0; k < earlier.sets.size(); ++k)
      if (earlier.sets[k] && !frame.sets[k]) return false;
    return true;
  });
  frames.push_back(std::move(frame));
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

  if (log_ && !log_->checkPlace()) {
    logError_ = log_->error();
    return false;
  }
  // A new file starts with the station values in force, and a time.
  const bool freshFile = log_ && log_->fresh();
  std::vector<FrameBytes>& frames = logFrames_;
  frames.clear();
  if (freshFile)
    for (const KeptTimeFrame& kept : stationFrames_) frames.push_back(Bytes(kept.bytes));
  for (const KeptTimeFrame& kept : serverTimes_) frames.push_back(Bytes(kept.bytes));
  if (!serverTimes_.empty() && !serverTimesLapsed_) {
    lastFrameTime_ = session_.fileState().currentTimestamp;
  } else {
    // No time from the server: the frame's arrival, written only when it
    // differs from the time in force, so that a burst shares one.
    lastFrameTime_ = UtcTimeText(arrivalMs).value_or(std::string());
    session_.stampTime(lastFrameTime_);
    if (freshFile || serverTimesLapsed_ || loggedTime_ != lastFrameTime_) {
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
  for (KeptTimeFrame& kept : serverTimes_)
    if (kept.sets[0] || kept.sets[1] || kept.sets[2]) supersede(stationFrames_, std::move(kept));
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
