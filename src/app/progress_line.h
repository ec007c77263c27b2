// A line of progress on a terminal, written over each time, and taken
// away before anything else is said (--import's, --fetch-satnogs's).
// Where the stream is no terminal nothing is written.
#pragma once

#include <unistd.h>

#include <iostream>
#include <string>

namespace tirvane {

class ProgressLine {
 public:
  // Shown where `err` is standard error on a terminal.
  explicit ProgressLine(std::ostream& err) : err_(err), terminal_(&err == &std::cerr && ::isatty(STDERR_FILENO)) {}
  bool shown() const { return terminal_; }
  void say(const std::string& text) {
    if (!terminal_) return;
    err_ << "\r\033[K" << text << std::flush;
    written_ = true;
  }
  void clear() {
    if (written_) err_ << "\r\033[K" << std::flush;
    written_ = false;
  }

 private:
  std::ostream& err_;
  bool terminal_;
  bool written_ = false;
};

}  // namespace tirvane
