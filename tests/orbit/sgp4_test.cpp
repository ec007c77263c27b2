// The orbit model against the verification set published with its 2006
// revision: every state of every case within a millimetre and a millimetre
// a second, and the cases that fail failing at the same step.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include "orbit/sgp4.h"

namespace tirvane {
namespace {

struct Case {
  ElementSet set;
  double start = 0, stop = 0, step = 0;
};

struct Published {
  double minutes;
  double r[3], v[3];
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<Case> ReadCases(const std::string& text) {
  std::vector<Case> cases;
  std::istringstream in(text);
  std::string line, first;
  while (std::getline(in, line)) {
    if (line.starts_with("1 ")) first = line;
    if (!line.starts_with("2 ")) continue;
    auto set = ElementSetFromLines(first, line);
    EXPECT_TRUE(std::holds_alternative<ElementSet>(set)) << line;
    if (!std::holds_alternative<ElementSet>(set)) continue;
    Case c{std::get<ElementSet>(set)};
    std::istringstream times(line.substr(69));
    times >> c.start >> c.stop >> c.step;
    cases.push_back(c);
  }
  return cases;
}

// The published states in the order of the cases; a case appears twice.
std::vector<std::pair<int, std::vector<Published>>> ReadPublished(const std::string& text) {
  std::vector<std::pair<int, std::vector<Published>>> all;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (line.find("xx") != std::string::npos) {
      int number = 0;
      fields >> number;
      all.push_back({number, {}});
      continue;
    }
    Published p{};
    if (fields >> p.minutes >> p.r[0] >> p.r[1] >> p.r[2] >> p.v[0] >> p.v[1] >> p.v[2]) all.back().second.push_back(p);
  }
  return all;
}

// The steps the verification program takes: epoch, then from the start
// by the step to the stop, the stop itself included.
std::vector<double> Steps(const Case& c) {
  std::vector<double> steps{0.0};
  double t = c.start;
  if (std::fabs(t) > 1e-8) t -= c.step;
  while (t < c.stop) {
    t += c.step;
    if (t > c.stop) t = c.stop;
    steps.push_back(t);
  }
  return steps;
}

TEST(Sgp4, EveryVerificationStateWithinAMillimetre) {
  const std::string tle = ReadAll(TIRVANE_SGP4_VERIFICATION_DIR "/SGP4-VER.TLE");
  const std::string out = ReadAll(TIRVANE_SGP4_VERIFICATION_DIR "/tcppver.out");
  ASSERT_FALSE(tle.empty()) << "SGP4-VER.TLE not found in " TIRVANE_SGP4_VERIFICATION_DIR;
  ASSERT_FALSE(out.empty()) << "tcppver.out not found in " TIRVANE_SGP4_VERIFICATION_DIR;
  const auto cases = ReadCases(tle);
  const auto published = ReadPublished(out);
  ASSERT_EQ(cases.size(), published.size());
  ASSERT_GE(cases.size(), 30u);

  int states = 0, deep = 0;
  std::map<int, Sgp4Fault> faults;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(c.set.catalogNumber, published[i].first);
    const Sgp4 model(c.set);
    deep += model.deepSpace();
    const auto steps = Steps(c);
    const auto& states_ = published[i].second;
    ASSERT_LE(states_.size(), steps.size()) << c.set.catalogNumber;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      TemeState s;
      const Sgp4Fault fault = model.propagate(steps[k], s);
      // A run that fails at epoch still prints one line there, the previous
      // case's last state left in its buffers.
      if (k == states_.size() || (k == 0 && states_.size() == 1 && fault != Sgp4Fault::None)) {
        // Where the published run stopped, the model fails too.
        EXPECT_NE(fault, Sgp4Fault::None) << c.set.catalogNumber << " at " << steps[k];
        faults[c.set.catalogNumber] = fault;
        break;
      }
      ASSERT_EQ(fault, Sgp4Fault::None) << c.set.catalogNumber << " at " << steps[k] << ": " << Sgp4FaultText(fault);
      const Published& p = states_[k];
      ASSERT_NEAR(p.minutes, steps[k], 1e-6);
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(s.r[a], p.r[a], 1e-6) << c.set.catalogNumber << " at " << steps[k] << " axis " << a;
        EXPECT_NEAR(s.v[a], p.v[a], 1e-6) << c.set.catalogNumber << " at " << steps[k] << " axis " << a;
      }
      ++states;
    }
  }
  EXPECT_EQ(states, 666);  // every published state but the one printed after a failure at epoch
  EXPECT_GT(deep, 15);
  // The cases that fail, each for the reason the reference program gives:
  // decayed (6), eccentricity (1), no ellipse (4), and the Sun's and Moon's
  // eccentricity (3) at epoch.
  std::ostringstream seen;
  for (const auto& [number, fault] : faults) seen << number << ":" << static_cast<int>(fault) << " ";
  EXPECT_EQ(seen.str(), "20413:6 22312:1 28350:1 28872:6 29141:6 33333:4 33334:3 ");
}

// Strong drag: once down, the satellite stays down; the drag polynomial,
// which rises again past its root, never gives an orbit of any size.
TEST(Sgp4, ADecayedSatelliteStaysDown) {
  const auto set = std::get<ElementSet>(
      ElementSetFromLines("1 99002U 14063A   14321.00000000  .00000500  00000-0  99999-0 0  9990",
                          "2 99002  97.6200 231.7867 0012000  90.0000 150.1600 15.90000000 12340"));
  const Sgp4 model(set);
  bool down = false;
  int hours = 0;
  for (; hours < 24 * 60; ++hours) {
    TemeState s;
    const Sgp4Fault fault = model.propagate(hours * 60.0, s);
    if (down) {
      ASSERT_NE(fault, Sgp4Fault::None) << "up again after " << hours << " hours";
      continue;
    }
    if (fault != Sgp4Fault::None) {
      EXPECT_EQ(fault, Sgp4Fault::Decayed);
      down = true;
      continue;
    }
    const double r = std::sqrt(s.r[0] * s.r[0] + s.r[1] * s.r[1] + s.r[2] * s.r[2]);
    EXPECT_LT(r, 7000) << hours;  // it only ever sinks
  }
  EXPECT_TRUE(down);
}

}  // namespace
}  // namespace tirvane
