/*
 * Splits key files into classified lines and reads small files into memory under a size limit.
 * ReadKeyLines cuts a text into KeyLine entries, and LineFault words the complaint for the two
 * kinds that are neither a section nor a pair. The entries hold views, not copies, so the text
 * must stay alive and unchanged while they are used. A malformed line is returned like the others;
 * refusing it is left to the caller.
 */
#include "keyfile/key_file.h"

#include "keyfile/plain_text.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tirvane {
namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A comment after a value: " ; ..." or " # ...".
std::string_view WithoutComment(std::string_view value) {
  // Starts at 1 because a mark counts only after a blank: "7.6 ; volts" becomes "7.6", while "a;b"
  // is kept whole.
  for (std::size_t i = 1; i < value.size(); ++i)
    if ((value[i] == ';' || value[i] == '#') && (value[i - 1] == ' ' || value[i - 1] == '\t'))
      return Trimmed(value.substr(0, i));
  return value;
}

}  // namespace

std::vector<KeyLine> ReadKeyLines(std::string_view text, ValueComments comments) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark
  std::vector<KeyLine> lines;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    // Counted before blank and comment lines are skipped, so the numbers match the lines of the
    // file.
    ++number;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    KeyLine read;
    read.number = number;
    read.text = line;
    if (line.front() == '[') {
      // A lone "[" is Unclosed, so a Section has at least two characters and the substr length
      // below cannot wrap.
      read.kind = line.back() == ']' ? KeyLine::Kind::Section : KeyLine::Kind::Unclosed;
      if (read.kind == KeyLine::Kind::Section) read.name = Trimmed(line.substr(1, line.size() - 2));
    } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      read.kind = KeyLine::Kind::Pair;
      read.name = Trimmed(line.substr(0, equals));
      read.value = Trimmed(line.substr(equals + 1));
      if (comments == ValueComments::Cut) read.value = WithoutComment(read.value);
    }
    lines.push_back(read);
  }
  return lines;
}

std::string Quoted(std::string_view text) { return "\"" + ControlsEscaped(text) + "\""; }

std::string LineFault(const KeyLine& line) {
  switch (line.kind) {
    case KeyLine::Kind::Unclosed:
      return Quoted(line.text) + " opens a section without closing it with ]";
    case KeyLine::Kind::Neither:
      return Quoted(line.text) + " is neither a [section] nor key = value";
    default:
      return {};
  }
}

bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error) {
  // Only a file is read: a FIFO would wait for a writer for ever, a device
  // or a folder is no file at all.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode)    ? "it is a folder, not a file"
            : S_ISFIFO(st.st_mode) ? "it is a FIFO, not a file"
                                   : "it is not a regular file";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  // One byte more than allowed, so that a file of exactly maxBytes passes and a longer one is
  // noticed without reading it all.
  text.assign(maxBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets eofbit and failbit, which is the normal case, so only
  // badbit counts here.
  if (file.bad()) {
    error = std::strerror(errno);
    return false;
  }
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > maxBytes) {
    error = "over " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  return true;
}

}  // namespace tirvane
