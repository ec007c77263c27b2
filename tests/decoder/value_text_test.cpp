// Number and value texts as the panel, the exports and the report show them.
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "decoder/value_text.h"

namespace tirvane {
namespace {

// Compares the texts made from numbers and channel values with expected strings, mostly from
// tables of one input and its text. Two rounding rules stand side by side: FormatWholeNumber sends
// halves to the even neighbour, FormatFixed sends them away from zero. FormatFixed is also run
// over a large set of generated values against ExactlyRounded, which works on decimal digits
// alone. The later tests check which format a channel gets, when a missing value reads as empty,
// and the labels of the chart. No test depends on another having run first.
struct TextCase {
  double value;
  std::string expected;
};

TEST(FormatUptime, DaysAndTime) {
  // Days are neither padded nor capped, while hours, minutes and seconds take two digits. 123456 s
  // is 1 day and 37056 s, which is 10 h, 17 min and 36 s. The last case is the largest 32-bit
  // count.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "0d 00:00:00"},          {59, "0d 00:00:59"},
      {86399, "0d 23:59:59"},      {86400, "1d 00:00:00"},
      {123456, "1d 10:17:36"},     {4294967295u, "49710d 06:28:15"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatUptime(seconds), text) << seconds;
}

TEST(FormatWholeNumber, HalvesToEven) {
  // 2.5 and 3.5 tell the rule apart from plain rounding up: both go to an even number, 2 and 4.
  // -0.5 gives "0" without a minus sign.
  const TextCase cases[] = {{2.5, "2"},    {3.5, "4"},        {-2.5, "-2"},
                            {-0.5, "0"},   {23.45, "23"},     {0.75, "1"},
                            {-1.5, "-2"},  {4294967295.0, "4294967295"},
                            {-34965.8978, "-34966"}};
  for (const auto& c : cases) EXPECT_EQ(FormatWholeNumber(c.value), c.expected) << c.value;
}

TEST(FormatFixed, TwoDecimals) {
  // 0.125 is exact in binary, so it is a real tie, and half-to-even would give 0.12. -0.001 loses
  // its sign once its digits are all zero, and 695.99619 carries across the decimal point.
  const TextCase cases[] = {{12.5, "12.50"},  {-0.126, "-0.13"}, {7, "7.00"},
                            {0.125, "0.13"},  {-0.125, "-0.13"}, {0.375, "0.38"},
                            {1.005, "1.00"},  // 1.005 is stored just below: not a tie
                            {-0.001, "0.00"}, {0, "0.00"},       {-34965.8978, "-34965.90"},
                            {695.99619, "696.00"}};
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, 2, '.'), c.expected) << c.value;
}

TEST(FormatFixed, OneDecimalAndDecimalComma) {
  EXPECT_EQ(FormatFixed(12.5, 2, ','), "12,50");
  EXPECT_EQ(FormatFixed(277.4, 1, '.'), "277.4");
  EXPECT_EQ(FormatFixed(-11.8, 1, ','), "-11,8");
  EXPECT_EQ(FormatFixed(0.25, 1, '.'), "0.3");
  EXPECT_EQ(FormatFixed(0.05, 1, '.'), "0.1");  // 0.05 lies just above the tie
  EXPECT_EQ(FormatFixed(-0.04, 1, '.'), "0.0");
}

// The value's exact decimal expansion (every double has a finite one),
// rounded by hand: a reference that shares nothing with the code's
// arithmetic.
std::string ExactlyRounded(double v, int decimals) {
  // The smallest double, 2^-1074, needs 1074 decimals, so 1100 print any double without rounding.
  // With at most 309 digits before the point the text stays below 1500 characters. It is copied
  // into digits, so the next call may overwrite the buffer.
  static char buf[1500];
  const auto end = std::to_chars(buf, buf + sizeof buf, std::abs(v), std::chars_format::fixed, 1100).ptr;
  std::string digits(buf, end);
  const auto point = digits.find('.');
  // The digits to keep, without the point: 0.125 at two decimals gives "012".
  std::string kept = digits.substr(0, point) + digits.substr(point + 1, static_cast<std::size_t>(decimals));
  // The first dropped digit is enough to decide because the expansion is exact: 5 or more means
  // that the rest is at least half a unit.
  if (digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5') {  // a half or more goes up
    // The carry runs from the right over the nines. 9.96 at one decimal keeps "99", which turns to
    // "00" and then gets a leading 1: "100", read as 10.0.
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0) kept.insert(kept.begin(), '1'); else ++kept[i - 1];
  }
  // The point is placed by counting from the end, since a carry may have made kept one digit
  // longer.
  std::string text = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
  if (decimals > 0) text += "." + kept.substr(kept.size() - static_cast<std::size_t>(decimals));
  // signbit is also true for -0.0, so the minus sign needs at least one digit other than zero.
  const bool zero = kept.find_first_not_of('0') == std::string::npos;
  return (std::signbit(v) && !zero ? "-" : "") + text;
}

TEST(FormatFixed, MatchesTheExactExpansionRoundedHalfAway) {
  std::vector<double> values = {0.0, -0.0, 1e-300, -1e-300, 5e-324, 0.005, 0.015, 0.045,
                                999999999999.995, -999999999999.995, 1e12, -1e12, 1e12 - 0.01,
                                4503599627370.5, 1e15 + 0.25, 123456789.125};
  // Ties (odd multiples of 1/8 and 1/4) and their neighbours on either side.
  for (int k = -4001; k <= 4001; k += 2) {
    // With k odd, k / 8 is a tie at two decimals and k / 4 at one. The last product is k *
    // 244140.625, which again ends in an odd eighth, so ties are tried up to about 9.8e8 as well.
    for (const double tie : {k / 8.0, k / 4.0, k / 8.0 * 1048576, k / 4.0 * 1e9 / 1024}) {
      values.push_back(tie);
      // One representable step off the tie the result must follow the exact value: just below
      // 0.125 is 0.12, just above is 0.13.
      values.push_back(std::nextafter(tie, HUGE_VAL));
      values.push_back(std::nextafter(tie, -HUGE_VAL));
    }
  }
  // The fixed seed repeats the same values on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937_64 random(20261213);
  for (int i = 0; i < 100000; ++i) {
    // Drawing the exponent gives small and large magnitudes equal weight; drawing straight from
    // the whole range would hardly ever give a small value.
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<>(-4, 13)(random));
    values.push_back(std::uniform_real_distribution<>(-magnitude, magnitude)(random));
    // Values a calibration gives: whole raw words times a factor plus an offset.
    values.push_back(std::uniform_int_distribution<int>(-32768, 65535)(random) * 0.0625 - 273.15);
    values.push_back(std::uniform_int_distribution<int>(0, 4095)(random) * (3.3 / 4096) * 11);
  }
  for (const double v : values)
    for (const int decimals : {1, 2}) {
      // The hexadecimal form prints the exact double, where the default six digits could stand for
      // many neighbours.
      ASSERT_EQ(FormatFixed(v, decimals, '.'), ExactlyRounded(v, decimals)) << std::hexfloat << v;
      // The leading "x" shows that AppendFixed adds to the text it is given and does not replace
      // it.
      std::string appended = "x";
      AppendFixed(v, decimals, '.', appended);
      ASSERT_EQ(appended, "x" + ExactlyRounded(v, decimals)) << std::hexfloat << v;
    }
}

TEST(FormatGeneral, FifteenSignificantDigits) {
  // Digits past the fifteenth are rounded away and trailing zeros dropped. 123456789012345 still
  // fits in fifteen digits, but 1e15 needs sixteen and switches to an exponent, as 0.00001 does on
  // the small side.
  const TextCase cases[] = {{-0.2345, "-0.2345"},
                            {90, "90"},
                            {0, "0"},
                            {-0.0, "0"},
                            {53.13010234040227, "53.1301023404023"},
                            {1.0 / 3, "0.333333333333333"},
                            {123456789012345, "123456789012345"},
                            {1e15, "1E+15"},
                            {0.0001, "0.0001"},
                            {0.00001, "1E-05"},
                            {16.8887734086878, "16.8887734086878"}};
  for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.value, '.'), c.expected) << c.value;
  EXPECT_EQ(FormatGeneral(-0.2345, ','), "-0,2345");
}

TEST(ChannelValues, FormatsOfThePanel) {
  EXPECT_EQ(FormatChannelValue(0, 123456, '.'), "123456  (1d 10:17:36)");
  EXPECT_EQ(FormatChannelValue(0, 0, '.'), "0  (0d 00:00:00)");
  // The format belongs to the channel, not to the value: the same 1.5 keeps two decimals here and
  // is rounded to a whole number in the next channel.
  EXPECT_EQ(FormatChannelValue(28, 1.5, '.'), "1.50");  // gyroscope X
  EXPECT_EQ(FormatChannelValue(29, 1.5, '.'), "2");     // gyroscope Y
  EXPECT_EQ(FormatChannelValue(20, 23.45, '.'), "23");
  EXPECT_EQ(FormatChannelValue(22, 0.75, '.'), "1");
  EXPECT_EQ(FormatChannelValue(34, 277.4, ','), "277,4");
  EXPECT_EQ(FormatChannelValue(36, 100, '.'), "100");
}

TEST(ChannelValues, ModeAndBootReasonNames) {
  EXPECT_EQ(FormatChannelValue(channel::kMode, 3, '.'), "Nominal");
  EXPECT_EQ(FormatChannelValue(channel::kMode, 4, '.'), "Mission");
  EXPECT_EQ(FormatChannelValue(channel::kMode, 5, '.'), "Low Power");
  EXPECT_EQ(FormatChannelValue(channel::kBootReason, 190232, '.'), "Unexpected reboot");
  EXPECT_EQ(FormatChannelValue(channel::kBootReason, 194496, '.'), "Ground Command");
  EXPECT_EQ(FormatChannelValue(channel::kBootReason, 195732, '.'), "No cmds for long time");
  EXPECT_EQ(FormatChannelValue(channel::kBootReason, 195760, '.'), "Hard Command");
  EXPECT_EQ(FormatChannelValue(channel::kBootReason, 212556, '.'), "Battery critical");
}

TEST(ChannelValues, CodesOutsideTheTablesShowAsNumbers) {
  // Never the name of the record shown before.
  EXPECT_EQ(FormatChannelValue(channel::kMode, 6, '.'), "6");
  // Zero has no name either, so a mode never filled in shows as a number.
  EXPECT_EQ(FormatChannelValue(channel::kMode, 0, '.'), "0");
  EXPECT_EQ(FormatChannelValue(channel::kBootReason, 4294967295.0, '.'), "4294967295");
}

TEST(ChannelValues, EmptyRecordTexts) {
  const auto texts = RecordValueTexts(TelemetryRecord{}, ',');
  EXPECT_EQ(texts[0], "0  (0d 00:00:00)");
  EXPECT_EQ(texts[2], "0");
  EXPECT_EQ(texts[8], "0,00");
  EXPECT_EQ(texts[34], "0,0");
  EXPECT_EQ(texts[36], "0");
}

TEST(ChannelValues, NoValueReadsEmptyAndStoredValuesTwoDecimals) {
  TelemetryRecord record;
  record.values[channel::kImuTemperature] = std::nan("");
  record.values[29] = -0.4;  // Gyroscope Y: a whole number on the panel
  record.values[channel::kAzimuth] = 0;
  record.values[channel::kElevation] = -11.8;
  // Bit 0 stands for azimuth and bit 1 for elevation. ShownValueTexts and StoredValueText leave a
  // station value empty when its bit is clear; RecordValueTexts does not look at the bits.
  record.stationGiven = 0b010;  // elevation only
  const auto report = RecordValueTexts(record, ',');
  EXPECT_EQ(report[channel::kImuTemperature], "");
  EXPECT_EQ(report[channel::kAzimuth], "0,0");  // the report keeps its zeros
  const auto shown = ShownValueTexts(record, ',');
  EXPECT_EQ(shown[channel::kImuTemperature], "");
  EXPECT_EQ(shown[channel::kAzimuth], "");
  EXPECT_EQ(shown[channel::kElevation], "-11,8");
  EXPECT_EQ(shown[channel::kIllumination], "");
  EXPECT_EQ(shown[29], "0");
  // The stored text keeps two decimals where the panel rounds -0.4 to "0". Uptime is the exception
  // below and keeps its panel form.
  EXPECT_EQ(StoredValueText(record, 29, ','), "-0,40");
  EXPECT_EQ(StoredValueText(record, channel::kImuTemperature, ','), "");
  EXPECT_EQ(StoredValueText(record, channel::kAzimuth, ','), "");
  EXPECT_EQ(StoredValueText(record, channel::kElevation, ','), "-11,80");
  EXPECT_EQ(StoredValueText(record, channel::kUptime, ','), "0  (0d 00:00:00)");
}

TEST(ChannelTable, NamesAreNineteenCharacters) {
  // The padding is part of the name. The CSV header and the chart captions take it over, so a
  // changed length or spelling changes those texts too.
  for (const auto& c : ChannelTable) EXPECT_EQ(c.name.size(), 19u) << c.name;
  EXPECT_EQ(ChannelTable[0].name, "uptime             ");
  EXPECT_EQ(ChannelTable[0].unit, "");
  EXPECT_EQ(ChannelTable[19].name, "12v Currrent       ");
  EXPECT_EQ(ChannelTable[34].name, "Azimut             ");
}

}  // namespace
}  // namespace tirvane

namespace tirvane {
namespace {

TEST(ChartTexts, CategoryLabels) {
  // A time of day is looked for first. Failing that, the label is the five characters that start
  // 16 before the end, and a text shorter than that gives the record number: "123456789012UTC" has
  // only 15.
  const struct {
    int record;
    std::string timestamp, label;
  } cases[] = {
      {7, "", "7"},
      {8, "2018-12-03 23:20:06.262 UTC", "23:20"},
      {9, "2014-11-17 10:23:45 UTC", "10:23"},  // once "-17 1"
      {9, "10:23:45 UTC", "10:23"},
      {9, "2014-11-17 10:23:45.263  UTC", "10:23"},
      {10, "123456789012UTC", "10"},            // too short for a time
      {11, "no time here, 13 chars UTC", "re, 1"},  // no time of day: the old rule
  };
  for (const auto& c : cases) EXPECT_EQ(ChartCategoryLabel(c.record, c.timestamp), c.label) << c.timestamp;
}

TEST(ChartTexts, LabelSpacing) {
  // Above 40 records the spacing is count / 40 with halves to even: 100 gives 2.5 and so 2, 140
  // gives 3.5 and so 4.
  const std::pair<int, std::optional<int>> cases[] = {
      {0, std::nullopt}, {40, std::nullopt}, {41, 1}, {59, 1},      {60, 2},
      {100, 2},          {140, 4},           {400, 10}, {10000, 250}};
  for (const auto& [count, spacing] : cases) EXPECT_EQ(ChartLabelSpacing(count), spacing) << count;
}

TEST(ChartTexts, CaptionAndCounter) {
  // The unit follows the padded name after one more space; a channel without a unit gets no
  // brackets.
  EXPECT_EQ(ChannelCaption(31), "IMU Temp            (C)");
  EXPECT_EQ(ChannelCaption(0), "uptime             ");
  EXPECT_EQ(ChannelCaption(32), "calc. mag. field F  (nT)");
  EXPECT_EQ(RecordCounterText(7, 250), "#7 / 250");
  EXPECT_EQ(RecordCounterText(1, 0), "#1 / 0");
}

}  // namespace
}  // namespace tirvane
