/*
 * Turns orbit elements and a station's place into a track and a next pass, and keeps both per
 * station. setOrbit comes first; without elements the queries for tracks, passes and stations come
 * back empty. trackOf picks the place, the server's own or one read from the archive at most every
 * ten seconds, and makes or reuses the cached entry. nextPassOf calls it first, so the entry it
 * then reads is there.
 */
#include "web/station_tracks.h"

namespace tirvane {

void StationTracks::setOrbit(std::vector<ElementSet> sets, std::string ownStation, std::optional<Location> ownPlace) {
  sets_ = std::move(sets);
  ownStation_ = std::move(ownStation);
  ownPlace_ = ownPlace;
  tracks_.clear();
}

void StationTracks::readPlaces(ArchiveReading& archive) {
  const auto now = std::chrono::steady_clock::now();
  if (placesRead_ && now - *placesRead_ < std::chrono::seconds(10)) return;
  places_.clear();
  for (const StationPlace& p : archive.stationPlaces()) places_[p.station] = p.place;  // by time: the newest last
  placesRead_ = now;
}

const Track* StationTracks::trackOf(ArchiveReading& archive, const std::string& station) {
  if (sets_.empty()) return nullptr;
  readPlaces(archive);
  std::string place;
  std::optional<Location> where;
  if (station == ownStation_ && ownPlace_) {
    place = LocationText(*ownPlace_);
    where = ownPlace_;
  } else if (const auto it = places_.find(station); it != places_.end()) {
    place = it->second;
    where = ReadLocation(place).location;
  }
  if (!where) return nullptr;
  auto it = tracks_.find(station);
  // The place text decides whether a cached track still holds; when it changes, the entry is
  // replaced whole, and the pass found for the old place goes with it.
  if (it == tracks_.end() || it->second.place != place) {
    // At 40 entries the whole map is emptied, so a pointer from an earlier trackOf call must not
    // be kept across the next.
    if (tracks_.size() >= 2 * kMostStations) tracks_.clear();
    it = tracks_.insert_or_assign(station, Placed{place, Track(sets_, *where), std::nullopt, false}).first;
  }
  return &it->second.track;
}

std::optional<Pass> StationTracks::nextPassOf(ArchiveReading& archive, const std::string& station) {
  if (!trackOf(archive, station)) return std::nullopt;
  Placed& placed = tracks_.at(station);
  const double now = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
  if (!placed.looked || (placed.next && placed.next->losMs < now)) {
    const PassSearch search = FindPasses(placed.track, now, now + 2 * 86'400'000.0, 0);
    placed.next = search.passes.empty() ? std::nullopt : std::optional<Pass>(search.passes.front());
    placed.looked = true;
  }
  return placed.next;
}

std::vector<std::string> StationTracks::placedStations(ArchiveReading& archive) {
  std::vector<std::string> stations;
  if (sets_.empty()) return stations;
  readPlaces(archive);
  if (ownPlace_) stations.push_back(ownStation_);
  for (const auto& [name, place] : places_)
    if (name != ownStation_ && stations.size() < kMostStations) stations.push_back(name);
  return stations;
}

}  // namespace tirvane
