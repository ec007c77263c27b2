// SiDS reports as stations send them, and each fault named.
#include <gtest/gtest.h>

#include "sids/report.h"

namespace tirvane {
namespace {

// Feeds url-encoded fields to ParseSidsReport, as query, as body or as both, and checks that it
// gives either a report or the exact text of one error. This complete, valid report is the base of
// nearly every case: it is parsed as it stands, sent through SidsReportFields and back, and, by
// Without and With, spoiled in one field at a time. A change to a field here therefore reaches the
// fault cases too.
const std::string kFields =
    "noradID=99002&source=DK0ABC&timestamp=2026-12-13T06%3A50%3A01.123Z"
    "&frame=A8+8C+A4+AC+9C+64+60&locator=longLat&longitude=8.95564E&latitude=49.1234N"
    "&azimuth=123.4&elevation=45.6&fDown=437425000&tncPort=0&version=4.4.0";

TEST(Sids, AReportInTheQueryTheBodyOrBoth) {
  // In the third pair every field comes twice with equal values, which is accepted; only differing
  // values are a fault, as in QueryAndBodyDisagree.
  for (const auto& [query, body] : {std::pair{kFields, std::string()}, std::pair{std::string(), kFields},
                                    std::pair{kFields, kFields}}) {
    const SidsParse p = ParseSidsReport(query, body);
    ASSERT_TRUE(p.report) << p.error;
    const SidsReport& r = *p.report;
    EXPECT_EQ(r.noradId, 99002);
    EXPECT_EQ(r.source, "DK0ABC");
    EXPECT_EQ(SidsTimestamp(r.timeMs), "2026-12-13T06:50:01.123Z");
    // A "+" in url-encoded text is a space, so the frame arrives as "A8 8C A4 ..." and the spaces
    // between the bytes are passed over.
    EXPECT_EQ(r.frame, (std::vector<std::uint8_t>{0xA8, 0x8C, 0xA4, 0xAC, 0x9C, 0x64, 0x60}));
    EXPECT_DOUBLE_EQ(r.longitude, 8.95564);
    EXPECT_DOUBLE_EQ(r.latitude, 49.1234);
    EXPECT_DOUBLE_EQ(*r.azimuth, 123.4);
    EXPECT_DOUBLE_EQ(*r.elevation, 45.6);
    EXPECT_DOUBLE_EQ(*r.frequencyHz, 437425000);
    EXPECT_EQ(r.version, "4.4.0");
  }
  // Signed coordinates, west and south, no fraction of a second, "+00:00".
  const SidsParse p = ParseSidsReport(
      "noradID=99002&source=VK2XYZ&timestamp=2026-12-13T06:50:01%2B00:00&frame=00&locator=longLat"
      "&longitude=-151.2&latitude=33.86S",
      "");
  ASSERT_TRUE(p.report) << p.error;
  EXPECT_DOUBLE_EQ(p.report->longitude, -151.2);
  // The letter gives the sign here, 33.86S being -33.86, while the longitude above carries a minus
  // of its own.
  EXPECT_DOUBLE_EQ(p.report->latitude, -33.86);
  // The offset's plus had to be sent as %2B, since a bare "+" would be read as a space. The
  // missing fraction counts as 0 ms.
  EXPECT_EQ(SidsTimestamp(p.report->timeMs), "2026-12-13T06:50:01.000Z");
  // A field not sent stays without a value instead of becoming 0.
  EXPECT_FALSE(p.report->azimuth);
}

TEST(Sids, WhatAForwarderSendsReadsBackTheSame) {
  const SidsReport r = *ParseSidsReport(kFields, "").report;
  SidsReport with = r;
  with.source = "A B&C=D%";  // every character that must be escaped
  // Negative values check that the sign is written in one way only: a minus together with a letter
  // would be refused, as LongitudeTwiceSigned shows.
  with.longitude = -0.5;
  with.latitude = -10.25;
  const SidsParse back = ParseSidsReport("", SidsReportFields(with));
  ASSERT_TRUE(back.report) << back.error;
  EXPECT_EQ(back.report->source, with.source);
  EXPECT_EQ(back.report->timeMs, with.timeMs);
  EXPECT_EQ(back.report->frame, with.frame);
  EXPECT_DOUBLE_EQ(back.report->longitude, -0.5);
  EXPECT_DOUBLE_EQ(back.report->latitude, -10.25);
  EXPECT_EQ(back.report->azimuth, with.azimuth);
  EXPECT_EQ(back.report->version, "4.4.0");
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct FaultCase {
  std::string name, query, body, error;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside FaultCase.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Cuts from the field's name through the "&" after it, or to the end for the last field. The field
// must be in kFields: if it isn't found, erase throws std::out_of_range.
std::string Without(const std::string& field) {
  std::string text = kFields;
  const auto at = text.find(field + "=");
  const auto end = text.find('&', at);
  text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
  return text;
}

// The new value goes at the end, so the fields' order changes. It is put in as given and must
// already be url-encoded: "A%2CB" is read as "A,B".
std::string With(const std::string& field, const std::string& value) { return Without(field) + "&" + field + "=" + value; }

class SidsFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SidsFaults, AreNamed) {
  const SidsParse p = ParseSidsReport(GetParam().query, GetParam().body);
  EXPECT_FALSE(p.report);
  EXPECT_EQ(p.error, GetParam().error);
}

// Each case should break one rule only, since the whole error text is compared. FrameTooLong sends
// 4098 digits, an even count making 2049 bytes, so that length and not an odd digit is the fault.
// FrameEmpty sends "+", a space, so the field is there but holds no bytes. BadEscape spoils an
// additional field, x, and the report is still refused.
INSTANTIATE_TEST_SUITE_P(
    Sids, SidsFaults,
    ::testing::Values(
        FaultCase{"Nothing", "", "", "noradID is missing"},
        FaultCase{"NoFrame", Without("frame"), "", "frame is missing"},
        FaultCase{"NoLatitude", "", Without("latitude"), "latitude is missing"},
        FaultCase{"NoradNotANumber", With("noradID", "99002x"), "", "noradID is not a catalog number"},
        FaultCase{"SourceThatSplitsAList", With("source", "A%2CB"), "", "source is not a station's name"},
        FaultCase{"SourceWithALineBreak", With("source", "A%0AB"), "", "source is not a station's name"},
        FaultCase{"SourceWithANextLine", With("source", "DK%C2%85X"), "", "source is not a station's name"},
        FaultCase{"SourceTurnedAround", With("source", "DK%E2%80%AEX"), "", "source is not a station's name"},
        FaultCase{"SourceNotInUtf8", With("source", "DK%FF%FEBAD"), "", "source is not a station's name"},
        FaultCase{"SourceWithAnOverlongSlash", With("source", "DK%C0%AF"), "", "source is not a station's name"},
        FaultCase{"TimestampWithoutZone", With("timestamp", "2026-12-13T06:50:01"), "",
                  "timestamp is not YYYY-MM-DDTHH:MM:SS.sssZ"},
        FaultCase{"TimestampNoSuchDay", With("timestamp", "2026-02-30T06:50:01Z"), "",
                  "timestamp is not YYYY-MM-DDTHH:MM:SS.sssZ"},
        FaultCase{"FrameNotHex", With("frame", "A8G0"), "", "frame is not hexadecimal"},
        FaultCase{"FrameOddDigits", With("frame", "A8C"), "", "frame has an odd number of hexadecimal digits"},
        FaultCase{"FrameEmpty", With("frame", "+"), "", "frame is empty"},
        FaultCase{"FrameTooLong", With("frame", std::string(2 * 2049, 'A')), "", "frame is too long"},
        FaultCase{"OtherLocator", With("locator", "JO62qm"), "", "locator is not longLat"},
        FaultCase{"LongitudeTwiceSigned", With("longitude", "-8.9E"), "", "longitude is not one"},
        FaultCase{"LatitudeOutsideTheEarth", With("latitude", "91N"), "", "latitude is not one"},
        FaultCase{"ElevationNotANumber", With("elevation", "high"), "", "elevation is not a number of degrees"},
        FaultCase{"BadEscape", kFields + "&x=%4", "", "a field of the query is not url-encoded"},
        FaultCase{"QueryAndBodyDisagree", kFields, With("source", "OTHER"),
                  "the field source is given twice, not the same"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tirvane
