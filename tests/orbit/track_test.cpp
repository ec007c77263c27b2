// What the station sees, against python3-skyfield and python3-ephem for the
// same elements and places; the passes against a scan at a tenth of a
// second; places as users write them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <variant>

#include "orbit/track.h"

namespace tirvane {
namespace {

// Compares Track's azimuth, elevation, range and sunlight with values from a Python script,
// FindPasses with a brute-force scan of the same Track, and ReadLocation with expected texts.
// Element sets come from the lines below or from the verification file. The look test samples a
// day, runs the script once for the whole list of times and pairs the answers with its own by the
// time each carries. Because the scan uses Track itself, the pass test checks the search and not
// the orbit; the look test covers the latter.
constexpr double kDeg = std::numbers::pi / 180;

const char* kIss1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const char* kIss2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

// ReadElementSets keeps what it read before a fault, so the fault is checked first; at(0) throws
// if there is no set.
ElementSet Set(const std::string& l1, const std::string& l2) {
  const auto read = ReadElementSets(l1 + "\n" + l2 + "\n");
  EXPECT_FALSE(read.error) << read.error->text();
  return read.sets.at(0);
}

// A set of the published verification cases, by catalog number.
ElementSet VerificationSet(int number) {
  // A second line carries the catalog number in columns 3 to 7; the first line that belongs to it
  // is the last one seen before, so that one is remembered while reading.
  std::ifstream in(TIRVANE_SGP4_VERIFICATION_DIR "/SGP4-VER.TLE");
  std::string line, first;
  while (std::getline(in, line)) {
    if (line.starts_with("1 ")) first = line;
    if (line.starts_with("2 ") && std::stoi(line.substr(2, 5)) == number)
      return std::get<ElementSet>(ElementSetFromLines(first, line));
  }
  ADD_FAILURE() << "no case " << number;
  return {};
}

// The angle between two directions given as azimuth and elevation.
double Separation(double az1, double el1, double az2, double el2) {
  // Compares directions on the sphere, because azimuths alone mislead: 359.9 and 0.1 at the
  // horizon are 0.2 degrees apart, and near the zenith a large difference in azimuth is a small
  // angle. Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp.
  const double c = std::sin(el1 * kDeg) * std::sin(el2 * kDeg) +
                   std::cos(el1 * kDeg) * std::cos(el2 * kDeg) * std::cos((az1 - az2) * kDeg);
  return std::acos(std::clamp(c, -1.0, 1.0)) / kDeg;
}

struct Reference {
  double seconds, skyAz, skyEl, skyRange, ephAz, ephEl, ephRange;
  bool ephSunlit;
};

std::vector<Reference> RunReference(const ElementSet& set, const Location& at, const std::vector<double>& seconds) {
  std::ostringstream command;
  command << "/usr/bin/python3 " TIRVANE_SOURCE_DIR "/tests/orbit/reference.py '" << set.line1 << "' '" << set.line2
          << "' " << at.latitudeDeg << " " << at.longitudeDeg << " " << at.altitudeM;
  // Times are seconds since 1970 with milliseconds, about 13 digits; the default of 6 would round
  // them by thousands of seconds. The place before this line is written with the default.
  command.precision(15);
  for (const double s : seconds) command << " " << s;
  FILE* pipe = popen(command.str().c_str(), "r");
  std::vector<Reference> out;
  // An empty result is caught by the caller, which requires as many answers as times.
  if (!pipe) return out;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    Reference r{};
    int lit = 0;
    // A line without all eight fields is dropped and then shows up as a wrong count of answers.
    // The order here must match what the script prints.
    if (std::sscanf(line, "%lf;%lf;%lf;%lf;%lf;%lf;%lf;%d", &r.seconds, &r.skyAz, &r.skyEl, &r.skyRange, &r.ephAz,
                    &r.ephEl, &r.ephRange, &lit) == 8) {
      r.ephSunlit = lit != 0;
      out.push_back(r);
    }
  }
  EXPECT_EQ(pclose(pipe), 0) << command.str();
  return out;
}

struct LookCase {
  std::string name;
  ElementSet set;
  Location place;
  // python3-ephem runs the deep-space model of 1980, before the revision of
  // 2006: for orbits past 225 minutes it differs by tenths of a degree.
  double ephemTolerance = 0.05;
};

// GoogleTest finds this by its name and prints the case's name instead of the bytes of the struct.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class LookAgainstReferences : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookAgainstReferences, WithinTwentiethOfADegree) {
  const LookCase& c = GetParam();
  const Track track({c.set}, c.place);
  // A day from the epoch, every 7 minutes and a bit.
  std::vector<double> seconds;
  const double epoch = track.setFor(0).epochMs() / 1000.0;
  // 201 samples, from 0 to 200 * 431.7 = 86340 s. Rounding to a millisecond makes the time survive
  // the trip through the command line, so both sides compute the same instant.
  for (double s = 0; s < 86400; s += 431.7) seconds.push_back(std::round((epoch + s) * 1000) / 1000);
  const auto refs = RunReference(c.set, c.place, seconds);
  ASSERT_EQ(refs.size(), seconds.size());
  double worstSky = 0, worstEph = 0, worstRange = 0;
  int litDiffer = 0;
  for (const Reference& r : refs) {
    Sighting s;
    ASSERT_EQ(track.at(r.seconds * 1000, s), Sgp4Fault::None);
    worstSky = std::max(worstSky, Separation(s.look.azimuthDeg, s.look.elevationDeg, r.skyAz, r.skyEl));
    worstEph = std::max(worstEph, Separation(s.look.azimuthDeg, s.look.elevationDeg, r.ephAz, r.ephEl));
    worstRange = std::max(worstRange, std::fabs(s.look.rangeKm - r.skyRange));
    if (s.sunlit != r.ephSunlit) {
      // Only where the satellite crosses the shadow's edge within seconds.
      Sighting before, after;
      // The shadow models may place the edge slightly apart. A difference is accepted if the
      // sunlight changes between 10 s before and 10 s after, and at most twice in the day.
      track.at(r.seconds * 1000 - 10'000, before);
      track.at(r.seconds * 1000 + 10'000, after);
      EXPECT_NE(before.sunlit, after.sunlit) << "sunlit differs at " << r.seconds;
      ++litDiffer;
    }
  }
  EXPECT_LT(worstSky, 0.05);
  EXPECT_LT(worstEph, c.ephemTolerance);
  EXPECT_LT(worstRange, 1.0);
  EXPECT_LE(litDiffer, 2);
  std::printf("%s: worst %.4f deg from skyfield, %.4f deg from ephem, %.3f km in range\n", c.name.c_str(), worstSky,
              worstEph, worstRange);
}

INSTANTIATE_TEST_SUITE_P(
    Track, LookAgainstReferences,
    ::testing::Values(LookCase{"IssFromBerlin", Set(kIss1, kIss2), {52.52, 13.41, 34}},
                      LookCase{"IssFromQuitoHigh", Set(kIss1, kIss2), {-0.18, -78.47, 2850}},
                      LookCase{"PolarFromMcMurdo", VerificationSet(28057), {-77.85, 166.67, 10}},
                      LookCase{"PolarAcrossTheDateLine", VerificationSet(28057), {64.8, -179.9, 0}},
                      LookCase{"MolniyaFromMoscow", VerificationSet(8195), {55.75, 37.62, 150}, 0.5},
                      LookCase{"GeostationaryFromTheEquator", VerificationSet(28626), {0, -40, 0}, 0.5}),
    [](const auto& info) { return info.param.name; });

struct PassCase {
  std::string name;
  ElementSet set;
  Location place;
  double minElevation;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PassesAgainstAScan : public ::testing::TestWithParam<PassCase> {};

// Every pass a scan at 0.1 s sees over a day, found with AOS and LOS within
// a second and the highest elevation within a hundredth of a degree; none
// the scan does not see.
TEST_P(PassesAgainstAScan, EveryPassFound) {
  const PassCase& c = GetParam();
  const Track track({c.set}, c.place);
  // The window is one day long and starts an hour after the epoch.
  const double from = static_cast<double>(track.setFor(0).epochMs()) + 3'600'000.0, to = from + 86'400'000.0;
  const PassSearch search = FindPasses(track, from, to, c.minElevation);
  ASSERT_EQ(search.fault, Sgp4Fault::None);

  // The scan starts and ends outside any pass, so that passes under way at
  // `from` or `to` are seen whole.
  const auto elevation = [&](double t) {
    Look l;
    track.look(t, l);
    return l.elevationDeg;
  };
  // Moves the ends outwards a minute at a time until the satellite is down. This ends only for a
  // satellite that sets, so a case that stays above the minimum elevation does not fit this test.
  double scanFrom = from, scanTo = to;
  while (elevation(scanFrom) > c.minElevation) scanFrom -= 60'000;
  while (elevation(scanTo) > c.minElevation) scanTo += 60'000;
  std::vector<Pass> scanned;
  bool up = false;
  // At 100 ms a step, a crossing is seen at most 0.1 s late, well inside the second allowed below.
  for (double t = scanFrom; t <= scanTo; t += 100) {
    const double e = elevation(t);
    if (!up && e > c.minElevation) {
      up = true;
      // The first sample's elevation is the highest until a higher one comes; LOS is filled in
      // when the elevation is back at or below the minimum.
      scanned.push_back(Pass{t, 0, t, e});
    } else if (up && e > scanned.back().maxElevationDeg) {
      scanned.back().maxElevationDeg = e;
      scanned.back().maxMs = t;
    } else if (up && e <= c.minElevation) {
      up = false;
      scanned.back().losMs = t;
    }
  }
  // Keeps the comparison from passing on nearly nothing, and with the equal count below makes sure
  // that passes[1] exists.
  ASSERT_GE(scanned.size(), 3u);
  ASSERT_EQ(search.passes.size(), scanned.size());
  for (std::size_t i = 0; i < scanned.size(); ++i) {
    const Pass& p = search.passes[i];
    const Pass& q = scanned[i];
    EXPECT_NEAR(p.aosMs, q.aosMs, 1000) << "pass " << i;
    EXPECT_NEAR(p.losMs, q.losMs, 1000) << "pass " << i;
    EXPECT_NEAR(p.maxElevationDeg, q.maxElevationDeg, 0.01) << "pass " << i;
    // Elevation is flat around its peak, so the time of the maximum is less sharply defined than
    // its height and gets 10 s instead of 1.
    EXPECT_NEAR(p.maxMs, q.maxMs, 10'000) << "pass " << i;
    Look aos;
    track.look(p.aosMs, aos);
    EXPECT_NEAR(p.aosAzimuthDeg, aos.azimuthDeg, 1e-9);
    EXPECT_NEAR(aos.elevationDeg, c.minElevation, 1e-3);
  }
  // Asked from the middle of a pass, that pass is told whole.
  const Pass& middle = search.passes[1];
  // The window opens at the highest point, after AOS, and lasts one minute. The times must still
  // be those of the full-day search to a millisecond, not cut to the window.
  const PassSearch under = FindPasses(track, middle.maxMs, middle.maxMs + 60'000, c.minElevation);
  ASSERT_EQ(under.passes.size(), 1u);
  EXPECT_NEAR(under.passes[0].aosMs, middle.aosMs, 1);
  EXPECT_NEAR(under.passes[0].losMs, middle.losMs, 1);
}

struct PlaceCase {
  std::string text;
  std::string expected;  // the place read, or the message
};

class Places : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Places, ReadOrNamed) {
  const LocationRead read = ReadLocation(GetParam().text);
  EXPECT_EQ(read.location ? LocationText(*read.location) : read.error, GetParam().expected);
}

// A locator gives longitude first. JO62: J is 9 * 20 - 180 = 0, O is 14 * 10 - 90 = 50, the digits
// add 6 * 2 and 2 * 1, and half a square gives 13 and 52.5. In "qm", q adds 16 * 5 minutes and m
// 12 * 2.5 minutes, plus half of each step. Letters past R in the first pair or past X in the last
// are refused. Tests are named by index because the texts hold characters a test name cannot have.
INSTANTIATE_TEST_SUITE_P(
    Track, Places,
    ::testing::Values(PlaceCase{"52.52,13.41", "52.52,13.41"}, PlaceCase{" -33.86 , 151.21 , 58 ", "-33.86,151.21,58"},
                      PlaceCase{"+90,-180,-12.5", "90,-180,-12.5"},
                      // Maidenhead locators, at the middle of their square.
                      PlaceCase{"JO62", "52.5,13"}, PlaceCase{"jo62qm", "52.520833,13.375"},
                      PlaceCase{"AA00aa", "-89.979167,-179.958333"}, PlaceCase{"RR99xx", "89.979167,179.958333"},
                      PlaceCase{"95,13", "the latitude 95 is outside -90 to 90"},
                      PlaceCase{"52.5,181", "the longitude 181 is outside -180 to 180"},
                      PlaceCase{"52.5,13,200000", "the altitude 200000 m is outside -1000 to 100000"},
                      PlaceCase{"52,5,13,4", "\"52,5,13,4\" is no location: it has more than three parts (LAT,LON[,ALT_M])"},
                      PlaceCase{"52.5;13.4", "\"52.5;13.4\" is no location: give LAT,LON[,ALT_M] in degrees and metres or a "
                                             "4- or 6-character Maidenhead locator"},
                      PlaceCase{"52.5N,13.4E", "the latitude \"52.5N\" is not a number (a point for the decimal mark)"},
                      PlaceCase{"JZ62", "\"JZ62\" is no location: give LAT,LON[,ALT_M] in degrees and metres or a "
                                        "4- or 6-character Maidenhead locator"},
                      PlaceCase{"JO62zz", "\"JO62zz\" is no location: give LAT,LON[,ALT_M] in degrees and metres or a "
                                          "4- or 6-character Maidenhead locator"},
                      PlaceCase{"52.5", "\"52.5\" is no location: give LAT,LON[,ALT_M] in degrees and metres or a "
                                        "4- or 6-character Maidenhead locator"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The first two cases share orbit and place, so they differ in the minimum elevation alone.
INSTANTIATE_TEST_SUITE_P(
    Track, PassesAgainstAScan,
    ::testing::Values(PassCase{"IssFromBerlin", Set(kIss1, kIss2), {52.52, 13.41, 34}, 0},
                      PassCase{"IssFromBerlinAboveTen", Set(kIss1, kIss2), {52.52, 13.41, 34}, 10},
                      PassCase{"PolarFromMcMurdo", VerificationSet(28057), {-77.85, 166.67, 10}, 0},
                      PassCase{"PolarAcrossTheDateLineAboveFive", VerificationSet(28057), {64.8, -179.9, 0}, 5}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tirvane
