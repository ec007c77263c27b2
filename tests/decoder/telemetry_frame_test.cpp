// Telemetry values: byte readers, calibrations, the IMU window, field
// strength and heading, and the station's view.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "decode_helpers.h"
#include "decoder/telemetry_frame.h"

namespace tirvane {
namespace {

using logkit::Bytes;
using logkit::LogBuilder;
using logkit::TelemetryWords;
using testing::DecodeFixture;
using testing::TelemetryFrame;

// A telemetry frame with bytes put at 1-based positions.
Bytes FrameWith(std::initializer_list<std::pair<std::size_t, Bytes>> patches) {
  Bytes frame = TelemetryFrame().bytes();
  for (const auto& [position, bytes] : patches)
    std::copy(bytes.begin(), bytes.end(), frame.begin() + static_cast<long>(position - 1));
  return frame;
}

TelemetryRecord Decode(const Bytes& frame, double lastHeading = 0) {
  TelemetryRecord record;
  DecodeTelemetryFrame(frame, FileState{}, lastHeading, record);
  return record;
}

TEST(ByteReaders, BigEndian) {
  const Bytes frame = FrameWith({{21, {0xFF, 0xFF, 0xFF, 0xFF}}, {25, {0x01, 0x02, 0x03}},
                                 {60, {0x80, 0x00}}});
  EXPECT_EQ(ReadU32BE(frame, 21), 4294967295u);
  EXPECT_EQ(ReadU24BE(frame, 25), 66051u);
  EXPECT_EQ(ReadU16BE(frame, 21), 65535);
  EXPECT_EQ(ReadS16BE(frame, 21), -1);
  EXPECT_EQ(ReadS16BE(frame, 60), -32768);
  EXPECT_EQ(ReadU16BE(frame, 60), 32768);
}

// Every channel the frame carries: where its word stands (1-based, after
// de-escaping), the raw bytes put there, and the engineering value worked
// out by hand from the satellite team's calibration sheet. All words go
// into one frame, so a channel read from a neighbour's place shows too.
struct LayoutRow {
  ChannelIndex channel;
  std::size_t position;
  Bytes raw;
  double value;
};

const LayoutRow kLayout[] = {
    {0, 21, {0x01, 0x02, 0x03, 0x04}, 16909060},       // uptime, s
    {1, 25, {0x0A, 0x0B, 0x0C}, 658188},               // reset counter, 24 bits
    {2, 28, {0x04}, 4},                                // mode
    {3, 29, {0x00, 0x02, 0xF7, 0xC0}, 194496},         // boot reason
    {4, 33, {0x00, 0x01, 0x23, 0x45}, 74565},          // heap free
    {5, 37, {0x89, 0xAB, 0xCD, 0xEF}, 2309737967.0},   // last seen sequence, unsigned
    {6, 41, {0x07}, 7},                                // antenna deploy status
    {7, 42, {0x01, 0x02}, 258},                        // low voltage count
    {8, 44, {0x00, 0xB2}, 8.00591},                    // 10.11521 - 178 x 0.01185 V
    {9, 46, {0x1F, 0x40}, 8},                          // 8000 mV
    {10, 48, {0x03, 0xE8}, 179.799},                   // 8380.809 - 1000 x 8.20101 mA
    {11, 50, {0x00, 0x64}, 31.40482},                  // 35.01082 - 100 x 0.03606 V
    {12, 52, {0x00, 0xC8}, 583.2777},                  // 691.3017 - 200 x 0.54012 mA
    {13, 54, {0x01, 0x2C}, 530.7024},                  // 692.3604 - 300 x 0.53886 mA
    {14, 56, {0x01, 0x90}, 20.4077},                   // 34.5597 - 400 x 0.03538 V
    {15, 58, {0xFF, 0xFF}, -34965.8978},               // 694.3171 - 65535 x 0.54414 mA
    {16, 60, {0xFF, 0xFE}, 696.54488},                 // signed: 695.4475 + 2 x 0.54869 mA
    {17, 62, {0x01, 0xF4}, 1906.086},                  // 4623.646 - 500 x 5.43512 mA
    {18, 64, {0x02, 0x58}, 2023.168},                  // 5262.442 - 600 x 5.39879 mA
    {19, 66, {0x02, 0xBC}, 1502.359},                  // 5284.683 - 700 x 5.40332 mA
    {20, 68, {0xFF, 0x38}, -2},                        // -200 / 100 C
    {21, 70, {0x0A, 0xF0}, 28},                        // 2800 / 100 C
    {22, 72, {0x20, 0x00}, 0.5},                       // 8192 / 16384
    {23, 74, {0xC0, 0x00}, -1},                        // -16384 / 16384
    {24, 76, {0x10, 0x00}, 0.25},                      // 4096 / 16384
    {25, 78, {0xFF, 0xF6}, -5},                        // -10 / 2 nT
    {26, 80, {0x00, 0x15}, 10.5},                      // 21 / 2 nT
    {27, 82, {0x80, 0x00}, -16384},                    // -32768 / 2 nT
    {28, 84, {0x00, 0x78}, 1.5},                       // 120 x 0.0125 deg/s
    {29, 86, {0xFF, 0x9C}, -1.25},                     // -100 x 0.0125 deg/s
    {30, 88, {0x01, 0x90}, 5},                         // 400 x 0.0125 deg/s
    {31, 90, {0x00, 0x64}, 39},                        // 25 + 100 x 0.14 C
};

TEST(Calibration, EveryFrameChannelFromItsPlace) {
  Bytes frame = TelemetryFrame().bytes();
  for (const auto& row : kLayout)
    std::copy(row.raw.begin(), row.raw.end(), frame.begin() + static_cast<long>(row.position - 1));
  const auto v = Decode(frame).values;
  for (const auto& row : kLayout)
    EXPECT_NEAR(v[static_cast<std::size_t>(row.channel)], row.value,
                1e-9 * std::max(1.0, std::abs(row.value)))
        << "channel " << row.channel << " at position " << row.position;
  // The field strength of the three axes above: sqrt(25 + 110.25 + 268435456).
  EXPECT_NEAR(v[channel::kFieldStrength], 16384.00412750192, 1e-9);
  // Every channel the frame carries is in the table, each once.
  std::vector<ChannelIndex> channels;
  for (const auto& row : kLayout) channels.push_back(row.channel);
  std::vector<ChannelIndex> frameChannels;
  for (ChannelIndex c = 0; c < kChannelCount; ++c)
    if (ChannelTable[static_cast<std::size_t>(c)].source == ChannelSource::Frame)
      frameChannels.push_back(c);
  EXPECT_EQ(channels, frameChannels);
}

struct ImuCase {
  std::int16_t raw;
  bool stored;
};

class ImuWindow : public ::testing::TestWithParam<ImuCase> {};

TEST_P(ImuWindow, StoredOnlyInsideTheWindow) {
  // Outside its window a reading is no value, whatever the position held.
  TelemetryRecord record;
  record.values[channel::kImuTemperature] = -7;
  double heading = 0;
  const Bytes frame = TelemetryFrame({.imuTemperature = GetParam().raw}).bytes();
  DecodeTelemetryFrame(frame, FileState{}, heading, record);
  const double t = 25 + GetParam().raw * 0.14;
  if (GetParam().stored) EXPECT_EQ(record.values[channel::kImuTemperature], t);
  else EXPECT_TRUE(std::isnan(record.values[channel::kImuTemperature]));
  EXPECT_EQ(HasValue(record, channel::kImuTemperature), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Edges, ImuWindow,
                         ::testing::Values(ImuCase{535, true}, ImuCase{536, false},
                                           ImuCase{-892, true}, ImuCase{-893, false},
                                           ImuCase{0, true}, ImuCase{32767, false}));

struct HeadingCase {
  std::string name;
  std::int16_t x, y;  // raw words: nT x 2
  double heading;
};

class Heading : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(Heading, FromMagnetometerXandY) {
  const auto& c = GetParam();
  const auto v = Decode(TelemetryFrame({.mag = {c.x, c.y, 0}}).bytes(), 123).values;
  EXPECT_NEAR(v[channel::kHeading], c.heading, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Heading,
    ::testing::Values(
        HeadingCase{"ThreeFour", 6, 8, 90 - std::atan(0.75) * 180 / 3.14159265242},
        HeadingCase{"OneOne", 2, 2, 44.99999998324},
        HeadingCase{"NegativeY", 0, -10, 270}, HeadingCase{"NegativeX", -10, 0, 180},
        HeadingCase{"PositiveX", 10, 0, 0}, HeadingCase{"PositiveY", 0, 10, 90},
        HeadingCase{"ThirdQuadrant", -2, -2, 270 - 45 * 3.141592653589793 / 3.14159265242}),
    [](const auto& info) { return info.param.name; });

TEST(Heading, ThreeFourGivesFieldFiveAndKnownHeading) {
  const auto v = Decode(TelemetryFrame({.mag = {6, 8, 0}}).bytes()).values;
  EXPECT_EQ(v[channel::kMagX], 3);
  EXPECT_EQ(v[channel::kMagY], 4);
  EXPECT_EQ(v[channel::kFieldStrength], 5);
  EXPECT_NEAR(v[channel::kHeading], 53.1301023404, 1e-9);
}

TEST(Heading, UndefinedHeadingKeepsTheLatestAcrossFilesAndRuns) {
  LogBuilder withHeading, withoutHeading;
  withHeading.frame(TelemetryFrame({.mag = {0, 10, 0}}));
  withoutHeading.frame(TelemetryFrame({.mag = {0, 0, -14}}));
  DecodeFixture f;
  f.decode(withoutHeading);
  EXPECT_EQ(f.record(1).values[channel::kHeading], 0);  // none since start
  f.decode({&withHeading, &withoutHeading});
  EXPECT_EQ(f.record(2).values[channel::kHeading], 90);
  EXPECT_EQ(f.record(2).values[channel::kFieldStrength], 7);
  f.decode(withoutHeading);  // a new run keeps it too
  EXPECT_EQ(f.record(1).values[channel::kHeading], 90);
}

TEST(StationChannels, ChannelsFollowTheLatestTimestampOfTheFile) {
  LogBuilder first, second;
  first.frame(TelemetryFrame());
  first.timestamp("2014-11-17 10:00:00 UTC;183.25;12.5;100");
  first.frame(TelemetryFrame());
  second.frame(TelemetryFrame());  // a new file starts at 0
  DecodeFixture f;
  f.decode({&first, &second});
  ASSERT_EQ(f.session.recordCount(), 3);
  const auto at = [&](int n) {
    const auto& v = f.record(n).values;
    return std::array{v[channel::kAzimuth], v[channel::kElevation], v[channel::kIllumination]};
  };
  EXPECT_EQ(at(1), (std::array{0.0, 0.0, 0.0}));
  EXPECT_EQ(at(2), (std::array{183.25, 12.5, 100.0}));
  EXPECT_EQ(at(3), (std::array{0.0, 0.0, 0.0}));
}

}  // namespace
}  // namespace tirvane
