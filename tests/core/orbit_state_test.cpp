// Where the satellite is, without a window: the place and the sets that
// make a track, and what each change does to it.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/orbit_state.h"
#include "decoder/decoder_session.h"
#include "orbit/elements.h"

namespace tirvane {
namespace {

const char* const kTirvane =
    "TIRVANE-2\n"
    "1 99002U 14063A   14321.00000000  .00000500  00000-0  12000-3 0  9996\n"
    "2 99002  97.6200 231.7867 0012000  90.0000 150.1600 14.84710000 12340\n";

// Each line's last digit made its checksum again, after an edit.
std::vector<ElementSet> Sets(std::string text) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (end - start == 69) {
      int sum = 0;
      for (std::size_t i = start; i < end - 1; ++i)
        sum += std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : text[i] == '-';
      text[end - 1] = static_cast<char>('0' + sum % 10);
    }
    start = end + 1;
  }
  const ElementsRead read = ReadElementSets(text);
  EXPECT_FALSE(read.error);
  return read.sets;
}

TEST(OrbitState, ATrackOnceThePlaceAndTheSetsAreKnown) {
  OrbitState orbit;
  orbit.addSets(Sets(kTirvane));
  EXPECT_EQ(orbit.track(), nullptr);
  EXPECT_TRUE(orbit.nextPassText(1.4161e12).isEmpty());
  EXPECT_EQ(orbit.setLocationText(QStringLiteral("  52.0,13.0,40 ")), "");
  EXPECT_EQ(orbit.locationText(), QStringLiteral("52.0,13.0,40"));
  ASSERT_NE(orbit.track(), nullptr);
  EXPECT_FALSE(orbit.passes(1.4161e12, 1).passes.empty());

  // A text that is no place leaves none, and says why.
  EXPECT_NE(orbit.setLocationText(QStringLiteral("north of here")), "");
  EXPECT_FALSE(orbit.location());
  EXPECT_EQ(orbit.track(), nullptr);
  EXPECT_EQ(orbit.setLocationText(QStringLiteral("JO62qm")), "");
  EXPECT_NE(orbit.track(), nullptr);
}

// Past two weeks from their epoch the elements give no values and no
// passes, and say so, for when they are.
// The sample log and the sample's element set agree as a station whose
// rotator is set right sees it: the logged pointing within a degree and a
// half of the computed one at every record, the azimuth and elevation
// differences each well below a degree on average.
TEST(OrbitState, TheSampleLogAgreesWithTheSampleElements) {
  std::ifstream file(TIRVANE_SOURCE_DIR "/examples/tirvane-2.tle");
  std::stringstream text;
  text << file.rdbuf();
  OrbitState orbit;
  orbit.addSets(ReadElementSets(text.str()).sets);
  ASSERT_EQ(orbit.setLocationText(QStringLiteral("52.52,13.41,34")), "");
  DecoderSession session;
  session.decodeLogFile(TIRVANE_SOURCE_DIR "/examples/sample-pass.kss");
  ASSERT_EQ(session.store().recordCount(), 120);
  for (const ChannelIndex channel : {channel::kAzimuth, channel::kElevation}) {
    const std::vector<double> differences = orbit.loggedMinusComputed(session.store(), channel);
    double sum = 0;
    int compared = 0;
    for (const double d : differences)
      if (!std::isnan(d)) {
        EXPECT_LT(std::abs(d), 1.5) << "channel " << channel;
        sum += d;
        ++compared;
      }
    EXPECT_GT(compared, 60);
    EXPECT_LT(std::abs(sum / compared), 1.0) << "channel " << channel;
  }
}

TEST(OrbitState, ElementsTooFarFromTheirEpochComputeNothing) {
  OrbitState orbit;
  orbit.addSets(Sets(kTirvane));
  EXPECT_EQ(orbit.setLocationText(QStringLiteral("52.52,13.41,34")), "");
  const double epoch = static_cast<double>(orbit.elementSets().front().epochMs()), day = 86'400'000.0;
  EXPECT_TRUE(orbit.tooOldAt(epoch + 13.9 * day).isEmpty());
  EXPECT_FALSE(orbit.passes(epoch + 13 * day, 1).passes.empty());
  EXPECT_FALSE(orbit.nextPassText(epoch + 13 * day).startsWith(QStringLiteral("no next pass")));
  for (const double at : {epoch + 14.1 * day, epoch - 15 * day}) {
    EXPECT_TRUE(orbit.tooOldAt(at).startsWith(QStringLiteral("The element set of 2014-11-17 is "))) << at;
    EXPECT_TRUE(orbit.passes(at, 1).passes.empty());
    EXPECT_TRUE(orbit.nextPassText(at).startsWith(QStringLiteral("no next pass: the elements are "))) << at;
  }
}

TEST(OrbitState, SetsJoinOnceAndAnotherSatellitesReplaceThem) {
  OrbitState orbit;
  orbit.addSets(Sets(kTirvane));
  orbit.addSets(Sets(kTirvane));
  EXPECT_EQ(orbit.elementSets().size(), 1u);
  // The same satellite a day later joins; another satellite replaces both.
  std::string later = kTirvane;
  later.replace(later.find("14321.00000000"), 14, "14322.00000000");
  orbit.addSets(Sets(later));
  EXPECT_EQ(orbit.elementSets().size(), 2u);
  std::string other = kTirvane;
  for (std::size_t at; (at = other.find("99002")) != std::string::npos;) other.replace(at, 5, "99003");
  const std::vector<ElementSet> others = Sets(other);
  ASSERT_EQ(others.size(), 1u);
  orbit.addSets(others);
  ASSERT_EQ(orbit.elementSets().size(), 1u);
  EXPECT_EQ(orbit.elementSets().front().catalogNumber, 99003);
}

}  // namespace
}  // namespace tirvane
