#include "app/sids_station.h"

#include <cstdlib>
#include <filesystem>

#include "app/archive_commands.h"
#include "app/configuration.h"
#include "archive/archive.h"
#include "orbit/observer.h"

namespace tirvane {

std::vector<std::string> SidsUrlsOf(const CommandLine& cl) {
  if (!cl.sidsUrls.empty()) return cl.sidsUrls;
  return ReadConfiguration().sidsUrls;
}

std::optional<SidsStation> SidsStationOf(const CommandLine& cl, std::string& why) {
  const Configuration config = ReadConfiguration();
  SidsStation station;
  station.name = StationOf(cl);
  const NoradRead norad = NoradOf(cl.norad, config, ConfigurationFileName());
  if (!norad.error.empty() || !norad.norad) {
    why = norad.error.empty() ? "SiDS reports name the satellite: give --norad N or NORAD= in conf.ini"
                              : norad.error;
    return std::nullopt;
  }
  station.norad = *norad.norad;
  const std::string place = cl.location.empty() ? config.location : cl.location;
  if (place.empty()) {
    why = "SiDS reports name the station's place: give --location LAT,LON[,ALT_M] or LOCATION= in conf.ini";
    return std::nullopt;
  }
  const LocationRead read = ReadLocation(place);
  if (!read.location) {
    why = (cl.location.empty() ? "conf.ini: LOCATION: " : "--location: ") + read.error;
    return std::nullopt;
  }
  station.longitude = read.location->longitudeDeg;
  station.latitude = read.location->latitudeDeg;
  return station;
}

std::string SidsQueueFolder() {
  return (std::filesystem::path(DefaultArchivePath()).parent_path() / "sids-queue").string();
}

}  // namespace tirvane
