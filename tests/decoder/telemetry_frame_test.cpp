// Telemetry values: byte readers, calibrations, the IMU window, field
// strength and heading, and the station's view.
#include "telemetry_frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "decode_helpers.h"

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

TEST(Calibration, LayoutPositionsAndFormulas) {
  const auto v = Decode(FrameWith({{21, {0xFF, 0xFF, 0xFF, 0xFF}},
                                   {25, {0x01, 0x02, 0x03}},
                                   {28, {0x04}},
                                   {29, {0x00, 0x02, 0xFC, 0x94}},
                                   {44, {0x00, 0xB2}},
                                   {46, {0x1F, 0x40}},
                                   {58, {0xFF, 0xFF}},
                                   {60, {0xFF, 0xFF}},
                                   {68, {0xFF, 0x38}},
                                   {72, {0x20, 0x00}},
                                   {84, {0x00, 0x78}}}))
                     .Values;
  EXPECT_EQ(v[0], 4294967295.0);
  EXPECT_EQ(v[1], 66051);
  EXPECT_EQ(v[2], 4);
  EXPECT_EQ(v[3], 195732);
  EXPECT_EQ(v[8], 10.11521 - 178 * 0.01185);
  EXPECT_EQ(v[9], 8);
  EXPECT_EQ(v[15], 694.3171 - 65535 * 0.54414);  // unsigned: -34965.8978
  EXPECT_NEAR(v[15], -34965.8978, 1e-9);
  EXPECT_EQ(v[16], 695.4475 - (-1) * 0.54869);  // signed on board: 695.99619
  EXPECT_NEAR(v[16], 695.99619, 1e-9);
  EXPECT_EQ(v[20], -2);
  EXPECT_EQ(v[22], 0.5);
  EXPECT_EQ(v[28], 1.5);
}

struct ImuCase {
  std::int16_t raw;
  bool stored;
};

class ImuWindow : public ::testing::TestWithParam<ImuCase> {};

TEST_P(ImuWindow, StoredOnlyInsideTheWindow) {
  TelemetryRecord record;
  record.Values[channel::kImuTemperature] = -7;  // what the position held before
  double heading = 0;
  const Bytes frame = TelemetryFrame({.imuTemperature = GetParam().raw}).bytes();
  DecodeTelemetryFrame(frame, FileState{}, heading, record);
  const double t = 25 + GetParam().raw * 0.14;
  EXPECT_EQ(record.Values[channel::kImuTemperature], GetParam().stored ? t : -7);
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
  const auto v = Decode(TelemetryFrame({.mag = {c.x, c.y, 0}}).bytes(), 123).Values;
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
  const auto v = Decode(TelemetryFrame({.mag = {6, 8, 0}}).bytes()).Values;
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
  EXPECT_EQ(f.record(1).Values[channel::kHeading], 0);  // none since start
  f.decode({&withHeading, &withoutHeading});
  EXPECT_EQ(f.record(2).Values[channel::kHeading], 90);
  EXPECT_EQ(f.record(2).Values[channel::kFieldStrength], 7);
  f.decode(withoutHeading);  // a new run keeps it too
  EXPECT_EQ(f.record(1).Values[channel::kHeading], 90);
}

TEST(StationChannels, ChannelsFollowTheLatestTimestampOfTheFile) {
  LogBuilder first, second;
  first.frame(TelemetryFrame());
  first.timestamp("2014-11-17 10:00:00 UTC;183.25;12.5;100");
  first.frame(TelemetryFrame());
  second.frame(TelemetryFrame());  // a new file starts at 0
  DecodeFixture f;
  f.decode({&first, &second});
  ASSERT_EQ(f.session.RecordCount(), 3);
  const auto at = [&](int n) {
    const auto& v = f.record(n).Values;
    return std::array{v[channel::kAzimuth], v[channel::kElevation], v[channel::kIllumination]};
  };
  EXPECT_EQ(at(1), (std::array{0.0, 0.0, 0.0}));
  EXPECT_EQ(at(2), (std::array{183.25, 12.5, 100.0}));
  EXPECT_EQ(at(3), (std::array{0.0, 0.0, 0.0}));
}

}  // namespace
}  // namespace tirvane
