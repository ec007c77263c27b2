// Real ground-station KISS streams of another satellite, some damaged on
// purpose: nothing may crash or be misread, and the stations' time frames
// must give their time and the satellite's position.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "decode_helpers.h"

namespace tirvane {
namespace {

using logkit::Bytes;

std::vector<Bytes> LoadStreams() {
  std::ifstream in(std::string(TIRVANE_REAL_KISS_DIR) + "/example-streams.hex");
  std::vector<Bytes> streams;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < line.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    streams.push_back(std::move(bytes));
  }
  return streams;
}

class RealStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    streams_ = LoadStreams();
    if (streams_.empty()) {
      // Elsewhere a checkout may lack them; CI must not pass without them.
      const char* ci = std::getenv("CI");
      if (ci && std::string(ci) == "true") FAIL() << "no real streams in " << TIRVANE_REAL_KISS_DIR;
      GTEST_SKIP() << "no real streams in " << TIRVANE_REAL_KISS_DIR;
    }
    ASSERT_EQ(streams_.size(), 18u);
  }
  std::vector<Bytes> streams_;
};

TEST_F(RealStreams, NoneOfTheirFramesIsOurs) {
  testing::DecodeFixture f;
  f.session.beginRun();
  for (const auto& stream : streams_) EXPECT_TRUE(f.session.decodeLogBytes(stream).ok());
  EXPECT_EQ(f.session.recordCount(), 0);
  for (const auto& pane : f.panes.lines) EXPECT_TRUE(pane.empty());
}

TEST_F(RealStreams, TimeFramesWithMillisecondsKeepThePosition) {
  // Our own telemetry frame after each whole log picks up its last time frame.
  const struct {
    std::string time;
    double azimuth, elevation;
  } expected[] = {{"2018-12-03 23:20:18.706 UTC", 276.1, -11.6},
                  {"2018-12-03 23:21:04.980 UTC", 271.4, -10.9},
                  {"2018-12-03 23:21:13.981 UTC", 270.4, -10.8},
                  {"2018-12-03 23:21:26.411 UTC", 269.1, -10.6}};
  for (std::size_t i = 0; i < 4; ++i) {
    logkit::LogBuilder log;
    log.raw(streams_[i]).frame(testing::TelemetryFrame());
    testing::DecodeFixture f;
    f.decode(log);
    ASSERT_EQ(f.session.recordCount(), 1) << "stream " << i + 1;
    const auto& r = f.record(1);
    EXPECT_EQ(r.timestamp, expected[i].time);
    EXPECT_EQ(r.values[channel::kAzimuth], expected[i].azimuth);
    EXPECT_EQ(r.values[channel::kElevation], expected[i].elevation);
    EXPECT_EQ(r.values[channel::kIllumination], 0);
  }
}

TEST_F(RealStreams, DamagedStreamsDoNotSwallowTheFrameAfterThem) {
  // Whatever a damaged stream leaves open, a frame of ours in its own FEND
  // pair right after it is still found.
  for (std::size_t i = 4; i < streams_.size(); ++i) {
    logkit::LogBuilder log;
    log.raw(streams_[i]).frame(testing::TelemetryFrame({.uptime = 99}));
    testing::DecodeFixture f;
    f.decode(log);
    ASSERT_EQ(f.session.recordCount(), 1) << "stream " << i + 1;
    EXPECT_EQ(f.record(1).values[0], 99);
  }
}

}  // namespace
}  // namespace tirvane
