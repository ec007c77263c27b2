// conf.ini: where screenshots go, whether the screenshot button shows, the
// name the archive keeps this station's receptions under, where the station
// is and which satellite of an element file is ours.
//
//   # a comment, only with "#" in the first column
//   IMAGE_PATH = /home/me/shots/
//   SCREENSHOT = yes
//   STATION = DK0ABC
//   LOCATION = 52.52,13.41,34
//   NORAD = 99002
//   SIDS = https://db.satnogs.org/api/telemetry/
//   LIMITS = /home/me/tirvane-limits.ini
//
// LOCATION and NORAD are kept as written and read where they are used, so
// that a fault in them is told there. Each SIDS line adds a server the
// recorder and the window send what they hear to.
//
// Keys and the SCREENSHOT value match without regard to case; the
// IMAGE_PATH value is kept as written (paths are case-sensitive), without
// its surrounding spaces. Later lines win; unknown keys and lines without
// "=" are passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirvane {

struct Configuration {
  std::string imageDirectory;  // empty: beside the working folder
  bool screenshotButton = true;
  std::string station;   // empty: not given
  std::string location;  // LAT,LON[,ALT_M] or a Maidenhead locator; empty: not given
  std::string norad;     // the satellite's catalog number; empty: not given
  std::vector<std::string> sidsUrls;  // SiDS servers, in the order given
  std::string limitsPath;  // the channels' limits (a limits file); empty: not given
  std::string satnogsTokenFile;  // a file holding the user's SatNOGS DB token; empty: not given
};

// Applies one line (without its line end) to `config`.
void ApplyConfigurationLine(std::string_view line, Configuration& config);

// Applies every line of a conf.ini text; CR LF, CR and LF all end a line.
// A UTF-8 byte-order mark at the start is no part of the first line.
void ApplyConfigurationText(std::string_view text, Configuration& config);

// conf.ini is a few lines; anything larger is not one.
inline constexpr std::size_t kConfigurationMaxBytes = 64 * 1024;

// The bytes of conf.ini, or nullopt when it is missing, not a regular file
// (a FIFO would hold the start, a device never end) or over the limit.
std::optional<std::string> ReadConfigurationFile(const std::string& path);

// Where conf.ini is read from, as the window finds it: beside the program
// when there is one, else in $XDG_CONFIG_HOME/tirvane-decoder (or
// ~/.config/tirvane-decoder). Plain C++, for the commands that load no
// toolkit.
std::string ConfigurationFilePath();
// How messages name it: "conf.ini (PATH)".
std::string ConfigurationFileName();

// The window's own settings, as Qt keeps them:
// $XDG_CONFIG_HOME/tirvane-decoder/tirvane-decoder.conf (or under
// ~/.config), read here without a toolkit for the one setting the commands
// share with the window.
std::string WindowSettingsPath();
// Of such a text: the value of KEY in [SECTION], its quotes taken away;
// empty when there is none, or one written with escapes other than \" and
// \\ (Qt's for other characters), which no place needs.
std::string WindowSetting(std::string_view text, std::string_view section, std::string_view key);
// The station's place as File > Station Location... keeps it; empty: none.
std::string WindowPlaceSetting();

// conf.ini as read from ConfigurationFilePath(), once a run (the first
// call reads it); the defaults where it is missing.
Configuration ReadConfiguration();

// The satellite's catalog number: `given` (--norad), else conf.ini's
// NORAD=, else none. A NORAD= that is no catalog number (1 to 339999) is
// an error that names `confName` (where conf.ini was read), never passed
// over.
struct NoradRead {
  std::optional<int> norad;
  std::string error;  // empty: no fault
};
NoradRead NoradOf(std::optional<int> given, const Configuration& config, const std::string& confName);

}  // namespace tirvane
