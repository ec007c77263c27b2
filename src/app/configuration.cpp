/*
 * Finds conf.ini, reads it within a size limit and turns its lines into a Configuration; it also
 * picks single values out of the window's own settings file. Text passes from the bounded file
 * reader to a splitter and then line by line into the fields, where a missing or refused file
 * leaves the defaults. The conf.ini result is kept for the whole run, while the window's settings
 * are read again at each call. The folder lookup is shared by both files, and the catalog number
 * is checked only when it is asked for.
 */
#include "app/configuration.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "keyfile/key_file.h"
#include "keyfile/shared_keys.h"

namespace tirvane {
namespace {

// Only spaces are trimmed: a tab stays part of the key or value.
std::string_view TrimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  // Empty or all spaces: without this return, npos would go to substr() as a start and throw.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  // Taking unsigned char matters: toupper() is undefined for negative values, which bytes above
  // 127 are where char is signed.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

}  // namespace

void ApplyConfigurationLine(std::string_view line, Configuration& config) {
  if (line.empty() || line.front() == '#') return;
  // Only the first "=" splits, so a value may hold more of them: "STATION = A=B" gives the key
  // STATION and the value "A=B".
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string key = Upper(TrimSpaces(line.substr(0, equals)));
  const std::string_view value = TrimSpaces(line.substr(equals + 1));
  if (key == "IMAGE_PATH") {
    config.imageDirectory.assign(value);
  } else if (key == "SCREENSHOT") {
    // Anything but yes, an empty value included, turns the button off; only a missing key keeps
    // the default of true.
    config.screenshotButton = Upper(value) == "YES";
  } else if (key == "STATION") {
    config.station.assign(value);
  } else if (key == "LOCATION") {
    config.location.assign(value);
  } else if (key == "NORAD") {
    config.norad.assign(value);
  } else if (key == "LIMITS") {
    config.limitsPath.assign(value);
  } else if (key == "SATNOGS_TOKEN_FILE") {
    config.satnogsTokenFile.assign(value);
  } else if (key == "SIDS") {
    // The one key that adds up instead of being replaced by a later line; an empty value adds
    // nothing and clears nothing.
    if (!value.empty()) config.sidsUrls.emplace_back(value);
  }
  // HEXFILE is accepted and has no effect; other keys are ignored.
}

void ApplyConfigurationText(std::string_view text, Configuration& config) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // saved by Windows editors
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    ApplyConfigurationLine(text.substr(0, end), config);
    if (end == std::string_view::npos) break;
    // CR LF must go as one line end. In "A=1\r\nB=2" the end is found at 3 and 5 characters are
    // dropped, which leaves "B=2".
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
}

std::optional<std::string> ReadConfigurationFile(const std::string& path) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the fstat() below
  // can turn it down.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::size_t>(st.st_size) <= kConfigurationMaxBytes) {
    // The buffer is sized by the limit, not by st_size, so a file that grows after fstat() still
    // cannot bring in more than the limit.
    std::string bytes(kConfigurationMaxBytes, '\0');
    std::size_t have = 0;
    for (ssize_t n; have < bytes.size(); have += static_cast<std::size_t>(n)) {
      n = ::read(fd, bytes.data() + have, bytes.size() - have);
      // An interrupted read counts as 0 bytes and the loop tries again; left at -1, n would be
      // added to `have` as a huge unsigned number.
      if (n < 0 && errno == EINTR) n = 0;
      else if (n <= 0) break;
    }
    bytes.resize(have);
    text = std::move(bytes);
  }
  ::close(fd);
  return text;
}

namespace {

// $XDG_CONFIG_HOME/tirvane-decoder, or ~/.config/tirvane-decoder; empty
// without either.
std::string ConfigurationFolder() {
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME, as the XDG rules ask.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    return std::string(config) + "/tirvane-decoder";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/tirvane-decoder";
  return {};
}

}  // namespace

std::string ConfigurationFilePath() {
  std::string program(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", program.data(), program.size());
  if (n > 0) {
    // readlink() writes no terminating NUL; its return value is the only length there is.
    program.resize(static_cast<std::size_t>(n));
    const std::string beside = program.substr(0, program.rfind('/') + 1) + "conf.ini";
    // Existence alone decides: a conf.ini beside the program that cannot be read is still chosen,
    // and the defaults then apply.
    if (::access(beside.c_str(), F_OK) == 0) return beside;
  }
  const std::string folder = ConfigurationFolder();
  // With neither variable usable, the name is relative to the working folder.
  return folder.empty() ? "conf.ini" : folder + "/conf.ini";
}

Configuration ReadConfiguration() {
  // Read once a run: the checks before a command and the command itself
  // see the same conf.ini, however often they ask.
  static const Configuration read = [] {
    Configuration config;
    if (const auto text = ReadConfigurationFile(ConfigurationFilePath())) ApplyConfigurationText(*text, config);
    return config;
  }();
  return read;
}

std::string ConfigurationFileName() { return "conf.ini (" + ConfigurationFilePath() + ")"; }

std::string WindowSettingsPath() {
  const std::string folder = ConfigurationFolder();
  return folder.empty() ? std::string() : folder + "/tirvane-decoder.conf";
}

// Goes through all the lines, so a section that appears twice counts both times and the last
// matching pair wins.
std::string WindowSetting(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = false;
  std::string value;
  for (const KeyLine& line : ReadKeyLines(text, ValueComments::Kept)) {
    if (line.kind == KeyLine::Kind::Section) inSection = line.name == section;
    if (!inSection || line.kind != KeyLine::Kind::Pair || line.name != key) continue;
    // QSettings quotes a value and escapes its quotes and backslashes.
    std::string_view raw = line.value;
    // The length test keeps front() off an empty value and leaves a lone quote as it stands.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
    value.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        value += raw[i];
        continue;
      }
      // Skips the backslash and keeps what follows: a\"b becomes a"b. A backslash at the very end
      // has nothing after it and empties the value below.
      if (i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\')) {
        value += raw[++i];
        continue;
      }
      value.clear();  // an escape of Qt's own: not a place
      break;
    }
  }
  return value;
}

std::string WindowPlaceSetting() {
  const std::string path = WindowSettingsPath();
  if (path.empty()) return {};
  const auto text = ReadConfigurationFile(path);
  return text ? WindowSetting(*text, kStationLocationKey.section, kStationLocationKey.name) : std::string();
}

// `given` is returned as it is, without the range check made here for NORAD=.
NoradRead NoradOf(std::optional<int> given, const Configuration& config, const std::string& confName) {
  if (given || config.norad.empty()) return {given, {}};
  const char* text = config.norad.c_str();
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  // The whole text must be the number: "99002" passes, "99002x" stops at the x and is refused, and
  // so is "0". The upper bound also makes the cast to int below lossless.
  if (end == text || *end != '\0' || errno != 0 || n < 1 || n > 339999)
    return {std::nullopt, confName + ": NORAD: \"" + config.norad + "\" is no catalog number"};
  return {static_cast<int>(n), {}};
}

}  // namespace tirvane
