#include "app/station_settings.h"

#include "archive/archive.h"

namespace tirvane {

StationSettings ResolveStation(const CommandLine& cl, const Configuration& config, const std::string& windowPlace) {
  StationSettings s;
  s.name = cl.station ? *cl.station : StationName(config.station);
  if (!cl.location.empty()) {
    s.placeText = cl.location;
    s.placeOrigin = "--location";
  } else if (!windowPlace.empty()) {
    s.placeText = windowPlace;
    s.placeOrigin = "Station Location";
  } else if (!config.location.empty()) {
    s.placeText = config.location;
    s.placeOrigin = ConfigurationFileName() + ": LOCATION";
  }
  if (!s.placeText.empty()) {
    LocationRead read = ReadLocation(s.placeText);
    s.place = read.location;
    if (!s.place) s.placeError = s.placeOrigin + ": " + read.error;
  }
  const NoradRead norad = NoradOf(cl.norad, config, ConfigurationFileName());
  s.norad = norad.norad;
  s.noradError = norad.error;
  return s;
}

}  // namespace tirvane
