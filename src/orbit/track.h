// A satellite's element sets seen from one station: where it is at any
// time, from the set nearest in epoch, and the passes over the station.
#pragma once

#include <vector>

#include "orbit/elements.h"
#include "orbit/observer.h"
#include "orbit/sgp4.h"

namespace tirvane {

struct Sighting {
  Look look;
  bool sunlit = false;
  const ElementSet* set = nullptr;  // the set used
  double ageDays = 0;               // the time's distance from that set's epoch, negative before it
};

class Track {
 public:
  // Sets of one satellite in any order; at least one.
  Track(std::vector<ElementSet> sets, Location station);

  Sgp4Fault at(double unixMs, Sighting& out) const;
  // Elevation and its rate alone, for searching.
  Sgp4Fault look(double unixMs, Look& out) const;

  const ElementSet& setFor(double unixMs) const { return sets_[nearest(unixMs)]; }
  const std::vector<ElementSet>& sets() const { return sets_; }
  const Location& station() const { return station_; }
  // Minutes a revolution, from the newest set.
  double periodMinutes() const { return 1440.0 / sets_.back().meanMotion; }

 private:
  std::size_t nearest(double unixMs) const;
  std::vector<ElementSet> sets_;  // by epoch
  std::vector<Sgp4> models_;
  Location station_;
};

// One pass over the station: the satellite above the lowest elevation asked
// for from AOS to LOS.
struct Pass {
  double aosMs = 0, losMs = 0, maxMs = 0;
  double maxElevationDeg = 0;
  double aosAzimuthDeg = 0, losAzimuthDeg = 0;
};

struct PassSearch {
  std::vector<Pass> passes;
  Sgp4Fault fault = Sgp4Fault::None;  // the model failed at faultMs; passes before it are kept
  double faultMs = 0;
};

// Every pass that is up at some time from `fromMs` to `toMs`, a pass under
// way at either end told whole. The times are roots of the elevation and of
// its rate, found to a millisecond, not samples.
PassSearch FindPasses(const Track& track, double fromMs, double toMs, double minElevationDeg);

}  // namespace tirvane
