/*
 * Settles each setting by trying its givers in order of precedence and keeping the first that is
 * not empty, together with the name of its origin.
 */
#include "app/setup.h"

#include <initializer_list>
#include <utility>

namespace tirvane {
namespace {

// The first of the three that gives a value, in the order given, and its
// origin; nothing where none does.
template <typename T>
void First(T& value, std::string& origin, std::initializer_list<std::pair<const T*, std::string>> givers) {
  for (const auto& [given, from] : givers)
    if (!given->empty()) {
      value = *given;
      origin = from;
      return;
    }
}

}  // namespace

Setup ResolveSetup(const CommandLine& cl, const Configuration& config, const WindowSide& window) {
  Setup setup;
  setup.station = ResolveStation(cl, config, {window.place, window.placeBeforeConfiguration});
  // The window's number fills in only where none was given. A number that was given but is wrong
  // keeps its error and is not covered up by the window's.
  if (!setup.station.norad && setup.station.noradError.empty()) setup.station.norad = window.norad;
  const std::string conf = ConfigurationFileName();
  First(setup.sidsUrls, setup.sidsOrigin,
        {{&cl.sidsUrls, "--sids"}, {&window.sidsUrls, "File > SiDS Servers..."}, {&config.sidsUrls, conf + ": SIDS"}});
  First(setup.limitsPath, setup.limitsOrigin,
        {{&cl.limitsPath, "--limits"}, {&window.limitsPath, "File > Limits..."}, {&config.limitsPath, conf + ": LIMITS"}});
  return setup;
}

// Only the place is filled in; the window's other settings stay empty, and First passes over them.
WindowSide CommandsWindowSide() {
  WindowSide side;
  side.place = WindowPlaceSetting();
  side.placeBeforeConfiguration = false;
  return side;
}

}  // namespace tirvane
