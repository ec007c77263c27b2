// The station as a command knows it: its name, its place and the
// satellite it listens to, each from the first that gives it of the command
// line (--station, --location, --norad), the window's own setting (File >
// Station Location...) and conf.ini (STATION=, LOCATION=, NORAD=). One resolver for every command, so that each decides
// alike; a value given but bad is an error that names where it came from,
// never passed over for the next. Plain C++.
#pragma once

#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/configuration.h"
#include "orbit/observer.h"

namespace tirvane {

struct StationSettings {
  std::string name;          // always one: else the computer's name
  std::string nameError;     // a STATION= that is no station's name
  std::string placeText;     // as given; empty: given nowhere
  std::string placeOrigin;   // "--location", "conf.ini (PATH): LOCATION", ...
  std::optional<Location> place;  // what placeText reads
  std::string placeError;    // "ORIGIN: why", where it reads as no place
  std::optional<int> norad;
  std::string noradError;    // a NORAD= that is no catalog number
};

// The window's own setting of the place (empty: none). In the window it
// goes before conf.ini's, as the user set it there; the commands take it
// only where conf.ini gives none.
struct WindowPlace {
  std::string text;
  bool beforeConfiguration = true;
};
StationSettings ResolveStation(const CommandLine& cl, const Configuration& config, const WindowPlace& window = {});

}  // namespace tirvane
