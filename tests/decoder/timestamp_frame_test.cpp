// Ground-station text frames: which part of the text becomes the timestamp
// and which fields set the station values.
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

#include "decode_helpers.h"
#include "decoder/timestamp_frame.h"

namespace tirvane {
namespace {

// One row holds a station text and the state expected after parsing it. Leaving out timeMs is
// itself a check: the row then expects no time as a number, although the state held one before the
// parse.
struct TimestampCase {
  std::string name;
  std::string text;
  std::string timestamp;
  std::array<double, 3> station;  // azimuth, elevation, illumination; {1, 2, 3} before
  bool carriesTime;
  std::optional<std::int64_t> timeMs = std::nullopt;  // a full date and time, as a number
};

// Distinct and nonzero, so that a field left alone can be told from one read as 0:
// "LettersGiveZero" turns {1, 2, 3} into {0, 0, 0}, while "TwoFieldsLeaveIllumination" still ends
// with the 3.
constexpr std::array<double, 3> kBefore{1, 2, 3};

class TimestampText : public ::testing::TestWithParam<TimestampCase> {};

TEST_P(TimestampText, Parse) {
  const auto& c = GetParam();
  // The state starts with a time text and a number because a text without a time must clear both.
  // From an empty state, the rows that expect "" and no number would pass even if the parser left
  // the old time standing.
  FileState state{"earlier UTC", kBefore[0], kBefore[1], kBefore[2], 0, 1};  // 1: a time before
  // The result tells only whether a time was found. Without one the station fields do not count
  // either: "2014-11-17 10:23:45;5;6;7" returns false and leaves {1, 2, 3}.
  EXPECT_EQ(ParseTimestampFrame(logkit::TimestampFrame(c.text), state), c.carriesTime);
  EXPECT_EQ(state.currentTimestamp, c.timestamp);
  EXPECT_EQ(state.currentTimeMs, c.timeMs);
  EXPECT_EQ(state.stationAzimuth, c.station[0]);
  EXPECT_EQ(state.stationElevation, c.station[1]);
  EXPECT_EQ(state.stationIllumination, c.station[2]);
}

// "UTC" is looked for in the first field only, and its 1-based position decides what is kept. In
// "2018-12-03 23:20:06.262 UTC trailing" it stands at 25, so the 24 characters before it and "UTC"
// itself remain. One character less in front puts it at 24, and the whole field stays, trailing
// words included. With "Mon " in front it stands at 29, and the same window drops the weekday.
// Fields after the third, such as the station's longitude and latitude, change nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampText,
    ::testing::Values(
        // Times as numbers from `date -u -d ... +%s%3N`.
        TimestampCase{"WithoutAsy", "2014-11-17 10:23:45 UTC", "2014-11-17 10:23:45 UTC",
                      kBefore, true, 1416219825000},
        TimestampCase{"PrefixUpToAsyDropped", "RX asy: 2014-11-17 10:23:45 UTC",
                      "2014-11-17 10:23:45 UTC", kBefore, true, 1416219825000},
        TimestampCase{"OnlyFirstAsyDropped", "a asy: b asy: 10:23:45 UTC",
                      "b asy: 10:23:45 UTC", kBefore, true},
        TimestampCase{"RealStationWithMilliseconds",
                      "2018-12-03 23:20:06.262 UTC;277.4;-11.8;0.0;40.95\xB0W;42.27\xB0N",
                      "2018-12-03 23:20:06.262 UTC", {277.4, -11.8, 0}, true, 1543879206262},
        TimestampCase{"UtcAtPosition25CutsWindow", "2018-12-03 23:20:06.262 UTC trailing",
                      "2018-12-03 23:20:06.262 UTC", kBefore, true, 1543879206262},
        TimestampCase{"LongTimeTextKeepsLast24BeforeUtc",
                      "Mon 2018-12-03 23:20:06.262 UTC;1;2;3", "2018-12-03 23:20:06.262 UTC",
                      {1, 2, 3}, true, 1543879206262},
        // A time of day without a full date is shown, but is no number.
        TimestampCase{"UtcAtPosition24KeepsWhole", "018-12-03 23:20:06.262 UTC trailing",
                      "018-12-03 23:20:06.262 UTC trailing", kBefore, true},
        TimestampCase{"NoUtcEmptiesTimestamp", "2014-11-17 10:23:45;5;6;7", "", kBefore, false},
        TimestampCase{"UtcOnlyInALaterFieldIsNoTime", "10:23:45;UTC", "", kBefore, false},
        TimestampCase{"TwoFieldsLeaveIllumination", "2014-11-17 10:23:45 UTC;120.5;33",
                      "2014-11-17 10:23:45 UTC", {120.5, 33, 3}, true, 1416219825000},
        TimestampCase{"BlanksInsideNumbers", "10:23:45 UTC; 1 2.5;\t-4 .25;1e2",
                      "10:23:45 UTC", {12.5, -4.25, 100}, true},
        TimestampCase{"LettersGiveZero", "10:23:45 UTC;north;;", "10:23:45 UTC", {0, 0, 0},
                      true},
        TimestampCase{"NumberReadUpToFirstOtherCharacter", "10:23:45 UTC;40.95\xB0W;7,5;3x",
                      "10:23:45 UTC", {40.95, 7, 3}, true},
        TimestampCase{"EmptyText", "", "", kBefore, false}),
    [](const auto& info) { return info.param.name; });

// The payload is given as raw bytes because its length and content decide how it is read: eight
// bytes without "UTC" are a count, anything else is a text.
struct BinaryTimeCase {
  std::string name;
  logkit::Bytes payload;  // after the type byte
  std::string timestamp;  // "" : no time
  bool carriesTime;
  std::optional<std::int64_t> timeMs = std::nullopt;  // the count itself
};

class BinaryTime : public ::testing::TestWithParam<BinaryTimeCase> {};

TEST_P(BinaryTime, Parse) {
  const auto& c = GetParam();
  FileState state{"earlier UTC", kBefore[0], kBefore[1], kBefore[2], 0, 1};  // 1: a time before
  // The type byte is put in front by hand, so that a row can hold a payload of any length, also
  // the seven and nine bytes that are no binary time.
  logkit::Bytes frame{kTimestampFrameType};
  frame.insert(frame.end(), c.payload.begin(), c.payload.end());
  EXPECT_EQ(ParseTimestampFrame(frame, state), c.carriesTime);
  EXPECT_EQ(state.currentTimestamp, c.timestamp);
  // A text of eight bytes such as "1:02 UTC" carries a time to show but no full date, so the
  // number from before must be gone here although the parse returned true.
  EXPECT_EQ(state.currentTimeMs, c.timeMs);
  // The station's view is not part of a binary time.
  EXPECT_EQ((std::array{state.stationAzimuth, state.stationElevation, state.stationIllumination}),
            kBefore);
}

// Milliseconds since 1970 as 8 big-endian bytes.
logkit::Bytes Ms(std::uint64_t ms) {
  // Filled from the last byte to the first, taking the lowest eight bits each time: 258 is 0x0102,
  // so byte 7 becomes 2, byte 6 becomes 1 and the rest 0.
  logkit::Bytes bytes(8);
  // The index is signed because the loop ends by going below 0, which an unsigned one never does.
  for (int i = 7; i >= 0; --i, ms >>= 8) bytes[static_cast<std::size_t>(i)] = ms & 0xFF;
  return bytes;
}

// The edges of the calendar and of the number. 2000 is a leap year although it divides by 100, and
// the leap second at the end of 2016 has no place in the count. One millisecond after 9999 the
// year would need a fifth digit, so there is no time. All ones would turn into -1 as a signed
// count, a moment just before 1970, and must be refused as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryTime,
    ::testing::Values(
        BinaryTimeCase{"Epoch", Ms(0), "1970-01-01 00:00:00.000 UTC", true, 0},
        BinaryTimeCase{"Today", Ms(1'797'121'114'058), "2026-12-13 00:18:34.058 UTC", true,
                       1'797'121'114'058},
        BinaryTimeCase{"LeapDay", Ms(951'782'400'001), "2000-02-29 00:00:00.001 UTC", true,
                       951'782'400'001},
        BinaryTimeCase{"EndOf2016", Ms(1'483'228'799'999), "2016-12-31 23:59:59.999 UTC", true,
                       1'483'228'799'999},
        BinaryTimeCase{"LastMillisecondOf9999", Ms(253'402'300'799'999),
                       "9999-12-31 23:59:59.999 UTC", true, 253'402'300'799'999},
        BinaryTimeCase{"Year10000IsNoTime", Ms(253'402'300'800'000), "", false},
        BinaryTimeCase{"AllOnesIsNoTime", Ms(~std::uint64_t{0}), "", false},
        // Eight bytes that hold "UTC" are a text; seven or nine are texts too.
        BinaryTimeCase{"EightBytesWithUtcAreText", logkit::ToBytes("1:02 UTC"), "1:02 UTC", true},
        BinaryTimeCase{"SevenBytesAreText", logkit::Bytes(7, 0), "", false},
        BinaryTimeCase{"NineBytesAreText", logkit::Bytes(9, 0), "", false}),
    [](const auto& info) { return info.param.name; });

// Reading stops at the first character that cannot continue a decimal number: "0x10" ends after
// its 0, and "2E" drops the exponent that has no digits. Too small and too large differ: 2E-400
// becomes 0, but 2E400 gives no number at all, which a caller must tell apart from 0.
TEST(ReadFieldNumber, DecimalFormsOnly) {
  EXPECT_EQ(ReadFieldNumber("0x10"), 0.0);
  EXPECT_EQ(ReadFieldNumber("&H10"), 0.0);
  EXPECT_EQ(ReadFieldNumber("+7"), 7.0);
  EXPECT_EQ(ReadFieldNumber(".5"), 0.5);
  EXPECT_EQ(ReadFieldNumber("5."), 5.0);
  EXPECT_EQ(ReadFieldNumber("-"), 0.0);
  EXPECT_EQ(ReadFieldNumber("2E"), 2.0);
  EXPECT_EQ(ReadFieldNumber("2E-400"), 0.0);
  EXPECT_EQ(ReadFieldNumber("2E400"), std::nullopt);
}

// The label and the record part ways here: "lost" clears the file's current time, so the record
// after it has none, but the label is not told and goes on showing the earlier time.
TEST(TimestampFrames, LabelKeepsTheLastTimeWhenATextHasNone) {
  logkit::LogBuilder log;
  log.timestamp("2014-11-17 10:23:45 UTC").timestamp("lost").frame(testing::TelemetryFrame());
  testing::DecodeFixture f;
  f.decode(log);
  EXPECT_EQ(f.panes.shownTimestamps, (std::vector<std::string>{"2014-11-17 10:23:45 UTC"}));
  EXPECT_EQ(f.record(1).timestamp, "");
}

// Both files belong to one run. The first holds no telemetry, so record 1 comes from the second
// file and would show whatever leaked over from the first.
TEST(TimestampFrames, NewFileStartsWithoutTimeOrStation) {
  logkit::LogBuilder first, second;
  first.timestamp("2014-11-17 10:23:45 UTC;1;2;3");
  second.frame(testing::TelemetryFrame());
  testing::DecodeFixture f;
  f.decode({&first, &second});
  EXPECT_EQ(f.session.fileState().currentTimestamp, "");
  EXPECT_EQ(f.record(1).timestamp, "");
  EXPECT_EQ(f.record(1).values[channel::kAzimuth], 0);
  // The value alone does not settle it, since 0 is also a real azimuth; HasValue tells a given 0
  // from one that was never given.
  EXPECT_FALSE(HasValue(f.record(1), channel::kAzimuth));  // given by the first file only
}

// Time frames are read only when a record or a beacon needs them, and then
// newest first. Whatever the sequence, that must give exactly what reading
// every time frame in order gives: long runs of time frames (past the
// kept list's capacity), frames that set only some station values or none,
// texts without a time, binary times, numbers too large for a double.
TEST(TimestampFrames, ReadingOnDemandMatchesReadingEveryFrame) {
  // The times differ from frame to frame, so that a record stamped from the wrong one is noticed.
  // Their fields overlap on purpose: after "10:26:00 UTC;1;2" the illumination must still come
  // from an older frame, and "lost;11;12;13" must clear the time without touching the station
  // values.
  const std::vector<logkit::Bytes> timeFrames = {
      logkit::TimestampFrame("RX asy: 2014-11-17 10:23:45.263 UTC;140.0;-1.5;100.0;13.41E"),
      logkit::TimestampFrame("2014-11-17 10:24:01 UTC;7.5"),
      logkit::TimestampFrame("2014-11-17 10:25:00 UTC;;8.25"),
      logkit::TimestampFrame("2014-11-17 10:26:00 UTC;1;2"),
      logkit::TimestampFrame("2014-11-17 10:27:00 UTC;2E400;9;10"),
      logkit::TimestampFrame("2014-11-17 10:28:00 UTC"),
      logkit::TimestampFrame("lost;11;12;13"),
      logkit::TimestampFrame("no time at all"),
      logkit::TimestampFrame("2014-11-17\t10:29:00 UTC; 3 . 5 ;x;-0"),
      logkit::BinaryTimeFrame(testing::kTodayMs),
      logkit::BinaryTimeFrame(~std::uint64_t{0}),  // no time
  };
  // Three kinds of frame to follow a run of time frames: a beacon needs the time, telemetry needs
  // the time and the station values, and the third needs neither, so the time frames before it go
  // on waiting and add to the next run.
  const logkit::Bytes beacon = logkit::Ax25Frame{.info = logkit::BeaconInfo("M hello")}.bytes();
  const logkit::Bytes telemetry = testing::TelemetryFrame().bytes();
  const logkit::Bytes other = logkit::Ax25Frame{.info = logkit::ExperimentInfo({})}.bytes();

  // A fixed seed makes a failing round come back on the next run with the same standard library.
  std::mt19937 random(20261213);
  for (int round = 0; round < 200; ++round) {
    logkit::LogBuilder log;
    FileState state;  // what reading every time frame in order gives
    std::vector<std::string> timestamps, beaconLines, shown;
    std::vector<std::optional<std::int64_t>> times;
    std::vector<std::array<double, 3>> station;
    std::vector<std::uint8_t> given;  // which of the three the log gave
    std::string line;
    for (int item = 0; item < 60; ++item) {
      constexpr int kKept = static_cast<int>(PendingTimeFrames::kCapacity);
      // Of the 41 equally likely draws 37 give a short run of 0 to 3 time frames. The other 4,
      // about six of a round's 60 items, give a run from just under the kept list's capacity to 20
      // above it, so that the list is filled, exactly full and overrun.
      const int run = std::uniform_int_distribution<>(0, 40)(random) < 37
                          ? std::uniform_int_distribution<>(0, 3)(random)
                          : std::uniform_int_distribution<>(kKept - 3, kKept + 20)(random);
      for (int t = 0; t < run; ++t) {
        const auto& frame = timeFrames[std::uniform_int_distribution<std::size_t>(
            0, timeFrames.size() - 1)(random)];
        log.frame(frame);
        // The model parses right away, while the decoder may put it off. Only frames with a time
        // count as shown, as the label ignores the others.
        if (ParseTimestampFrame(frame, state)) shown.push_back(state.currentTimestamp);
      }
      switch (std::uniform_int_distribution<>(0, 2)(random)) {
        case 0:
          log.frame(telemetry);
          // Copied now, because time frames later in the log change the state but must not change
          // this record.
          timestamps.push_back(state.currentTimestamp);
          times.push_back(state.currentTimeMs);
          station.push_back(
              {state.stationAzimuth, state.stationElevation, state.stationIllumination});
          given.push_back(state.stationGiven);
          break;
        case 1:
          log.frame(beacon);
          // The expected line is made with the decoder's own formatter, so a difference below
          // points to the time or the order, not to the layout.
          FormatBeaconLine(state.currentTimestamp, beacon, line);
          beaconLines.push_back(line);
          break;
        default:
          log.frame(other);
      }
    }

    testing::DecodeFixture f;
    f.decode(log);
    DecoderSession quiet;  // without panes, where nothing asks for the shown time
    quiet.decodeLogBytes(log.bytes());
    // The counts are settled first: the loop below indexes the expected lists by record number and
    // would run past their end if there were more records.
    ASSERT_EQ(f.session.recordCount(), static_cast<int>(timestamps.size()));
    ASSERT_EQ(quiet.recordCount(), static_cast<int>(timestamps.size()));
    for (int n = 1; n <= f.session.recordCount(); ++n) {
      const auto i = static_cast<std::size_t>(n - 1);
      // Both sessions are held to the same rows, so reading a time early for the label must not
      // change what a record gets.
      for (const DecoderSession* session : {&f.session, &quiet}) {
        const auto& v = session->store().record(n).values;
        ASSERT_EQ(session->store().record(n).timestamp, timestamps[i]) << "round " << round;
        ASSERT_EQ(session->store().record(n).timeMs, times[i]) << "round " << round;
        ASSERT_EQ(v[channel::kAzimuth], station[i][0]) << "round " << round << ", record " << n;
        ASSERT_EQ(v[channel::kElevation], station[i][1]) << "round " << round << ", record " << n;
        ASSERT_EQ(v[channel::kIllumination], station[i][2]) << "round " << round << ", record " << n;
        ASSERT_EQ(session->store().record(n).stationGiven, given[i]) << "round " << round << ", record " << n;
      }
    }
    ASSERT_EQ(f.panes.of(Pane::Beacons), beaconLines) << "round " << round;
    // The label ends on the last time read, and shows no time never read.
    ASSERT_EQ(f.panes.shownTimestamps.empty(), shown.empty());
    if (!shown.empty()) {
      // Only the last label is fixed. Reading starts at the newest frame, so older times may never
      // reach the label, and the ones that do need only be among those the log held.
      ASSERT_EQ(f.panes.shownTimestamps.back(), shown.back());
    }
    for (const auto& text : f.panes.shownTimestamps)
      ASSERT_NE(std::find(shown.begin(), shown.end(), text), shown.end());
    // A log may end with time frames that no record or beacon asked for. The file's state must
    // include them too, just as if they had been read in order.
    ASSERT_EQ(f.session.fileState().currentTimestamp, state.currentTimestamp);
    ASSERT_EQ(f.session.fileState().stationAzimuth, state.stationAzimuth);
    ASSERT_EQ(f.session.fileState().stationElevation, state.stationElevation);
    ASSERT_EQ(f.session.fileState().stationIllumination, state.stationIllumination);
  }
}

}  // namespace
}  // namespace tirvane
