// Small files people write by hand and share: [sections] and key = value
// lines, comments after # or ;, a byte order mark and CR LF taken. The
// lines are read here; what a section or key means is for the reader of
// each kind of file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tirvane {

struct KeyLine {
  enum class Kind {
    Section,   // [name]: name
    Pair,      // key = value (a comment after the value left out)
    Unclosed,  // "[name" without its ]
    Neither,   // a line that is neither
  };
  int number = 0;  // from 1
  Kind kind = Kind::Neither;
  std::string_view name;   // a section's name, or a pair's key
  std::string_view value;  // a pair's value
  std::string_view text;   // the line, trimmed
};

// Whether " ; ..." or " # ..." after a value is a comment (hand-written
// files) or part of the value (files a program writes, as QSettings does,
// which quotes what needs it).
enum class ValueComments { Cut, Kept };

// The lines that say something, in order: blank lines and comment lines
// left out. The views point into `text`.
std::vector<KeyLine> ReadKeyLines(std::string_view text, ValueComments comments = ValueComments::Cut);

// What is wrong with a line that is neither a section nor a pair (without
// its number); empty for one that is.
std::string LineFault(const KeyLine& line);

// "\"text\"": a text quoted in a message, its control characters
// written out (keyfile/plain_text.h).
std::string Quoted(std::string_view text);

// A small file's bytes; false with the system's reason (or "over N
// bytes", or what else than a file it is: a FIFO, a folder) in `error`
// when it cannot be read whole.
bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error);

}  // namespace tirvane
