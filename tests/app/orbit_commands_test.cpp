// --position and --passes in process: orbits the model rejects are named
// with the satellite and the time, exit 1, nothing on standard output.
#include <gtest/gtest.h>

#include <sstream>

#include "app/exit_status.h"
#include "app/orbit_commands.h"
#include "orbit/elements.h"
#include "temp_dir.h"

namespace tirvane {
namespace {

using testing::TempDir;

// The example set with other fields, its checksums made right.
std::string Set(std::string_view eccentricity, std::string_view meanMotion, std::string_view bstar) {
  std::string l1 = "1 99002U 14063A   14321.00000000  .00000500  00000-0  12000-3 0  9996";
  std::string l2 = "2 99002  97.6200 231.7867 0012000  90.0000 150.1600 14.84710000 12340";
  l1.replace(53, 8, bstar);
  l2.replace(26, 7, eccentricity);
  l2.replace(52, 11, meanMotion);
  l1[68] = static_cast<char>('0' + ElementsChecksum(l1));
  l2[68] = static_cast<char>('0' + ElementsChecksum(l2));
  return "TIRVANE-2\n" + l1 + "\n" + l2 + "\n";
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome RunOrbit(const TempDir& dir, const std::string& elements, std::vector<std::string> args) {
  const std::string path = dir / "elements.tle";
  testing::WriteFile(path, elements);
  args.insert(args.end(), {"--tle", path, "--location", "52.52,13.41"});
  const CommandLine cl = ParseCommandLine(args);
  EXPECT_TRUE(cl.mode == CommandLine::Mode::Position || cl.mode == CommandLine::Mode::Passes) << cl.error;
  std::ostringstream out, err;
  const int status = cl.mode == CommandLine::Mode::Position ? RunPosition(cl, '.', out, err)
                                                            : RunPasses(cl, '.', out, err);
  return {status, out.str(), err.str()};
}

struct RejectedCase {
  std::string name;
  std::string elements;
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }

class RejectedOrbits : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedOrbits, AreNamedAndNothingIsWritten) {
  TempDir dir;
  const Outcome o = RunOrbit(dir, GetParam().elements, GetParam().args);
  EXPECT_EQ(o.status, kExitFailure);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "tirvane-decoder: " + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Orbit, RejectedOrbits,
    ::testing::Values(
        // Strong drag brings it down within days; a month on, the model's
        // drag terms would give an orbit of any size.
        RejectedCase{"Decayed", Set("0012000", "15.90000000", " 99999-0"), {"--position", "2014-12-17 00:00:00"},
                     "satellite 99002 at 2014-12-17 00:00:00 UTC: the satellite has decayed (SGP4 error 6)"},
        // An eccentricity no orbit of this size survives.
        RejectedCase{"NoOrbitAtAll", Set("9990000", "14.84710000", " 12000-3"), {"--position", "2014-11-17 10:00:00"},
                     "satellite 99002 at 2014-11-17 10:00:00 UTC: the orbit is no ellipse any more (SGP4 error 4)"}),
    [](const auto& info) { return info.param.name; });

// The passes end where the orbit does: told, not a short list.
TEST(Orbit, PassesOfADecayingOrbitNameWhereItEnds) {
  TempDir dir;
  const Outcome o = RunOrbit(dir, Set("0012000", "15.90000000", " 99999-0"), {"--passes", "--from", "2014-11-17 00:00:00",
                                                                        "--days", "60"});
  EXPECT_EQ(o.status, kExitFailure);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("tirvane-decoder: satellite 99002 at 2014-1"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(": the satellite has decayed (SGP4 error 6)\n"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace tirvane
