#include "export/atomic_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tirvane {
namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Named temporary files that are open right now, for the signal handler.
// Plain pointers in atomics: the handler may only read and unlink.
std::array<std::atomic<const char*>, 64> gOpenTemporaries{};

std::atomic<bool> gNamedTemporariesOnly{false};

void RegisterTemporary(const char* path) {
  for (auto& slot : gOpenTemporaries) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, path)) return;
  }
}

void UnregisterTemporary(const char* path) {
  for (auto& slot : gOpenTemporaries) {
    const char* expected = path;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

extern "C" void RemoveTemporariesAndDie(int signal) {
  for (auto& slot : gOpenTemporaries)
    if (const char* path = slot.exchange(nullptr)) ::unlink(path);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Holds off SIGINT, SIGTERM and SIGHUP while a file changes its name, so
// that a signal cannot leave the second name of a link-and-rename behind.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kCleanupSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The file a path leads to: symlinks followed, even a dangling one (the
// file it names is then created).
std::filesystem::path FollowLinks(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) break;
    const auto link = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

// A short name of our own: the target's name may already be as long as
// the file system allows, so nothing is appended to it.
std::filesystem::path TemporaryName(const std::filesystem::path& folder) {
  static std::random_device random;
  char name[32];
  std::snprintf(name, sizeof name, ".tirvane-%08x.tmp", static_cast<unsigned>(random()));
  return folder / name;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string WriteOutcome::message() const {
  if (ok) return path + " has been written";
  return path + " could not be written: " + reason;
}

void InputFiles::add(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) ids_.emplace_back(st.st_dev, st.st_ino);
}

bool InputFiles::contains(const std::filesystem::path& path) const {
  struct stat st {};
  if (ids_.empty() || ::stat(path.c_str(), &st) != 0) return false;
  for (const auto& [device, inode] : ids_)
    if (device == st.st_dev && inode == st.st_ino) return true;
  return false;
}

void RemoveTemporaryFilesOnSignals() {
  for (const int s : kCleanupSignals) {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    ::sigaction(s, &action, nullptr);
  }
}

void UseNamedTemporaryFiles(bool on) { gNamedTemporariesOnly = on; }

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, const InputFiles* inputs)
    : target_(std::move(target)), resolved_(FollowLinks(target_)), inputs_(inputs) {
  folder_ = resolved_.parent_path();
  if (folder_.empty()) folder_ = ".";
  int fd = -1;
  if (gNamedTemporariesOnly) errno = EOPNOTSUPP;
  else fd = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Kernels and file systems without unnamed files answer with one of
    // these; anything else (a missing folder, no permission) is the answer.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      fail(errno);
      return;
    }
    if (!openNamedTemporary()) return;
  } else {
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      fail(errno);
      ::close(fd);
      return;
    }
  }
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

bool AtomicFileWriter::openNamedTemporary() {
  for (int attempt = 0; attempt < 16; ++attempt) {
    named_ = TemporaryName(folder_);
    const int fd = ::open(named_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      fail(errno);
      named_.clear();
      return false;
    }
    RegisterTemporary(named_.c_str());
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      fail(errno);
      ::close(fd);
      discard();
      return false;
    }
    return true;
  }
  named_.clear();
  fail(EEXIST);
  return false;
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_) discard();
}

void AtomicFileWriter::fail(int err) {
  if (error_.empty()) error_ = err ? std::strerror(err) : "write error";
}

void AtomicFileWriter::fail(std::string_view reason) {
  if (error_.empty()) error_ = reason;
}

void AtomicFileWriter::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!named_.empty()) {
    ::unlink(named_.c_str());
    UnregisterTemporary(named_.c_str());
    named_.clear();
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

// Gives the finished file its name: the target's, replacing what stood
// there in one step.
bool AtomicFileWriter::linkIntoPlace() {
  const SignalsHeld held;
  if (!named_.empty()) {
    if (::rename(named_.c_str(), resolved_.c_str()) != 0) {
      fail(errno);
      return false;
    }
    UnregisterTemporary(named_.c_str());
    named_.clear();
    return true;
  }
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", ::fileno(file_));
  // A new name can be linked directly; an existing one is replaced by a
  // rename, which needs a second name for a moment (signals are held).
  if (::linkat(AT_FDCWD, self, AT_FDCWD, resolved_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) {
    fail(errno);
    return false;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto temporary = TemporaryName(folder_);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      fail(errno);
      return false;
    }
    if (::rename(temporary.c_str(), resolved_.c_str()) != 0) {
      fail(errno);
      ::unlink(temporary.c_str());
      return false;
    }
    return true;
  }
  fail(EEXIST);
  return false;
}

WriteOutcome AtomicFileWriter::commit() {
  WriteOutcome outcome{false, target_.string(), {}};
  if (file_ && ok()) {
    if (std::fflush(file_) != 0) fail(errno);
    const int fd = ::fileno(file_);
    if (inputs_ && inputs_->contains(resolved_)) fail(kIsAnInputReason);
    struct stat old {};
    if (ok() && ::stat(resolved_.c_str(), &old) == 0) {
      if (S_ISDIR(old.st_mode)) fail(EISDIR);
      // The replaced file's owner (where we may set it: as root) and access
      // rights stay as the user set them; the owner first, as a change of
      // owner clears the set-id bits.
      if (ok()) (void)!::fchown(fd, old.st_uid, old.st_gid);
      if (ok() && ::fchmod(fd, old.st_mode & 07777) != 0) fail(errno);
    }
    // On disk before it carries the name, so a power cut cannot leave an
    // empty file where a good one stood.
    if (ok() && ::fsync(fd) != 0) fail(errno);
    if (ok() && linkIntoPlace()) SyncFolder(folder_);
  }
  discard();
  committed_ = true;
  outcome.ok = ok();
  outcome.reason = error_;
  return outcome;
}

}  // namespace tirvane
