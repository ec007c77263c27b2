/*
 * Turns the resolved settings into the identity that SiDS reports carry, or into one reason why
 * none can be sent. The satellite is checked before the place, so a setup lacking both hears only
 * about the satellite.
 */
#include "app/sids_station.h"

#include <cstdlib>
#include <filesystem>

#include "app/configuration.h"
#include "app/station_settings.h"
#include "archive/archive.h"

namespace tirvane {

std::optional<SidsStation> SidsStationOf(const Setup& setup, std::string& why) {
  const StationSettings& settings = setup.station;
  if (!settings.noradError.empty() || !settings.norad) {
    why = settings.noradError.empty() ? "SiDS reports name the satellite: give --norad N or NORAD= in conf.ini"
                                      : settings.noradError;
    return std::nullopt;
  }
  if (settings.placeText.empty()) {
    why = "SiDS reports name the station's place: give --location LAT,LON[,ALT_M], LOCATION= in conf.ini or set "
          "File > Station Location... in the window";
    return std::nullopt;
  }
  // Text was given but did not read as a place; ResolveStation has already put its origin into
  // placeError.
  if (!settings.place) {
    why = settings.placeError;
    return std::nullopt;
  }
  SidsStation station;
  station.name = settings.name;
  station.norad = *settings.norad;
  station.longitude = settings.place->longitudeDeg;
  station.latitude = settings.place->latitudeDeg;
  return station;
}

std::string SidsQueueFolder() {
  // Built from the default archive's folder, so --archive does not move the queue.
  return (std::filesystem::path(DefaultArchivePath()).parent_path() / "sids-queue").string();
}

}  // namespace tirvane
