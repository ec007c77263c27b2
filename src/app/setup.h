// What a command is set up with, resolved in one place and one order: the
// command line first, then the window's own settings where they count,
// then conf.ini (read once by the caller). Each value knows where it came
// from, so that a bad one is named by its origin and never passed over
// for the next. Plain C++.
//
// The window's settings go before conf.ini in the window (they were set
// there), except the satellite's number, which File > SiDS Servers...
// only supplies where NORAD= gives none; the commands take only the
// window's place, and only where conf.ini gives none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/configuration.h"
#include "app/station_settings.h"

namespace tirvane {

// The window's own settings, as the window keeps them.
struct WindowSide {
  std::string place;  // File > Station Location...
  bool placeBeforeConfiguration = true;
  std::optional<int> norad;           // the number File > SiDS Servers... took
  std::vector<std::string> sidsUrls;  // File > SiDS Servers...
  std::string limitsPath;             // the file File > Limits... loaded last
};

struct Setup {
  StationSettings station;  // name, place, satellite
  std::vector<std::string> sidsUrls;
  std::string sidsOrigin;  // "--sids", "File > SiDS Servers...", "conf.ini (PATH): SIDS"; empty: none
  std::string limitsPath;
  std::string limitsOrigin;  // "--limits", "File > Limits...", "conf.ini (PATH): LIMITS"; empty: none
};

Setup ResolveSetup(const CommandLine& cl, const Configuration& config, const WindowSide& window = {});

// The window's side as the commands take it: its place, after conf.ini's.
WindowSide CommandsWindowSide();

}  // namespace tirvane
