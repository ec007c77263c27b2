// Frame kinds, callsigns, pane lines and records taken per frame.
#include <gtest/gtest.h>

#include "decode_helpers.h"
#include "decoder/frame_dispatch.h"

namespace tirvane {
namespace {

using logkit::Ax25Frame;
using logkit::Bytes;
using logkit::LogBuilder;
using testing::DecodeFixture;
using testing::TelemetryFrame;

// --- callsigns -------------------------------------------------------------

struct CallsignCase {
  std::string name;
  Bytes address;  // the seven address bytes
  std::string expected;
};

// AX.25 carries each callsign character in the upper seven bits of its byte, so 'T' (0x54) is
// stored as 0xA8. Nothing is padded or cut here: the text must be exactly six characters, blanks
// included, or the SSID byte lands in the wrong place.
Bytes Shifted(std::string_view six, std::uint8_t ssidByte) {
  Bytes b;
  for (char c : six) b.push_back(static_cast<std::uint8_t>(c << 1));
  b.push_back(ssidByte);
  return b;
}

class Callsigns : public ::testing::TestWithParam<CallsignCase> {};

TEST_P(Callsigns, Decode) {
  // With these eight bytes in front, the address starts at index 8 and its SSID byte is at index
  // 14. The 9 passed to DecodeCallsign is therefore a position counted from one, not an index.
  Bytes frame(8, 0x00);  // type byte and destination
  frame.insert(frame.end(), GetParam().address.begin(), GetParam().address.end());
  EXPECT_EQ(DecodeCallsign(frame, 9), GetParam().expected);
}

// The SSID sits in bits 1 to 4 of the last byte: 0x62 gives 1, 0x7E gives 15, and 0xE0 gives 0,
// because the three upper bits do not count. An SSID of 0 adds no suffix. Blanks are trimmed at
// both ends, but a control character such as 0x01 stays in the callsign.
INSTANTIATE_TEST_SUITE_P(
    Cases, Callsigns,
    ::testing::Values(CallsignCase{"Plain", Shifted("TIRVN2", 0x60), "TIRVN2"},
                      CallsignCase{"TrailingBlanksTrimmed", Shifted("DK3WN ", 0x61), "DK3WN"},
                      CallsignCase{"LeadingBlanksTrimmed", Shifted("  AB1C", 0x60), "AB1C"},
                      CallsignCase{"Ssid1From0x62", Shifted("TIRVN2", 0x62), "TIRVN2-1"},
                      CallsignCase{"Ssid15", Shifted("TIRVN2", 0x7E), "TIRVN2-15"},
                      CallsignCase{"HighBitsOfSsidIgnored", Shifted("TIRVN2", 0xE0), "TIRVN2"},
                      CallsignCase{"LowestBitOfCharacterDropped",
                                   Bytes{0xA9, 0x93, 0xA5, 0xAD, 0x9D, 0x65, 0x60}, "TIRVN2"},
                      CallsignCase{"OtherCharactersKept", Shifted("\x01TIRV ", 0x60),
                                   "\x01TIRV"}),
    [](const auto& info) { return info.param.name; });

// Fifteen bytes just reach the SSID byte at index 14. With fourteen, all six characters are
// present, yet the result is empty rather than a callsign without its SSID.
TEST(Callsign, EmptyWhenTheFrameEndsBeforeTheSsidByte) {
  const Bytes frame = Ax25Frame{}.bytes();
  EXPECT_EQ(DecodeCallsign(std::span(frame).first(15), 9), "TIRVN2");
  EXPECT_EQ(DecodeCallsign(std::span(frame).first(14), 9), "");
}

// --- frame kinds -------------------------------------------------------------

struct KindCase {
  // Becomes the test's name through the lambda at the instantiation, so it must be unique and hold
  // only letters and digits: GoogleTest does not accept blanks or dashes there.
  std::string name;
  Bytes frame;
  FrameKind expected;
  // True stands for a frame ended by the end of the stream instead of a closing FEND. Most kinds
  // of case leave it out and so describe a properly closed frame.
  bool endOfFileMet = false;
};

// The defaults give a frame that counts as the satellite's own, so a case names only what it
// varies. With another source the same payload is classed as Other.
Bytes WithInfo(Bytes info, std::string source = "TIRVN2", int ssid = 0, std::uint8_t type = 0) {
  return Ax25Frame{.kissType = type, .source = std::move(source), .sourceSsid = ssid,
                   .info = std::move(info)}
      .bytes();
}

Bytes Telemetry() { return logkit::TelemetryInfo({}); }
// One byte under the full length tests the exact edge of the length check, which a much shorter
// payload would not.
Bytes TelemetryShortByOne() {
  Bytes info = Telemetry();
  info.pop_back();
  return info;
}

class FrameKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(FrameKinds, Classify) {
  EXPECT_EQ(ClassifyFrame(GetParam().frame, GetParam().endOfFileMet), GetParam().expected);
}

// The KISS type is looked at first: type 9 is a timestamp even with the satellite's callsign and a
// telemetry payload, while 0x10 is handled like 0. After that the source must match in upper case,
// with any SSID. The third payload byte then tells the marked kinds apart: 0xF4, 0xF5, or an
// unknown one such as 0xF1. Telemetry alone must also be whole, both in length and by a closing
// FEND; a beacon cut off by the end of the file is still listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameKinds,
    ::testing::Values(
        KindCase{"Timestamp", logkit::TimestampFrame("2014-11-17 10:00:00 UTC"),
                 FrameKind::Timestamp},
        KindCase{"TypeNineNeverSatelliteKind", WithInfo(Telemetry(), "TIRVN2", 0, 9),
                 FrameKind::Timestamp},
        KindCase{"Beacon", WithInfo(logkit::BeaconInfo("M hello")), FrameKind::Beacon},
        KindCase{"Experiment", WithInfo({0xFF, 0xFF, 0xF4, 0x01}), FrameKind::Experiment},
        KindCase{"Image", WithInfo({0xFF, 0xFF, 0xF5, 0x01}), FrameKind::Image},
        KindCase{"Telemetry", WithInfo(Telemetry()), FrameKind::Telemetry},
        KindCase{"TelemetryWithSsid", WithInfo(Telemetry(), "TIRVN2", 3), FrameKind::Telemetry},
        KindCase{"OtherKissTypeLikeZero", WithInfo(Telemetry(), "TIRVN2", 0, 0x10),
                 FrameKind::Telemetry},
        KindCase{"LowerCaseCallsignIgnored", WithInfo(Telemetry(), "tirvn2"), FrameKind::Other},
        KindCase{"OtherStationIgnored", WithInfo(Telemetry(), "DK3WN"), FrameKind::Other},
        KindCase{"UnknownMarker", WithInfo({0xFF, 0xFF, 0xF1}), FrameKind::Other},
        KindCase{"CutOffTelemetryIsNotTelemetry", WithInfo(Telemetry()), FrameKind::Other, true},
        KindCase{"CutOffBeaconStillBeacon", WithInfo(logkit::BeaconInfo("M x")),
                 FrameKind::Beacon, true},
        KindCase{"ShortTelemetryIsNotTelemetry",
                 WithInfo(TelemetryShortByOne()), FrameKind::Other},
        KindCase{"TooShortForMarker", WithInfo({0xFF, 0xFF}), FrameKind::Other},
        KindCase{"SingleByteFrame", Bytes{0x00}, FrameKind::Other}),
    [](const auto& info) { return info.param.name; });

// --- pane texts --------------------------------------------------------------

TEST(HexByte, TwoUpperCaseDigits) {
  // The length is passed explicitly, so the check does not rely on a terminating zero after the
  // two digits.
  EXPECT_EQ(std::string(HexByte(0x0A).data(), 2), "0A");
  EXPECT_EQ(std::string(HexByte(0xF4).data(), 2), "F4");
  EXPECT_EQ(std::string(HexByte(0x00).data(), 2), "00");
}

TEST(TelemetryDumpHeader, RulerAndRule) {
  const auto& header = TelemetryDumpHeader();
  // Five blanks stand above the record number and its colon, then come 77 two-digit columns with
  // 76 blanks between them: 5 + 154 + 76 = 235. The rule of dashes is three characters longer.
  EXPECT_EQ(header[0].size(), 235u);
  EXPECT_EQ(header[0].substr(0, 11), "     01 02 ");
  EXPECT_EQ(header[0].substr(header[0].size() - 6), " 76 77");
  EXPECT_EQ(header[1], std::string(238, '-'));
}

TEST(PaneLines, ExperimentAndImageLinesAreHexWithTrailingBlank) {
  LogBuilder log;
  log.frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF4, 0x01}});
  // 0xC0 and 0xDB are the KISS FEND and FESC, so the expected image line also shows that payload
  // bytes equal to framing bytes survive the way through the log.
  log.frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF5, 0xC0, 0xDB}});
  DecodeFixture f;
  f.decode(log);
  EXPECT_EQ(f.panes.of(Pane::Experiments), (std::vector<std::string>{"FF FF F4 01 "}));
  EXPECT_EQ(f.panes.of(Pane::Images), (std::vector<std::string>{"FF FF F5 C0 DB "}));
}

TEST(PaneLines, BeaconGetsTheTimeOfTheLatestTimestamp) {
  LogBuilder log;
  log.timestamp("asy: 2014-11-17 10:23:57.267 UTC;180.0;10.0;100");
  // The literal is split after \xB0 because C is a hex digit too and would otherwise be read as
  // part of the escape. The source SSID of 1 does not keep the beacon from being listed.
  log.frame(Ax25Frame{.sourceSsid = 1, .info = logkit::BeaconInfo("M Tirvane-2 18\xB0" "C")});
  DecodeFixture f;
  f.decode(log);
  EXPECT_EQ(f.panes.of(Pane::Beacons),
            (std::vector<std::string>{"10:23:57.267 UTC: M Tirvane-2 18\xB0" "C"}));
}

TEST(PaneLines, BeaconWithoutUsableTimeIsListedWithoutPrefix) {
  LogBuilder log;
  // The three beacons cover the three ways to have no prefix: no timestamp yet, one with too few
  // characters before UTC, and one without UTC at all. Each beacon is still listed, with its text
  // unchanged.
  log.frame(Ax25Frame{.info = logkit::BeaconInfo("M first")});  // before any time
  log.timestamp("10:00:00 UTC");                                 // too short for a prefix
  log.frame(Ax25Frame{.info = logkit::BeaconInfo("M second")});
  log.timestamp("no time here");
  log.frame(Ax25Frame{.info = logkit::BeaconInfo("M third")});
  DecodeFixture f;
  f.decode(log);
  EXPECT_EQ(f.panes.of(Pane::Beacons),
            (std::vector<std::string>{"M first", "M second", "M third"}));
}

TEST(PaneLines, BeaconPrefixNeedsThirteenCharactersBeforeUtc) {
  // The prefix is cut by position, not parsed: the 13 characters before UTC, plus UTC itself. With
  // milliseconds that is exactly the time of day; without them it reaches back into the date,
  // hence "-17 ".
  EXPECT_EQ(BeaconTimePrefix("2014-11-17 10:00:00 UTC").value_or("none"), "-17 10:00:00 UTC");
  EXPECT_EQ(BeaconTimePrefix("0123456789012UTC").value_or("none"), "0123456789012UTC");
  // Twelve characters before UTC are one too few, so there is no value at all. The "none" fallback
  // keeps that apart from an empty prefix.
  EXPECT_EQ(BeaconTimePrefix("123456789012UTC").value_or("none"), "none");
  EXPECT_EQ(BeaconTimePrefix("").value_or("none"), "none");
}

// --- records -----------------------------------------------------------------

TEST(Records, DumpLinesAreNumberedAcrossFilesOfOneRun) {
  LogBuilder first, second;
  first.frame(TelemetryFrame()).frame(TelemetryFrame());
  second.frame(TelemetryFrame());
  DecodeFixture f;
  // Both logs are decoded as one run, so the second log's only record becomes number 3 instead of
  // starting again at 1.
  f.decode({&first, &second});
  ASSERT_EQ(f.session.recordCount(), 3);
  const auto& dump = f.panes.of(Pane::TelemetryDump);
  ASSERT_EQ(dump.size(), 3u);
  EXPECT_EQ(dump[0].substr(0, 15), "001: FF FF F0 0");
  EXPECT_EQ(dump[2].substr(0, 5), "003: ");
  // Five characters for "001: ", then 74 bytes at three characters each, the last one with its
  // trailing blank: 227.
  EXPECT_EQ(dump[0].size(), 5 + 74 * 3u);
}

TEST(Records, RecordOneThousandHasFourDigits) {
  std::string line;
  const Bytes frame = TelemetryFrame().bytes();
  FormatDumpLine(1000, frame, line);
  EXPECT_EQ(line.substr(0, 6), "1000: ");
  // The same string is used again on purpose: the line must replace the 1000 written before, not
  // be appended to it. Numbers are padded to three digits and simply grow beyond that.
  FormatDumpLine(7, frame, line);
  EXPECT_EQ(line.substr(0, 5), "007: ");
}

TEST(Records, TimestampIsCopiedAndEmptyBeforeAnyTime) {
  LogBuilder log;
  log.frame(TelemetryFrame());
  log.timestamp("2014-11-17 10:23:45 UTC");
  log.frame(TelemetryFrame());
  // An unusable time clears the one before it. If the old time stayed, the third record would
  // carry 10:23:45 although that is no longer the latest timestamp.
  log.timestamp("garbage");
  log.frame(TelemetryFrame());
  DecodeFixture f;
  f.decode(log);
  ASSERT_EQ(f.session.recordCount(), 3);
  EXPECT_EQ(f.record(1).timestamp, "");
  EXPECT_EQ(f.record(2).timestamp, "2014-11-17 10:23:45 UTC");
  EXPECT_EQ(f.record(3).timestamp, "");
}

TEST(Records, TelemetryCutOffByEndOfFileTakesNoRecord) {
  LogBuilder log;
  log.frame(TelemetryFrame());
  Bytes cut{0xC0};
  const Bytes frame = TelemetryFrame().bytes();
  // The frame has its full length, so only the missing FEND can keep it from being recorded. It
  // goes in unescaped, which works only while the frame holds no 0xC0 or 0xDB.
  cut.insert(cut.end(), frame.begin(), frame.end());  // no closing FEND
  log.raw(cut);
  DecodeFixture f;
  f.decode(log);
  EXPECT_EQ(f.session.recordCount(), 1);
  EXPECT_EQ(f.panes.of(Pane::TelemetryDump).size(), 1u);
}

TEST(Records, ShortTelemetryFrameTakesNoRecordAndNoDumpLine) {
  Bytes shortFrame = TelemetryFrame().bytes();
  // Unlike the cut-off case, this frame is properly closed and fails by its length alone. It must
  // not use up a record number either.
  shortFrame.resize(60);
  LogBuilder log;
  log.frame(TelemetryFrame({.uptime = 77})).frame(shortFrame);
  DecodeFixture f;
  f.decode(log);
  EXPECT_EQ(f.session.recordCount(), 1);
  EXPECT_EQ(f.panes.of(Pane::TelemetryDump).size(), 1u);
}

TEST(Records, FramesSharingFendsAreAllRecorded) {
  const Bytes frame = TelemetryFrame().bytes();
  // One FEND both closes a frame and opens the next, so three frames need only four FENDs here.
  Bytes log{0xC0};
  for (int i = 0; i < 3; ++i) {
    log.insert(log.end(), frame.begin(), frame.end());
    log.push_back(0xC0);
  }
  DecodeFixture f;
  f.session.beginRun();
  f.session.decodeLogBytes(log);
  EXPECT_EQ(f.session.recordCount(), 3);
}

TEST(Records, SecondRunOverwritesFromPositionOneAndStartsEachRecordEmpty) {
  LogBuilder first, second;
  for (int i = 0; i < 120; ++i)
    first.timestamp("2014-11-17 10:23:45 UTC;10;20;30")
        .frame(TelemetryFrame({.uptime = 1000u + static_cast<unsigned>(i),
                               .imuTemperature = 50}));
  // The second run is shorter and has no timestamps, so whatever is not reset shows up as a
  // first-run value. Only i == 4, which becomes record 5, gets the out-of-window reading of 600.
  for (int i = 0; i < 80; ++i)
    second.frame(TelemetryFrame({.uptime = static_cast<unsigned>(i),
                                 .imuTemperature = static_cast<std::int16_t>(i == 4 ? 600 : 10)}));
  DecodeFixture f;
  f.decode(first);
  f.decode(second);
  EXPECT_EQ(f.session.recordCount(), 80);
  EXPECT_EQ(f.record(80).values[0], 79);
  EXPECT_EQ(f.record(81).values[0], 1080);  // beyond the count: the first run's, never shown
  // Position 5's IMU reading lies outside its window: nothing of the first
  // run's record 5 may show through.
  EXPECT_TRUE(std::isnan(f.record(5).values[channel::kImuTemperature]));
  EXPECT_EQ(f.record(5).timestamp, "");
  // The first run's timestamps carried further fields after the time (10;20;30). None of them may
  // remain in a run that had no timestamp.
  EXPECT_EQ(f.record(5).values[channel::kAzimuth], 0);
  // A raw reading of 10 converts to 25 + 1.4 = 26.4. Its neighbour at position 5 is NaN, so a
  // reading outside the window is marked as missing instead of being converted or clamped.
  EXPECT_DOUBLE_EQ(f.record(4).values[channel::kImuTemperature], 25 + 10 * 0.14);
}

TEST(Records, FramesBeyondTheStoreAreCountedNotStored) {
  LogBuilder log;
  for (int i = 0; i < TelemetryStore::kCapacity + 5; ++i)
    log.frame(TelemetryFrame({.uptime = static_cast<unsigned>(i + 1)}));
  DecodeFixture f;
  f.decode(log);
  EXPECT_EQ(f.session.recordCount(), TelemetryStore::kCapacity);
  EXPECT_EQ(f.session.framesNotStored(), 5u);
  EXPECT_EQ(f.panes.of(Pane::TelemetryDump).size(), std::size_t{TelemetryStore::kCapacity});
  // The last position holds the uptime equal to the capacity: a full store keeps the earliest
  // records and refuses the newest five. Those five get no dump line either.
  EXPECT_EQ(f.record(TelemetryStore::kCapacity).values[0], TelemetryStore::kCapacity);
  // The same log overflows by five again. A count carried over from the first run would give 10.
  f.decode(log);  // a new run counts afresh
  EXPECT_EQ(f.session.framesNotStored(), 5u);
}

TEST(Records, ARollingStoreKeepsTheNewestRecords) {
  // A live session in the window: once full, the oldest record makes room,
  // position 1 stays the oldest kept, and a new run starts from an empty
  // store that refuses again.
  LogBuilder log;
  for (int i = 0; i < TelemetryStore::kCapacity + 5; ++i)
    log.frame(TelemetryFrame({.uptime = static_cast<unsigned>(i + 1)}));
  DecodeFixture f;
  // The argument makes the store rolling for this run only; the plain decode further down goes
  // back to refusing.
  f.session.beginRun(true);
  f.session.decodeLogBytes(log.bytes());
  EXPECT_EQ(f.session.recordCount(), TelemetryStore::kCapacity);
  EXPECT_EQ(f.session.framesNotStored(), 0u);
  EXPECT_EQ(f.session.store().recordsDropped(), 5u);
  // Uptimes 1 to 5 were dropped, so position p now holds uptime p + 5. The three checks read the
  // oldest record, one in the middle and the newest.
  EXPECT_EQ(f.record(1).values[0], 6);
  EXPECT_EQ(f.record(TelemetryStore::kCapacity - 5).values[0], TelemetryStore::kCapacity);
  EXPECT_EQ(f.record(TelemetryStore::kCapacity).values[0], TelemetryStore::kCapacity + 5);
  // The dump numbers the records in the order received.
  const auto& dump = f.panes.of(Pane::TelemetryDump);
  // The pane keeps a line for every frame, also for the five records that have left the store, so
  // a dump number is no longer a store position once records were dropped.
  ASSERT_EQ(dump.size(), std::size_t{TelemetryStore::kCapacity} + 5);
  EXPECT_TRUE(dump.back().starts_with("10005")) << dump.back();
  // A copy reads the same records.
  const TelemetryStore copy = f.session.store();
  // The copy is taken after the store has rolled, so it must also carry over where the oldest
  // record is, not just the records.
  EXPECT_EQ(copy.record(1).values[0], 6);
  f.decode(log);
  EXPECT_EQ(f.record(1).values[0], 1);
  EXPECT_EQ(f.session.framesNotStored(), 5u);
}

TEST(Records, PanesAreNotClearedBetweenRuns) {
  LogBuilder log;
  log.frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF4, 0x01}});
  DecodeFixture f;
  f.decode(log);
  f.decode(log);
  EXPECT_EQ(f.panes.of(Pane::Experiments).size(), 2u);
}

TEST(Records, AbandonedLogKeepsTheStepsDecoded) {
  // A cancel ends the log after the step in progress: the records of the
  // blocks decoded stay, nothing more is read.
  LogBuilder log;
  while (log.size() < (600u << 10)) log.frame(TelemetryFrame());
  // The log is over 600 KiB so that one step cannot finish it; with a log that fits into one step
  // there would be nothing left to abandon.
  DecodeFixture f;
  f.session.beginRun();
  f.session.beginLogBytes(log.bytes());
  // No outcome means that the log is not finished yet and decodeLogStep must be called again.
  EXPECT_EQ(f.session.decodeLogStep(), std::nullopt);
  const DecodeProgress progress = f.session.stepProgress();
  EXPECT_EQ(progress.bytesTotal, log.size());
  EXPECT_LT(progress.bytesRead, log.size());
  const int decoded = f.session.recordCount();
  EXPECT_GT(decoded, 0);
  // Abandoning gives no result by itself. The next decodeLogStep reports Cancelled and decodes
  // nothing more, so a caller still has to make that call.
  f.session.abandonLogFile();
  const auto outcome = f.session.decodeLogStep();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->status, FileOutcome::Status::Cancelled);
  EXPECT_EQ(f.session.recordCount(), decoded);
}

TEST(Records, UnreadableFileIsReportedWithItsReason) {
  DecoderSession session;
  session.beginRun();
  const auto missing = session.decodeLogFile("/nonexistent/pass.kss");
  EXPECT_EQ(missing.status, FileOutcome::Status::CannotOpen);
  // This is the system's own message for a missing file, so the expected text depends on the
  // platform and on untranslated messages.
  EXPECT_EQ(missing.reason, "No such file or directory");
}

}  // namespace
}  // namespace tirvane
