// Frames handed to the archive one at a time, each with its reception: a
// station's frames decoded as its log would decode them, the heading
// carried from one to the next (a frame with no field reading keeps the
// station's last heading, not another station's and not 0).
#include "archive/frame_intake.h"

#include <gtest/gtest.h>

#include "decode_helpers.h"

namespace tirvane {
namespace {

using testing::DecodeFixture;

std::vector<std::uint8_t> Ax25(const logkit::TelemetryWords& words) {
  const logkit::Bytes kiss = testing::TelemetryFrame(words).bytes();
  return {kiss.begin() + 1, kiss.end()};  // without the KISS type byte
}

TEST(FrameIntake, EachStationCarriesItsOwnHeadingAsItsLogWould) {
  const auto east = Ax25({.uptime = 1, .mag = {0, 200, 0}});  // heading 90
  const auto none = Ax25({.uptime = 2});                      // no heading of its own
  FrameIntake intake;
  const auto first = intake.decode("DK0ABC", east, 1'416'219'825'000, std::nullopt, std::nullopt);
  const auto second = intake.decode("DK0ABC", none, 1'416'219'826'000, std::nullopt, std::nullopt);
  const auto other = intake.decode("OK1XYZ", none, 1'416'219'826'000, std::nullopt, std::nullopt);
  ASSERT_TRUE(first && second && other);
  EXPECT_EQ(first->kind, FrameKind::Telemetry);
  EXPECT_DOUBLE_EQ(first->record.values[channel::kHeading], 90);
  EXPECT_DOUBLE_EQ(second->record.values[channel::kHeading], 90);
  EXPECT_DOUBLE_EQ(other->record.values[channel::kHeading], 0);
  EXPECT_EQ(intake.stations(), 2u);
  // The pointing a station gave is the record's and the reception's.
  const auto pointed = intake.decode("PA0Q", east, 1'416'219'825'000, 12.5, std::nullopt);
  ASSERT_TRUE(pointed);
  EXPECT_EQ(pointed->reception.azimuth, 12.5);
  EXPECT_EQ(pointed->record.stationGiven, 1);
  EXPECT_DOUBLE_EQ(pointed->record.values[channel::kAzimuth], 12.5);

  // The same two frames in a log of DK0ABC give the same values.
  const logkit::TelemetryWords eastWords{.uptime = 1, .mag = {0, 200, 0}};
  const logkit::TelemetryWords noneWords{.uptime = 2};
  logkit::LogBuilder log;
  log.frame(testing::TelemetryFrame(eastWords)).frame(testing::TelemetryFrame(noneWords));
  DecodeFixture decoded;
  decoded.decode(log);
  ASSERT_EQ(decoded.session.recordCount(), 2);
  EXPECT_TRUE(testing::SameValues(decoded.record(1), first->record));
  EXPECT_TRUE(testing::SameValues(decoded.record(2), second->record));

  // Held for a bounded number of stations: those held keep their heading,
  // the next ones start afresh each frame.
  for (std::size_t i = intake.stations(); i < FrameIntake::kHeldStations; ++i)
    ASSERT_TRUE(intake.decode("S" + std::to_string(i), none, 1'416'219'826'000, std::nullopt, std::nullopt));
  ASSERT_TRUE(intake.decode("LATE", east, 1'416'219'825'000, std::nullopt, std::nullopt));
  const auto late = intake.decode("LATE", none, 1'416'219'826'000, std::nullopt, std::nullopt);
  const auto held = intake.decode("DK0ABC", none, 1'416'219'827'000, std::nullopt, std::nullopt);
  EXPECT_EQ(intake.stations(), FrameIntake::kHeldStations);
  EXPECT_DOUBLE_EQ(late->record.values[channel::kHeading], 0);
  EXPECT_DOUBLE_EQ(held->record.values[channel::kHeading], 90);

  // Not the satellite's: another's frame, a station's time frame.
  EXPECT_FALSE(intake.decode("DK0ABC", {0x82, 0xA0, 0x03}, 0, std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace tirvane
