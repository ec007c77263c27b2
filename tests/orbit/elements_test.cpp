// Element sets as published: every field where the format puts it, and
// every fault named with its line.
#include <gtest/gtest.h>

#include "decoder/timestamp_frame.h"
#include "orbit/elements.h"

namespace tirvane {
namespace {

// Feeds element sets as text to ReadElementSets and checks the fields read, the accepted variants
// and the message for malformed input. The tests start from one valid pair of lines; Replaced
// overwrites a field by its column, and Checked then renews the checksum, so that a changed line
// fails for its changed field and not for its last digit. The fault cases are a table run through
// one parameterized test, which compares the full message and the number of sets kept.
const std::string kIss1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const std::string kIss2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

// The line with its checksum made right again.
std::string Checked(std::string line) {
  // The checksum is the 69th character, index 68, so the line must already have its full length.
  line[68] = static_cast<char>('0' + ElementsChecksum(line));
  return line;
}

std::string Replaced(std::string line, std::size_t column, std::string_view with) {
  // Columns count from 1 as in the format's description: column 3 is index 2. A replacement as
  // long as the field keeps the later columns in place.
  line.replace(column - 1, with.size(), with);
  return line;
}

TEST(Elements, AThreeLineSetEveryField) {
  const ElementsRead read = ReadElementSets("ISS (ZARYA)\r\n" + kIss1 + "\r\n" + kIss2 + "\r\n");
  ASSERT_FALSE(read.error) << read.error->text();
  ASSERT_EQ(read.sets.size(), 1u);
  const ElementSet& s = read.sets[0];
  EXPECT_EQ(s.name, "ISS (ZARYA)");
  EXPECT_EQ(s.catalogNumber, 25544);
  EXPECT_EQ(s.epochYear, 2008);
  EXPECT_DOUBLE_EQ(s.epochDay, 264.51782528);
  // Day 264 of the leap year 2008 is 20 September (244 days end with August); 0.51782528 of a day
  // is 44740.104 s, or 12:25:40.104.
  EXPECT_EQ(*UtcTimeText(static_cast<std::uint64_t>(s.epochMs())), "2008-09-20 12:25:40.104 UTC");
  EXPECT_DOUBLE_EQ(s.meanMotionDot, -0.00002182);
  EXPECT_DOUBLE_EQ(s.meanMotionDdot, 0);
  // The field "-11606-4" has an implied point before its digits and a power of ten at its end.
  EXPECT_DOUBLE_EQ(s.bstar, -0.11606e-4);
  EXPECT_DOUBLE_EQ(s.inclinationDeg, 51.6416);
  EXPECT_DOUBLE_EQ(s.raanDeg, 247.4627);
  EXPECT_DOUBLE_EQ(s.eccentricity, 0.0006703);
  EXPECT_DOUBLE_EQ(s.argumentOfPerigeeDeg, 130.5360);
  EXPECT_DOUBLE_EQ(s.meanAnomalyDeg, 325.0288);
  EXPECT_DOUBLE_EQ(s.meanMotion, 15.72125391);
  // Mean motion and revolution number touch in the line: "15.72125391563537" is 15.72125391, then
  // 56353, then the checksum 7.
  EXPECT_EQ(s.revolutionNumber, 56353);
  EXPECT_EQ(s.line1, kIss1);
}

TEST(Elements, TwoLineSetsSpaceTracksNamesAlphaFiveAndBlankLines) {
  const std::string alpha1 = Checked(Replaced(kIss1, 3, "A0001"));
  const std::string alpha2 = Checked(Replaced(kIss2, 3, "A0001"));
  const ElementsRead read =
      ReadElementSets(kIss1 + "\n" + kIss2 + "\n\n0 TIRVANE-2   \n" + alpha1 + "\n" + alpha2);
  ASSERT_FALSE(read.error) << read.error->text();
  ASSERT_EQ(read.sets.size(), 2u);
  EXPECT_EQ(read.sets[0].name, "");
  EXPECT_EQ(read.sets[1].name, "TIRVANE-2");
  // The leading letter stands for ten thousands, A being 10: 10 * 10000 + 1.
  EXPECT_EQ(read.sets[1].catalogNumber, 100001);
  // A year before 57 is of this century.
  const ElementsRead later = ReadElementSets(Checked(Replaced(kIss1, 19, "24")) + "\n" + kIss2);
  ASSERT_FALSE(later.error) << later.error->text();
  EXPECT_EQ(later.sets[0].epochYear, 2024);
}

struct FaultCase {
  std::string name;
  std::string text;
  std::string message;
  // Sets completed before the fault are still returned, so a fault in a later set leaves the
  // earlier one.
  std::size_t setsKept = 0;
};

class ElementFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ElementFaults, AreNamedWithTheirLine) {
  const ElementsRead read = ReadElementSets(GetParam().text);
  ASSERT_TRUE(read.error);
  EXPECT_EQ(read.error->text(), GetParam().message);
  EXPECT_EQ(read.sets.size(), GetParam().setsKept);
}

INSTANTIATE_TEST_SUITE_P(
    Elements, ElementFaults,
    ::testing::Values(
        FaultCase{"WrongChecksum", "ISS\n" + Replaced(kIss1, 69, "8") + "\n" + kIss2,
                  "line 2: checksum is 7, the line's last digit says 8"},
        FaultCase{"ShortLine", kIss1 + "\n" + kIss2.substr(0, 68),
                  "line 2: a line of an element set has 69 characters, this one 68"},
        FaultCase{"LetterWhereADigitBelongs", kIss1 + "\n" + Checked(Replaced(kIss2, 12, "x")),
                  "line 2: the inclination is not a number: \"51x6416\""},
        FaultCase{"BadDragTerm", Checked(Replaced(kIss1, 54, "-1160x-4")) + "\n" + kIss2,
                  "line 1: the drag term is not a number: \"-1160x-4\""},
        FaultCase{"LinesOfTwoSatellites", kIss1 + "\n" + Checked(Replaced(kIss2, 3, "25545")),
                  "line 2: the catalog number 25545 is not the first line's 25544"},
        FaultCase{"SecondLineFirst", kIss2 + "\n" + kIss1,
                  "line 1: the first line of an element set starts with \"1 \""},
        FaultCase{"EndsAfterTheFirstLine", kIss1 + "\n" + kIss2 + "\nNEXT\n" + kIss1,
                  "line 4: the set ends before its second line", 1},
        FaultCase{"NameAlone", kIss1 + "\n" + kIss2 + "\n\nLAST SAT\n",
                  "line 4: the set \"LAST SAT\" has no lines after its name", 1},
        FaultCase{"ChecksumNotADigit", kIss1 + "\n" + Replaced(kIss2, 69, "X"),
                  "line 2: the checksum (the last character) is not a digit"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tirvane
