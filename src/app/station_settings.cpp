/*
 * Settles the name, the place and the satellite one after another, independently: a bad place does
 * not stop the satellite from being resolved. Errors are stored in the result and not printed, so
 * callers must look at the error fields themselves.
 */
#include "app/station_settings.h"

#include "archive/archive.h"
#include "keyfile/plain_text.h"

namespace tirvane {

StationSettings ResolveStation(const CommandLine& cl, const Configuration& config, const WindowPlace& window) {
  StationSettings s;
  s.name = cl.station ? *cl.station : StationName(config.station);
  // A bad STATION= counts only when --station does not override it.
  if (!cl.station && !config.station.empty() && !IsStationName(config.station))
    s.nameError = ConfigurationFileName() + ": STATION=" + ControlsEscaped(config.station) +
                  " is not a station's name (UTF-8 without \";\", \",\" or control characters)";
  // Without --location, window text 1,2 and LOCATION=3,4 give 1,2 when this is true and 3,4 when
  // it is false.
  const bool windowFirst = window.beforeConfiguration;
  if (!cl.location.empty()) {
    s.placeText = cl.location;
    s.placeOrigin = "--location";
  } else if (!window.text.empty() && (windowFirst || config.location.empty())) {
    s.placeText = window.text;
    s.placeOrigin = windowFirst ? "Station Location" : "the window's Station Location (" + WindowSettingsPath() + ")";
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
