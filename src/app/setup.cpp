#include "app/setup.h"

namespace tirvane {

Setup ResolveSetup(const CommandLine& cl, const Configuration& config, const WindowSide& window) {
  Setup setup;
  setup.station = ResolveStation(cl, config, {window.place, window.placeBeforeConfiguration});
  if (!setup.station.norad && setup.station.noradError.empty()) setup.station.norad = window.norad;
  const std::string conf = ConfigurationFileName();
  if (!cl.sidsUrls.empty()) {
    setup.sidsUrls = cl.sidsUrls;
    setup.sidsOrigin = "--sids";
  } else if (!window.sidsUrls.empty()) {
    setup.sidsUrls = window.sidsUrls;
    setup.sidsOrigin = "File > SiDS Servers...";
  } else if (!config.sidsUrls.empty()) {
    setup.sidsUrls = config.sidsUrls;
    setup.sidsOrigin = conf + ": SIDS";
  }
  if (!cl.limitsPath.empty()) {
    setup.limitsPath = cl.limitsPath;
    setup.limitsOrigin = "--limits";
  } else if (!window.limitsPath.empty()) {
    setup.limitsPath = window.limitsPath;
    setup.limitsOrigin = "File > Limits...";
  } else if (!config.limitsPath.empty()) {
    setup.limitsPath = config.limitsPath;
    setup.limitsOrigin = conf + ": LIMITS";
  }
  return setup;
}

WindowSide CommandsWindowSide() {
  WindowSide side;
  side.place = WindowPlaceSetting();
  side.placeBeforeConfiguration = false;
  return side;
}

}  // namespace tirvane
