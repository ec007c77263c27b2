// Where the satellite is seen from each station whose place is known: the
// server's own (--location), and those whose place the archive keeps (a
// SiDS report's, a SatNOGS observer's locator). A track each, made when
// first asked and kept while the station's place stays; its next pass
// looked for again once it is over. Used on the archive's reading thread
// only.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "orbit/observer.h"
#include "orbit/track.h"

namespace tirvane {

class StationTracks {
 public:
  // The most stations a front page names passes for; as many more tracks
  // are held at most (names come from strangers).
  static constexpr std::size_t kMostStations = 20;

  void setOrbit(std::vector<ElementSet> sets, std::string ownStation, std::optional<Location> ownPlace);
  bool known() const { return !sets_.empty(); }
  const std::string& ownStation() const { return ownStation_; }

  // The station's track; nullptr where its place (or the elements) is not known.
  const Track* trackOf(ArchiveReading& archive, const std::string& station);
  // Its next pass from now, within two days.
  std::optional<Pass> nextPassOf(ArchiveReading& archive, const std::string& station);
  // The stations whose place is known: the server's first, then by name,
  // at most kMostStations.
  std::vector<std::string> placedStations(ArchiveReading& archive);

 private:
  void readPlaces(ArchiveReading& archive);

  struct Placed {
    std::string place;
    Track track;
    std::optional<Pass> next;
    bool looked = false;
  };
  std::vector<ElementSet> sets_;
  std::string ownStation_;
  std::optional<Location> ownPlace_;
  std::map<std::string, Placed> tracks_;
  std::map<std::string, std::string> places_;  // each station's newest place
  std::optional<std::chrono::steady_clock::time_point> placesRead_;
};

}  // namespace tirvane
