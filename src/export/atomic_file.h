// Writing a file so that it is either completely there or not touched: the
// bytes go to a temporary file beside the target, which is renamed over the
// target only when everything was written. A failed export never leaves a
// half-written file and keeps an existing one.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tirvane {

// The outcome of writing one file. `message` is the status text for the user:
// "<path> has been written" or "<path> could not be written: <reason>".
struct WriteOutcome {
  bool ok = false;
  std::string path;
  std::string reason;
  std::string message() const;
};

class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path target);
  ~AtomicFileWriter();  // discards the temporary file unless committed
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool ok() const { return error_.empty(); }
  void write(std::string_view bytes);
  // Writes bytes and a CR LF line end.
  void writeLine(std::string_view bytes);
  // Flushes, closes and renames into place.
  WriteOutcome commit();

 private:
  void fail(int err);
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::FILE* file_ = nullptr;
  std::string error_;
  bool committed_ = false;
};

}  // namespace tirvane
