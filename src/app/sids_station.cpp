/*
 * Gathers what sending reports needs from the command line and conf.ini: the server addresses, the
 * station's identity and the folder for waiting reports.
 */
#include "app/sids_station.h"

#include <cstdlib>
#include <filesystem>

#include "app/configuration.h"
#include "app/station_settings.h"
#include "archive/archive.h"

namespace tirvane {

std::vector<std::string> SidsUrlsOf(const CommandLine& cl) {
  // Servers on the command line replace the list in conf.ini; the two are not merged.
  if (!cl.sidsUrls.empty()) return cl.sidsUrls;
  return ReadConfiguration().sidsUrls;
}

// The satellite is checked before the place, and `why` is written only when nullopt is returned.
std::optional<SidsStation> SidsStationOf(const CommandLine& cl, std::string& why) {
  const StationSettings settings = ResolveStation(cl, ReadConfiguration());
  if (!settings.noradError.empty() || !settings.norad) {
    why = settings.noradError.empty() ? "SiDS reports name the satellite: give --norad N or NORAD= in conf.ini"
                                      : settings.noradError;
    return std::nullopt;
  }
  if (settings.placeText.empty()) {
    why = "SiDS reports name the station's place: give --location LAT,LON[,ALT_M] or LOCATION= in conf.ini";
    return std::nullopt;
  }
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
  // Lies beside the default archive, even when the command line names another one.
  return (std::filesystem::path(DefaultArchivePath()).parent_path() / "sids-queue").string();
}

}  // namespace tirvane
