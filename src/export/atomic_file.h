// Writing a file so that it is either completely there or not touched.
//
// The bytes go to an unnamed file in the target's folder (O_TMPFILE), which
// is linked into place only when everything was written and synced. Until
// then the folder holds no new name at all, so neither a failure, a signal
// nor a crash can leave a temporary file behind. Where the file system has
// no unnamed files, a named temporary file is used instead and removed on
// SIGINT, SIGTERM and SIGHUP (see RemoveTemporaryFilesOnSignals).
//
// Replacing keeps what the user set up: a symlink is written through to its
// target, and the replaced file's mode (and, where allowed, owner) is kept.
// A file that is one of the run's inputs is never replaced.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tirvane {

// The outcome of writing one file. `message` is the status text for the user:
// "<path> has been written" or "<path> could not be written: <reason>".
struct WriteOutcome {
  bool ok = false;
  std::string path;
  std::string reason;
  std::string message() const;
};

// Why an export is refused when its name leads to one of the run's logs.
inline constexpr std::string_view kIsAnInputReason = "it is a log read in this run";

// The files a run reads, known by their identity on disk rather than by the
// spelling of their paths: "x.csv", "./x.csv" and a link to it are one file.
class InputFiles {
 public:
  void add(const std::filesystem::path& path);  // a path that cannot be found is passed over
  bool contains(const std::filesystem::path& path) const;
  bool empty() const { return ids_.empty(); }

 private:
  std::vector<std::pair<unsigned long long, unsigned long long>> ids_;  // device, inode
};

class AtomicFileWriter {
 public:
  // inputs: files this writer must never replace (may be null).
  explicit AtomicFileWriter(std::filesystem::path target, const InputFiles* inputs = nullptr);
  ~AtomicFileWriter();  // discards what was written unless committed
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool ok() const { return error_.empty(); }
  void write(std::string_view bytes);
  // Writes bytes and a CR LF line end.
  void writeLine(std::string_view bytes);
  // Flushes, syncs and puts the file into place.
  WriteOutcome commit();

 private:
  void fail(int err);
  void fail(std::string_view reason);
  void discard();
  bool openNamedTemporary();
  bool linkIntoPlace();

  std::filesystem::path target_;    // as the user named it (for messages)
  std::filesystem::path resolved_;  // the file that is replaced: links followed
  std::filesystem::path folder_;
  std::filesystem::path named_;     // the named temporary file, when one is used
  const InputFiles* inputs_;
  std::FILE* file_ = nullptr;
  std::string error_;
  bool committed_ = false;
};

// Writes every file through a named temporary file, as on file systems
// without unnamed files (vfat sticks, some network shares), so that the
// tests run that path on any file system. Off by default.
void UseNamedTemporaryFiles(bool on);

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the named
// temporary files still open, then end the program as the signal would.
// Only needed where the file system has no unnamed files; harmless elsewhere.
void RemoveTemporaryFilesOnSignals();

}  // namespace tirvane
