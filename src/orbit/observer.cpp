/*
 * Reads a ground station from text and works out how a satellite stands in its sky and whether the
 * Sun reaches it. ReadLocation takes text with a comma as decimal coordinates and other text as a
 * locator, and LocationText writes coordinates back. LookFrom turns the satellite's state into the
 * Earth-fixed frame, takes off the station's place on the ellipsoid and splits the difference into
 * east, north and up. Sunlit stays in the unturned frame, where SunPosition gives the Sun. Nothing
 * is kept between calls, so the state and the time passed in must belong to the same instant.
 */
#include "orbit/observer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace tirvane {
namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kWgs84A = 6378.137;  // km
constexpr double kWgs84F = 1 / 298.257223563;
constexpr double kEarthRotation = 7.292115e-5;  // rad/s
constexpr double kAu = 149597870.7;              // km

// A text in double quotes, built by appending: GCC 12 warns falsely
// (-Wrestrict) on a literal plus a string at -O3.
std::string Quoted(std::string_view t) {
  std::string q = "\"";
  return q.append(t).append("\"");
}

// The cast matters: std::isspace is undefined for a negative char, which bytes of UTF-8 text can
// be.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<double> Decimal(std::string_view s) {
  s = Trimmed(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0;
  // The fixed format leaves out exponents, so "1e3" stops at the e and is refused. from_chars does
  // read "inf" and "nan", hence the test for a finite value.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<Location> Locator(std::string_view s) {
  if (s.size() != 4 && s.size() != 6) return std::nullopt;
  const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  const char f1 = upper(s[0]), f2 = upper(s[1]);
  if (f1 < 'A' || f1 > 'R' || f2 < 'A' || f2 > 'R') return std::nullopt;
  if (!std::isdigit(static_cast<unsigned char>(s[2])) || !std::isdigit(static_cast<unsigned char>(s[3])))
    return std::nullopt;
  Location l;
  // Letters step 20 degrees of longitude and 10 of latitude, digits 2 and 1. "JO62" gives 9 * 20 -
  // 180 + 12 = 12 east and 14 * 10 - 90 + 2 = 52 north, the south-west corner of the square.
  l.longitudeDeg = (f1 - 'A') * 20.0 - 180 + (s[2] - '0') * 2.0;
  l.latitudeDeg = (f2 - 'A') * 10.0 - 90 + (s[3] - '0') * 1.0;
  if (s.size() == 4) {
    // Half a square in each direction leads from the corner to the middle: "JO62" becomes 13,
    // 52.5.
    l.longitudeDeg += 1.0;
    l.latitudeDeg += 0.5;
    return l;
  }
  const char g1 = upper(s[4]), g2 = upper(s[5]);
  if (g1 < 'A' || g1 > 'X' || g2 < 'A' || g2 > 'X') return std::nullopt;
  // The last pair divides the square into 24 by 24, and the 0.5 takes the middle of the part. For
  // "JO62qm" 16.5 / 12 and 12.5 / 24 are added to the corner, giving 13.375 and about 52.5208.
  l.longitudeDeg += (g1 - 'A' + 0.5) * (2.0 / 24);
  l.latitudeDeg += (g2 - 'A' + 0.5) * (1.0 / 24);
  return l;
}

std::string Shortest(double v, int places) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, v);
  std::string s(text);
  // Zeros are dropped only behind a point, or "100" written with no places would shrink to "1".
  // "52.520000" becomes "52.52", and "90.000000" loses its point as well.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative value rounds to "-0.000000", which the stripping leaves as "-0".
  return s == "-0" ? "0" : s;
}

// Earth-fixed from TEME: a turn by Greenwich sidereal time.
void EarthFixed(const TemeState& s, double unixMs, double r[3], double v[3]) {
  const double theta = GreenwichSiderealTime(JulianDateOf(unixMs));
  const double c = std::cos(theta), sn = std::sin(theta);
  r[0] = c * s.r[0] + sn * s.r[1];
  r[1] = -sn * s.r[0] + c * s.r[1];
  r[2] = s.r[2];
  // Besides the turn, the velocity loses the Earth's own motion at that point, which is the
  // rotation rate times (-y, x, 0). This uses r[0] and r[1] as already turned, so the position has
  // to be filled first.
  v[0] = c * s.v[0] + sn * s.v[1] + kEarthRotation * r[1];
  v[1] = -sn * s.v[0] + c * s.v[1] - kEarthRotation * r[0];
  v[2] = s.v[2];
}

}  // namespace

LocationRead ReadLocation(std::string_view text) {
  const std::string_view t = Trimmed(text);
  LocationRead read;
  if (t.find(',') == std::string_view::npos) {
    if (auto l = Locator(t)) {
      read.location = *l;
      return read;
    }
    read.error = Quoted(t) +
                 " is no location: give LAT,LON[,ALT_M] in degrees and metres or a 4- or 6-character Maidenhead "
                 "locator";
    return read;
  }
  std::vector<std::string_view> parts;
  // Empty parts are kept, so "52.5," has two parts and fails below with the longitude named.
  for (std::string_view rest = t;;) {
    const auto comma = rest.find(',');
    parts.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // This has to come before the loop below, whose arrays have three entries.
  if (parts.size() > 3) {
    read.error = Quoted(t) + " is no location: it has more than three parts (LAT,LON[,ALT_M])";
    return read;
  }
  const char* names[] = {"latitude", "longitude", "altitude"};
  // An altitude left out stays 0.
  double values[3] = {0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto v = Decimal(parts[i]);
    if (!v) {
      read.error = "the " + std::string(names[i]) + " \"" + std::string(Trimmed(parts[i])) +
                   "\" is not a number (a point for the decimal mark)";
      return read;
    }
    values[i] = *v;
  }
  if (parts.size() < 2) {
    read.error = Quoted(t) + " is no location: LAT,LON[,ALT_M] needs a longitude";
    return read;
  }
  // Decimal lets only finite numbers through, so these comparisons never meet a NaN, which would
  // pass them unnoticed.
  if (std::fabs(values[0]) > 90) {
    read.error = "the latitude " + Shortest(values[0], 6) + " is outside -90 to 90";
    read.outOfRange = true;
    return read;
  }
  if (std::fabs(values[1]) > 180) {
    read.error = "the longitude " + Shortest(values[1], 6) + " is outside -180 to 180";
    read.outOfRange = true;
    return read;
  }
  if (values[2] < -1000 || values[2] > 100000) {
    read.error = "the altitude " + Shortest(values[2], 3) + " m is outside -1000 to 100000";
    read.outOfRange = true;
    return read;
  }
  read.location = Location{values[0], values[1], values[2]};
  return read;
}

std::string LocationText(const Location& l) {
  std::string s = Shortest(l.latitudeDeg, 6) + "," + Shortest(l.longitudeDeg, 6);
  // Altitude 0 is left out, and ReadLocation puts it back as its default.
  if (l.altitudeM != 0) s.append(",").append(Shortest(l.altitudeM, 1));
  return s;
}

Look LookFrom(const Location& station, const TemeState& satellite, double unixMs) {
  double r[3], v[3];
  EarthFixed(satellite, unixMs, r, v);
  const double lat = station.latitudeDeg * kDeg, lon = station.longitudeDeg * kDeg;
  const double sinLat = std::sin(lat), cosLat = std::cos(lat);
  const double sinLon = std::sin(lon), cosLon = std::cos(lon);
  // The square of the ellipsoid's eccentricity, about 0.00669438.
  const double e2 = kWgs84F * (2 - kWgs84F);
  // The distance along the vertical from the surface to the Earth's axis: 6378.137 km at the
  // equator, about 6399.594 km at the poles. The factor 1 - e2 brings the latter to the polar
  // radius, about 6356.752 km.
  const double n = kWgs84A / std::sqrt(1 - e2 * sinLat * sinLat);
  const double h = station.altitudeM / 1000.0;
  const double site[3] = {(n + h) * cosLat * cosLon, (n + h) * cosLat * sinLon, (n * (1 - e2) + h) * sinLat};
  const double d[3] = {r[0] - site[0], r[1] - site[1], r[2] - site[2]};
  // East, north and up, and their rates (the station turns with the Earth).
  const double east = -sinLon * d[0] + cosLon * d[1];
  const double north = -sinLat * cosLon * d[0] - sinLat * sinLon * d[1] + cosLat * d[2];
  const double up = cosLat * cosLon * d[0] + cosLat * sinLon * d[1] + sinLat * d[2];
  // The axes stand still in the Earth-fixed frame, so the rates are the same projections applied
  // to the velocity.
  const double eastRate = -sinLon * v[0] + cosLon * v[1];
  const double northRate = -sinLat * cosLon * v[0] - sinLat * sinLon * v[1] + cosLat * v[2];
  const double upRate = cosLat * cosLon * v[0] + cosLat * sinLon * v[1] + sinLat * v[2];

  Look look;
  const double horizontal = std::hypot(east, north);
  look.rangeKm = std::sqrt(horizontal * horizontal + up * up);
  look.elevationDeg = std::atan2(up, horizontal) / kDeg;
  double az = std::atan2(east, north) / kDeg;
  if (az < 0) az += 360;
  // A tiny negative azimuth plus 360 can round to exactly 360, which is turned into 0 here.
  look.azimuthDeg = az >= 360 ? az - 360 : az;
  look.rangeRateKmS = (east * eastRate + north * northRate + up * upRate) / look.rangeKm;
  // With the satellite exactly overhead the horizontal distance is 0 and its rate has no value, so
  // the elevation rate stays at 0.
  if (horizontal > 0) {
    const double horizontalRate = (east * eastRate + north * northRate) / horizontal;
    // This is the derivative of atan(up / horizontal).
    look.elevationRateDegS =
        (upRate * horizontal - up * horizontalRate) / (look.rangeKm * look.rangeKm) / kDeg;
  }
  return look;
}

void SunPosition(double unixMs, double out[3]) {
  // Days from the epoch J2000, Julian date 2451545.0.
  const double n = JulianDateOf(unixMs) - 2451545.0;
  const double meanLongitude = (280.460 + 0.9856474 * n) * kDeg;
  const double meanAnomaly = (357.528 + 0.9856003 * n) * kDeg;
  // The two sines lead from the mean to the true place on the ecliptic. At n = 0 they take about
  // 0.084 degrees off 280.460.
  const double longitude =
      meanLongitude + (1.915 * std::sin(meanAnomaly) + 0.020 * std::sin(2 * meanAnomaly)) * kDeg;
  const double obliquity = (23.439 - 0.0000004 * n) * kDeg;
  const double distance = (1.00014 - 0.01671 * std::cos(meanAnomaly) - 0.00014 * std::cos(2 * meanAnomaly)) * kAu;
  out[0] = distance * std::cos(longitude);
  out[1] = distance * std::cos(obliquity) * std::sin(longitude);
  out[2] = distance * std::sin(obliquity) * std::sin(longitude);
}

bool Sunlit(const TemeState& s, double unixMs) {
  double sun[3];
  SunPosition(unixMs, sun);
  double toSun[3] = {sun[0] - s.r[0], sun[1] - s.r[1], sun[2] - s.r[2]};
  const double length = std::sqrt(toSun[0] * toSun[0] + toSun[1] * toSun[1] + toSun[2] * toSun[2]);
  for (double& c : toSun) c /= length;
  // The point of the line nearest the Earth's centre: behind the satellite,
  // the Earth hides nothing.
  const double along = -(s.r[0] * toSun[0] + s.r[1] * toSun[1] + s.r[2] * toSun[2]);
  // Here the nearest point lies behind the satellite as seen towards the Sun.
  if (along <= 0) return true;
  const double r2 = s.r[0] * s.r[0] + s.r[1] * s.r[1] + s.r[2] * s.r[2];
  // By Pythagoras the left side is the squared distance of the line from the Earth's centre. At
  // 7000 km with 2000 km along the line it is 45 million km^2, above the Earth's 40.7 million, so
  // the satellite is lit.
  return r2 - along * along > kWgs84A * kWgs84A;
}

}  // namespace tirvane
