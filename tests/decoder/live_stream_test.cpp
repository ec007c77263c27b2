// Frames as a KISS TCP server sends them: decoded as they come, stamped with
// the server's time or the arrival time, and logged so that the log decodes
// later exactly as the frames did live.
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "decode_helpers.h"
#include "decoder/live_stream.h"
#include "temp_dir.h"

namespace tirvane {
namespace {

using logkit::Ax25Frame;
using logkit::LogBuilder;

using testing::kTodayMs;

// What a run leaves for the user: records with their times and values, and
// every pane line.
struct Seen {
  std::vector<std::string> times;
  std::vector<std::array<double, kChannelCount>> values;
  std::array<std::vector<std::string>, 4> lines;
  bool operator==(const Seen&) const = default;
};

Seen SeenIn(const testing::DecodeFixture& f) {
  Seen seen{{}, {}, f.panes.lines};
  for (int n = 1; n <= f.session.recordCount(); ++n) {
    seen.times.push_back(f.record(n).timestamp);
    seen.values.push_back(f.record(n).values);
  }
  return seen;
}

// Feeds the bytes in pieces of random size, as TCP hands them over.
void FeedInPieces(LiveDecoder& live, const logkit::Bytes& bytes, std::uint64_t arrivalMs) {
  std::mt19937 random(7);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + random() % 40);
    ASSERT_TRUE(live.feed(std::span(bytes).subspan(at, n), arrivalMs));
    at += n;
  }
}

// Decodes `sent` live into `live` (logging it to `path`), then the log as a
// file into `reopened`.
void RoundTrip(const std::string& path, const LogBuilder& sent, std::uint64_t arrivalMs,
               testing::DecodeFixture& live, testing::DecodeFixture& reopened) {
  LiveLog log;
  ASSERT_TRUE(log.open(path)) << log.error();
  live.session.beginRun();
  LiveDecoder decoder(live.session, &log);
  decoder.startConnection();
  FeedInPieces(decoder, sent.bytes(), arrivalMs);
  decoder.connectionEnded();
  reopened.session.beginRun();
  ASSERT_TRUE(reopened.session.decodeLogFile(path).ok());
}

class LiveStream : public ::testing::Test {
 protected:
  void RoundTrip(const LogBuilder& sent, std::uint64_t arrivalMs) {
    tirvane::RoundTrip(dir / "live.kss", sent, arrivalMs, live, reopened);
  }

  testing::TempDir dir;
  testing::DecodeFixture live, reopened;
};

TEST_F(LiveStream, ServerBinaryTimesStampTheFramesAndSurviveTheLog) {
  LogBuilder sent;  // as gr-satellites sends: a binary time before every frame
  sent.binaryTime(kTodayMs)
      .frame(testing::TelemetryFrame({.uptime = 7, .mag = {6, 8, 0}}))
      .binaryTime(kTodayMs + 1000)
      .frame(Ax25Frame{.info = logkit::BeaconInfo("M hello")})
      .binaryTime(kTodayMs + 2000)
      .frame(Ax25Frame{.source = "DL1ABC", .info = {1, 2, 3}})
      .binaryTime(kTodayMs + 3000)
      .frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF5, 0xC0, 0xDB}});
  RoundTrip(sent, 0);
  const Seen seen = SeenIn(live);
  EXPECT_EQ(seen.times, std::vector<std::string>{"2026-12-13 00:18:34.058 UTC"});
  EXPECT_EQ(seen.values[0][0], 7);
  EXPECT_EQ(seen.lines[0], std::vector<std::string>{"00:18:35.058 UTC: M hello"});
  EXPECT_EQ(seen.lines[2], std::vector<std::string>{"FF FF F5 C0 DB "});
  EXPECT_EQ(SeenIn(reopened), seen);
}

TEST_F(LiveStream, FramesWithoutServerTimeGetTheArrivalTime) {
  LogBuilder sent;  // as Dire Wolf sends: frames only
  sent.frame(testing::TelemetryFrame()).frame(Ax25Frame{.info = logkit::BeaconInfo("M hi")});
  RoundTrip(sent, kTodayMs);
  const Seen seen = SeenIn(live);
  EXPECT_EQ(seen.times, std::vector<std::string>{"2026-12-13 00:18:34.058 UTC"});
  EXPECT_EQ(seen.lines[0], std::vector<std::string>{"00:18:34.058 UTC: M hi"});
  EXPECT_EQ(SeenIn(reopened), seen);
}

TEST_F(LiveStream, StationTextsAreLoggedAsSentWithTheirValues) {
  LogBuilder sent;
  sent.timestamp("2018-12-03 23:20:06.262 UTC;277.4;-11.8;1.0")
      .frame(testing::TelemetryFrame())
      .timestamp("no time here")  // clears the time: the next frame gets the arrival time
      .frame(testing::TelemetryFrame());
  RoundTrip(sent, kTodayMs);
  const Seen seen = SeenIn(live);
  EXPECT_EQ(seen.times, (std::vector<std::string>{"2018-12-03 23:20:06.262 UTC",
                                                  "2026-12-13 00:18:34.058 UTC"}));
  EXPECT_EQ(seen.values[0][channel::kAzimuth], 277.4);
  EXPECT_EQ(SeenIn(reopened), seen);
}

TEST_F(LiveStream, TheLogKeepsTheStationValuesOfEveryTimeFrameBeforeAFrame) {
  // A station text and a binary time before one frame: the time is the
  // binary one, the station values the text's, live and reopened alike.
  struct Case {
    const char* name;
    LogBuilder sent;
    std::string time;
    std::array<double, 3> station;  // azimuth, elevation, illumination
  };
  Case cases[] = {
      {"text, then binary time", {}, "2026-12-13 00:18:34.058 UTC", {277.4, -11.8, 55}},
      {"binary time, then text", {}, "2018-12-03 23:20:06.262 UTC", {277.4, -11.8, 55}},
      {"a partial text after a whole one", {}, "2018-12-03 23:20:07.000 UTC", {12.5, -11.8, 55}},
      {"a whole text after another", {}, "2018-12-03 23:20:07.000 UTC", {1, 2, 3}},
  };
  cases[0].sent.timestamp("2018-12-03 23:20:06.262 UTC;277.4;-11.8;55.0").binaryTime(kTodayMs);
  cases[1].sent.binaryTime(kTodayMs).timestamp("2018-12-03 23:20:06.262 UTC;277.4;-11.8;55.0");
  cases[2].sent.timestamp("2018-12-03 23:20:06.262 UTC;277.4;-11.8;55.0")
      .binaryTime(kTodayMs)
      .timestamp("2018-12-03 23:20:07.000 UTC;12.5");
  cases[3].sent.timestamp("2018-12-03 23:20:06.262 UTC;277.4;-11.8;55.0")
      .timestamp("2018-12-03 23:20:07.000 UTC;1;2;3");
  int n = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.sent.frame(testing::TelemetryFrame());
    testing::DecodeFixture live, reopened;
    tirvane::RoundTrip(dir / ("live" + std::to_string(++n) + ".kss"), c.sent, kTodayMs + 5000, live,
                       reopened);
    const Seen seen = SeenIn(live);
    ASSERT_EQ(seen.times, std::vector<std::string>{c.time});
    EXPECT_EQ(seen.values[0][channel::kAzimuth], c.station[0]);
    EXPECT_EQ(seen.values[0][channel::kElevation], c.station[1]);
    EXPECT_EQ(seen.values[0][channel::kIllumination], c.station[2]);
    EXPECT_EQ(SeenIn(reopened), seen);
  }
}

TEST_F(LiveStream, FramesOfOneMomentShareOneTimeFrame) {
  // Dire Wolf hands a burst over at once: one arrival time, written once.
  LogBuilder burst;
  for (int i = 0; i < 50; ++i) burst.frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF4, 0x01}});
  burst.frame(testing::TelemetryFrame());
  LiveLog log;
  ASSERT_TRUE(log.open(dir / "live.kss"));
  live.session.beginRun();
  LiveDecoder decoder(live.session, &log);
  ASSERT_TRUE(decoder.feed(burst.bytes(), kTodayMs));
  LogBuilder later;
  later.frame(testing::TelemetryFrame());
  ASSERT_TRUE(decoder.feed(later.bytes(), kTodayMs + 1000));
  const std::string bytes = testing::ReadFile(dir / "live.kss");
  const std::string timeFrame = "\xC0\x09" "2026-12-13 00:18:3";
  std::size_t timeFrames = 0;
  for (auto at = bytes.find(timeFrame); at != std::string::npos; at = bytes.find(timeFrame, at + 1))
    ++timeFrames;
  EXPECT_EQ(timeFrames, 2u);  // one for the burst, one for the frame a second later
  reopened.session.beginRun();
  ASSERT_TRUE(reopened.session.decodeLogFile(dir / "live.kss").ok());
  EXPECT_EQ(SeenIn(reopened), SeenIn(live));
  EXPECT_EQ(reopened.record(2).timestamp, "2026-12-13 00:18:35.058 UTC");
}

TEST_F(LiveStream, AnExistingLogIsAppendedToNeverCut) {
  testing::WriteFile(dir / "live.kss", "\xC0" "earlier pass\xC0");
  LiveLog log;
  ASSERT_TRUE(log.open(dir / "live.kss")) << log.error();
  live.session.beginRun();
  LiveDecoder decoder(live.session, &log);
  const auto frame = testing::TelemetryFrame().bytes();
  logkit::Bytes sent = {0xC0};
  sent.insert(sent.end(), frame.begin(), frame.end());
  sent.push_back(0xC0);
  ASSERT_TRUE(decoder.feed(sent, kTodayMs));
  const std::string bytes = testing::ReadFile(dir / "live.kss");
  EXPECT_EQ(bytes.rfind("\xC0" "earlier pass\xC0\xC0\x09" "2026-12-13 00:18:34.058 UTC\xC0\xC0", 0), 0u);
}

TEST_F(LiveStream, AFailedLogWriteStopsTheDecoderWithTheReason) {
  // A log that cannot grow (as on a full disk): the write fails and is
  // undone, and nothing that is not in the log is used.
  LiveLog log;
  ASSERT_TRUE(log.open(dir / "live.kss"));
  live.session.beginRun();
  LiveDecoder decoder(live.session, &log);
  LogBuilder sent;
  sent.frame(testing::TelemetryFrame()).frame(testing::TelemetryFrame());
  {
    testing::FileSizeLimit limit(0);
    EXPECT_FALSE(decoder.feed(sent.bytes(), kTodayMs));
  }
  EXPECT_EQ(decoder.logError(), "File too large");
  EXPECT_EQ(live.session.recordCount(), 0);
  EXPECT_EQ(testing::ReadFile(dir / "live.kss"), "");
}

TEST_F(LiveStream, TheLogTakesOnlyAKissLogOfItsOwn) {
  // What --log must not write into, and why.
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  testing::WriteFile(dir / "pass.csv", "uptime;reset counter\r\n");
  testing::WriteFile(dir / "taken.kss", "");
  LiveLog first;
  ASSERT_TRUE(first.open(dir / "taken.kss"));
  const struct {
    std::string path;
    std::string error;
  } refused[] = {
      {dir / "folder", "Is a directory"},
      {dir / "fifo", "is not a regular file"},  // no reader: refused, not waited for
      {"/dev/null", "is not a regular file"},
      {dir / "pass.csv", "it is not a KISS log"},
      {dir / "taken.kss", "another recorder is writing it"},
      {dir / "gone/live.kss", "No such file or directory"},
  };
  for (const auto& c : refused) {
    LiveLog log;
    EXPECT_FALSE(log.open(c.path)) << c.path;
    EXPECT_EQ(log.error(), c.error) << c.path;
  }
  EXPECT_EQ(testing::ReadFile(dir / "pass.csv"), "uptime;reset counter\r\n");
  // An empty file and a missing one are taken; the missing one is made
  // with the first frame only.
  LiveLog missing;
  ASSERT_TRUE(missing.open(dir / "new.kss"));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.kss"));
}

TEST_F(LiveStream, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  // A sticky folder anyone may write, like /tmp; a link in it owned by
  // another user points at a file of ours.
  std::filesystem::create_directory(dir / "shared");
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  testing::WriteFile(dir / "precious.kss", "");
  const std::string link = dir / "shared/live.kss";
  std::filesystem::create_symlink(dir / "precious.kss", link);
  ASSERT_EQ(::lchown(link.c_str(), 12345, 12345), 0);
  LiveLog log;
  EXPECT_FALSE(log.open(link));
  EXPECT_EQ(log.error(), "it is a link that another user made in a shared folder");
  // Our own link there is followed.
  ASSERT_EQ(::lchown(link.c_str(), ::geteuid(), ::getegid()), 0);
  EXPECT_TRUE(log.open(link)) << log.error();
}

TEST_F(LiveStream, AMovedOrDeletedLogIsFollowedByANewOneThatReopensTheSame) {
  // Station values set before the move come along into the new log, so
  // that the two logs, opened one after the other, give what was shown.
  LiveLog log;
  ASSERT_TRUE(log.open(dir / "live.kss"));
  log.setPlaceCheckMs(0);  // looked at before every frame
  live.session.beginRun();
  LiveDecoder decoder(live.session, &log);
  LogBuilder first, second, third;
  first.timestamp("2018-12-03 23:20:06.262 UTC;277.4;-11.8;55.0").frame(testing::TelemetryFrame());
  second.frame(testing::TelemetryFrame({.uptime = 2}));
  third.frame(testing::TelemetryFrame({.uptime = 3}));
  ASSERT_TRUE(decoder.feed(first.bytes(), kTodayMs));
  std::filesystem::rename(dir / "live.kss", dir / "live.kss.1");
  ASSERT_TRUE(decoder.feed(second.bytes(), kTodayMs + 1000));
  EXPECT_EQ(decoder.takeLogNotice(), (dir / "live.kss") + " was moved or deleted while recording: " +
                                         "recording goes on in a new " + (dir / "live.kss"));
  EXPECT_EQ(decoder.takeLogNotice(), "");
  std::filesystem::remove(dir / "live.kss");
  ASSERT_TRUE(decoder.feed(third.bytes(), kTodayMs + 2000));
  EXPECT_NE(decoder.takeLogNotice(), "");
  reopened.session.beginRun();
  ASSERT_TRUE(reopened.session.decodeLogFile(dir / "live.kss.1").ok());
  ASSERT_TRUE(reopened.session.decodeLogFile(dir / "live.kss").ok());
  EXPECT_EQ(reopened.session.recordCount(), 2);  // the second log was deleted
  EXPECT_EQ(reopened.record(2).values[channel::kAzimuth], 277.4);
  EXPECT_EQ(live.record(3).values[channel::kAzimuth], 277.4);
  EXPECT_EQ(reopened.record(2).timestamp, live.record(3).timestamp);
}

TEST_F(LiveStream, BadInputIsCountedAndMemoryStaysFlat) {
  live.session.beginRun();
  LiveDecoder decoder(live.session, nullptr);
  decoder.setRecycleStore(true);
  int records = 0;
  struct Counter : PaneSink {
    int* records;
    void appendLine(Pane, std::string_view) override {}
    void recordAdded(int, const TelemetryRecord&) override { ++*records; }
  } counter;
  counter.records = &records;
  live.session.setPaneSink(&counter);
  LogBuilder flood;
  flood.raw(logkit::ToBytes("garbage before the first FEND"));
  for (int i = 0; i < TelemetryStore::kCapacity + 5; ++i) flood.frame(testing::TelemetryFrame());
  flood.frame(Ax25Frame{.info = logkit::Bytes(2000, 0x41)});  // over 512 bytes
  ASSERT_TRUE(decoder.feed(flood.bytes(), kTodayMs));
  // A frame that never ends keeps at most 512 bytes.
  const logkit::Bytes endless(1 << 20, 0x41);
  ASSERT_TRUE(decoder.feed(logkit::Bytes{0xC0}, kTodayMs));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(decoder.feed(endless, kTodayMs));
  decoder.connectionEnded();

  EXPECT_EQ(records, TelemetryStore::kCapacity + 5);  // every frame a record, store recycled
  const DecodeReport report = decoder.report();
  EXPECT_EQ(report.bytesOutsideFrames, 29u);
  EXPECT_EQ(report.truncated, 2u);  // the long frame and the endless one
  EXPECT_EQ(report.cutOffAtEnd, 1u);
}

}  // namespace
}  // namespace tirvane
