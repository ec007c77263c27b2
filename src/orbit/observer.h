// The station on the ground and what it sees: where it is (WGS-84), the
// Earth's turn (Greenwich sidereal time, IAU 1982, with UTC taken for UT1
// and polar motion left out), the satellite's azimuth, elevation and range,
// and whether the Sun lights it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orbit/sgp4.h"

namespace tirvane {

struct Location {
  double latitudeDeg = 0;   // north positive
  double longitudeDeg = 0;  // east positive
  double altitudeM = 0;     // above the WGS-84 ellipsoid
};

struct LocationRead {
  std::optional<Location> location;
  std::string error;  // why the text is no location, when it is none
  bool outOfRange = false;  // numbers, but outside the Earth's (error says which)
};

// "LAT,LON" or "LAT,LON,ALT_M" in degrees and metres (a point for the
// decimal mark), or a 4- or 6-character Maidenhead locator ("JO62",
// "JO62qm"), taken at the middle of its square.
LocationRead ReadLocation(std::string_view text);

// "52.5200,13.4050,34" with as many places as it needs.
std::string LocationText(const Location& location);

// Where the satellite is seen from the station.
struct Look {
  double azimuthDeg = 0;     // from north through east, 0 to 360
  double elevationDeg = 0;   // above the horizon (no refraction)
  double rangeKm = 0;
  double rangeRateKmS = 0;   // positive while it goes away
  double elevationRateDegS = 0;
};

Look LookFrom(const Location& station, const TemeState& satellite, double unixMs);

// The Sun's place in the frame of the satellite's states, in kilometres,
// from the Astronomical Almanac's low-precision formulae (about 0.01 degree
// between 1950 and 2050).
void SunPosition(double unixMs, double out[3]);

// Lit unless the Earth, a sphere of the WGS-84 equatorial radius, hides
// the Sun's centre: the line from the satellite to the Sun's centre meets
// the sphere. The penumbra counts as lit until the Sun's centre sets.
bool Sunlit(const TemeState& satellite, double unixMs);

constexpr double JulianDateOf(double unixMs) { return unixMs / 86'400'000.0 + 2440587.5; }

}  // namespace tirvane
