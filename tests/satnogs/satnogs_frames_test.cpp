// SatNOGS DB's telemetry as its API and its files give it: both ways of
// paging, the serializer's fields, a page that is broken refused whole, the
// throttling message, and the export's lines.
#include "satnogs/satnogs_frames.h"

#include <gtest/gtest.h>

namespace tirvane {
namespace {

// Gives literal server answers and file contents to the readers and checks the frames that come
// out, with times in milliseconds since 1970 and the frame as raw bytes. ReadSatnogsPage takes a
// body and its Link header and returns frames, the next address and an error that is empty on
// success. SatnogsFileKind tells a saved answer from an export, which ReadSatnogsExport reads line
// by line. The record here is a sound one that several tests wrap in brackets or set before a
// broken one.
constexpr const char* kFrame =
    R"({"norad_cat_id": 99002, "frame": "A8A4A6", "timestamp": "2021-01-05T22:28:09Z", "observer": "KB9JHU-EM69uf",
        "app_source": "network", "station_id": 42, "observation_id": 5678, "sat_id": "XYZ", "decoded": ""})";

TEST(SatnogsPages, ABareArrayWithItsNextInTheLinkHeader) {
  // The prev link comes first, so the next address has to be chosen by its rel and not by its
  // place.
  const SatnogsPage page = ReadSatnogsPage(std::string("[") + kFrame + "]",
                                           "<https://db.example/api/telemetry/?page=1>; rel=\"prev\", "
                                           "<https://db.example/api/telemetry/?page=3>; rel=\"next\"");
  ASSERT_TRUE(page.error.empty()) << page.error;
  ASSERT_EQ(page.frames.size(), 1u);
  const SatnogsFrame& f = page.frames[0];
  EXPECT_EQ(f.timeMs, 1'609'885'689'000);
  EXPECT_EQ(f.ax25, (std::vector<std::uint8_t>{0xA8, 0xA4, 0xA6}));
  EXPECT_EQ(f.callsign, "KB9JHU");
  EXPECT_EQ(f.locator, "EM69uf");
  EXPECT_EQ(f.appSource, "network");
  EXPECT_EQ(f.stationId, 42);
  EXPECT_EQ(f.observationId, 5678);
  EXPECT_EQ(f.norad, 99002);
  EXPECT_EQ(page.next, "https://db.example/api/telemetry/?page=3");
}

TEST(SatnogsPages, ACursorPageAndTheOlderFields) {
  const SatnogsPage page = ReadSatnogsPage(
      R"({"next": "https://db.example/api/telemetry/?cursor=cD0y", "previous": null, "results": [
          {"norad_cat_id": 99002, "frame": "a8 a4", "timestamp": "2021-01-05T22:28:09.250000+00:00",
           "observer": "DL-1ABC-JO62qm", "app_source": "sids"}]})",
      "");
  ASSERT_TRUE(page.error.empty()) << page.error;
  ASSERT_EQ(page.frames.size(), 1u);
  // The fraction .250000 adds 250 ms to the whole second, and +00:00 means the same as Z.
  EXPECT_EQ(page.frames[0].timeMs, 1'609'885'689'250);
  EXPECT_EQ(page.frames[0].callsign, "DL-1ABC");  // the locator is after the last "-"
  EXPECT_EQ(page.frames[0].locator, "JO62qm");
  // A field the answer leaves out stays unset and does not turn into observation 0.
  EXPECT_FALSE(page.frames[0].observationId);
  EXPECT_EQ(page.next, "https://db.example/api/telemetry/?cursor=cD0y");
  // An empty array is a sound last page: no frames, and no next address to follow.
  EXPECT_FALSE(ReadSatnogsPage("[]", "").next);
}

TEST(SatnogsPages, ABrokenPageIsRefusedWhole) {
  // The first and third bodies hold a good frame ahead of the fault, which must be dropped with
  // the rest. Frames are counted from 1 in the message. The last body is sound JSON, but without
  // results it must not pass for an empty page.
  const struct {
    std::string body;
    const char* error;
  } cases[] = {
      {std::string("[") + kFrame + ", " + kFrame, "not JSON"},
      {"<html>Bad gateway</html>", "not JSON"},
      {std::string("[") + kFrame + R"(, {"frame": "A8ZZ", "timestamp": "2021-01-05T22:28:09Z"}])",
       "frame 2 is not hexadecimal"},
      {R"([{"frame": "A8A4", "timestamp": "yesterday"}])", "frame 1 has no time"},
      {R"({"detail": "Invalid token."})", "no results"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const SatnogsPage page = ReadSatnogsPage(c.body, "");
    EXPECT_TRUE(page.frames.empty());
    EXPECT_NE(page.error.find(c.error), std::string::npos) << page.error;
  }
}

TEST(SatnogsPages, ThrottlingSaysHowLong) {
  EXPECT_EQ(ThrottledSeconds(R"({"detail":"Request was throttled. Expected available in 42 seconds."})"), 42);
  EXPECT_FALSE(ThrottledSeconds(R"({"detail":"Not found."})"));
  // The milliseconds are cut off, not rounded: 999 of them still give second 09.
  EXPECT_EQ(SatnogsTimeText(1'609'885'689'999), "2021-01-05T22:28:09Z");
}

TEST(SatnogsFiles, TheExportAndASavedAnswerAreToldFromALog) {
  EXPECT_EQ(SatnogsFileKind("2021-01-05 22:28:09|8A A6 40\n"), SatnogsFile::Export);
  EXPECT_EQ(SatnogsFileKind(std::string("\n[") + kFrame + "]"), SatnogsFile::ApiAnswer);
  EXPECT_EQ(SatnogsFileKind("\xC0\x00\x8A\xA6"), SatnogsFile::None);
  // Being JSON is not enough, as an array without frame records is no saved answer.
  EXPECT_EQ(SatnogsFileKind("[1, 2]"), SatnogsFile::None);
  // Takes a Windows line end, an empty line between records, and hex digits with or without
  // blanks.
  const SatnogsExportRead read = ReadSatnogsExport("2021-01-05 22:28:09|8A A6 40\r\n\n2021-01-05 22:28:19|8AA641\n");
  ASSERT_TRUE(read.error.empty()) << read.error;
  ASSERT_EQ(read.frames.size(), 2u);
  EXPECT_EQ(read.frames[1].timeMs, 1'609'885'699'000);
  EXPECT_EQ(read.frames[1].ax25, (std::vector<std::uint8_t>{0x8A, 0xA6, 0x41}));
  // As with a page, one bad line is reported by its number, here after a sound first line.
  EXPECT_EQ(ReadSatnogsExport("2021-01-05 22:28:09|8A A6\nnonsense\n").error,
            "line 2 is not \"YYYY-MM-DD HH:MM:SS|HEX\"");
}

}  // namespace
}  // namespace tirvane
