/*
 * Keeps an append-only file of report lines and, in a second file, how many of its bytes are done
 * with. Opening reads both to restore the counts; after that, append adds at the end, front reads
 * the line at the sent position and popFront moves that position past it. The counts in memory
 * change only after the matching write succeeded. An error is never cleared: once one is set,
 * append and front refuse until a new object opens the folder.
 */
#include "sids/sids_queue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tirvane {
namespace {

// write may take only part of the data or be interrupted by a signal, so it is repeated from where
// it stopped.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A file that cannot be opened reads as empty, which is how a new folder starts with no reports
// and nothing sent.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string SidsQueueName(const std::string& url) {
  std::string name;
  for (const char c : url) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  if (name.size() > 80) name.resize(80);
  // Hashes the whole URL, not the shortened name: "a.b" and "a-b" both become "a_b", and long URLs
  // may differ only past the 80th character. The product wraps at 64 bits.
  std::uint64_t h = 1469598103934665603ull;
  for (const unsigned char c : url) h = (h ^ c) * 1099511628211ull;
  char hex[20];
  std::snprintf(hex, sizeof hex, "-%016llx", static_cast<unsigned long long>(h));
  return name + hex;
}

SidsQueue::SidsQueue(std::string folder) : folder_(std::move(folder)) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    error_ = folder_ + ": " + ec.message();
    return;
  }
  const std::string queue = ReadFile(folder_ + "/queue");
  size_ = queue.size();
  // A last line cut off by a crash while it was written is no report.
  if (!queue.empty() && queue.back() != '\n') {
    // Keeps all up to the last line end: "a=1\nb=" has 6 bytes and is cut to 4. Without the cut,
    // the next append would join its report to the broken line.
    size_ = queue.rfind('\n') == std::string::npos ? 0 : queue.rfind('\n') + 1;
    if (::truncate((folder_ + "/queue").c_str(), static_cast<off_t>(size_)) != 0) {
      error_ = folder_ + "/queue: " + std::strerror(errno);
      return;
    }
  }
  const std::string sent = ReadFile(folder_ + "/sent");
  sent_ = sent.empty() ? 0 : std::strtoull(sent.c_str(), nullptr, 10);
  // More sent than there is: the queue was emptied before "sent" was.
  if (sent_ > size_) sent_ = 0;
  for (std::size_t i = static_cast<std::size_t>(sent_); i < size_; ++i) waiting_ += queue[i] == '\n';
}

bool SidsQueue::append(const std::string& report) {
  if (!error_.empty()) return false;
  // A line end inside a report would make it two reports when read back.
  if (report.find('\n') != std::string::npos) {
    error_ = "a report of more than one line";
    return false;
  }
  const int fd = ::open((folder_ + "/queue").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const std::string line = report + "\n";
  // The report counts as added only after fdatasync, so true means it has reached the disk.
  const bool ok = fd >= 0 && WriteAll(fd, line.data(), line.size()) && ::fdatasync(fd) == 0;
  if (!ok) {
    error_ = folder_ + "/queue: " + std::strerror(errno);
    // Nothing half written stays: the line is cut off again.
    if (fd >= 0) (void)!::ftruncate(fd, static_cast<off_t>(size_));
  } else {
    size_ += line.size();
    ++waiting_;
  }
  if (fd >= 0) ::close(fd);
  return ok;
}

std::optional<std::string> SidsQueue::front() {
  if (waiting_ == 0 || !error_.empty()) return std::nullopt;
  std::ifstream in(folder_ + "/queue", std::ios::binary);
  // sent_ stands at the start of a line, as popFront moves it by whole lines.
  in.seekg(static_cast<std::streamoff>(sent_));
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  return line;
}

bool SidsQueue::popFront() {
  const auto line = front();
  if (!line) return false;
  // getline dropped the line end, hence the 1: from 0, the report "a=1" moves the position to 4.
  const std::uint64_t sent = sent_ + line->size() + 1;
  // That was the last line. Emptying the file here keeps it from growing with each report ever
  // sent.
  if (sent >= size_) {
    // Everything sent: both start afresh.
    if (::truncate((folder_ + "/queue").c_str(), 0) != 0) {
      error_ = folder_ + "/queue: " + std::strerror(errno);
      return false;
    }
    size_ = 0;
    waiting_ = 0;
    return writeSent(0);
  }
  if (!writeSent(sent)) return false;
  --waiting_;
  return true;
}

// The number goes to a second file, is synced and then renamed over the old one, so a reader finds
// the old number or the new one, never part of one.
bool SidsQueue::writeSent(std::uint64_t sent) {
  const std::string path = folder_ + "/sent", temporary = folder_ + "/sent.new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const std::string text = std::to_string(sent) + "\n";
  const bool ok = fd >= 0 && WriteAll(fd, text.data(), text.size()) && ::fdatasync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
    error_ = path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  sent_ = sent;
  return true;
}

}  // namespace tirvane
