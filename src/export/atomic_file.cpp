#include "atomic_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tirvane {

std::string WriteOutcome::message() const {
  if (ok) return path + " has been written";
  return path + " could not be written: " + reason;
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : target_(std::move(target)) {
  std::random_device random;
  // A fresh, exclusive name beside the target: the rename stays on one file
  // system, and nothing that already exists is ever opened for writing.
  for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    temp_ = target_;
    temp_ += suffix;
#ifndef _WIN32
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      fail(errno);
      return;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      const int err = errno;
      ::close(fd);
      std::remove(temp_.string().c_str());
      fail(err);
      return;
    }
#else
    file_ = std::fopen(temp_.string().c_str(), "wbx");
    if (!file_ && errno != EEXIST) {
      fail(errno);
      return;
    }
#endif
  }
  if (!file_ && error_.empty()) fail(EEXIST);
  if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_) discard();
}

void AtomicFileWriter::fail(int err) {
  if (error_.empty()) error_ = err ? std::strerror(err) : "write error";
}

void AtomicFileWriter::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    std::remove(temp_.string().c_str());
  }
}

void AtomicFileWriter::write(std::string_view bytes) {
  if (!file_ || !ok()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(errno);
}

void AtomicFileWriter::writeLine(std::string_view bytes) {
  write(bytes);
  write("\r\n");
}

WriteOutcome AtomicFileWriter::commit() {
  WriteOutcome outcome{false, target_.string(), {}};
  if (file_ && ok()) {
    if (std::fflush(file_) != 0) fail(errno);
    if (std::fclose(file_) != 0) fail(errno);
    file_ = nullptr;
    if (ok()) {
      std::error_code ec;
      std::filesystem::rename(temp_, target_, ec);
      if (ec) error_ = ec.message();
    }
    if (!ok()) std::remove(temp_.string().c_str());
  }
  discard();
  committed_ = true;
  outcome.ok = ok();
  outcome.reason = error_;
  return outcome;
}

}  // namespace tirvane
