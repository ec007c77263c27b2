// The fixed-width TLM report.
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "decoder/value_text.h"
#include "export/tlm_report.h"

namespace tirvane {
namespace {

// Checks the report as text: title block, a table without values, and rows whose value is wider
// than its field. Lines cuts the text at CR LF and expects nothing left after the last one, so an
// index into its result is a line number from zero, and a missing final line break fails there.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "text must end with CR LF";
  return lines;
}

TEST(PadRight, PadsNeverCuts) {
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("", 3), "   ");
  EXPECT_EQ(PadRight("abcdef", 4), "abcdef");
}

TEST(TlmReport, LayoutWithEmptyTexts) {
  const auto lines = Lines(TlmReportText({}));
  ASSERT_EQ(lines.size(), 39u);
  EXPECT_EQ(lines[0], "Tirvane-1 Telemetry Decoder   \xA9 tirvane-decoder authors");
  EXPECT_EQ(lines[0].size(), 55u);
  EXPECT_EQ(lines[1], std::string(55, '='));
  EXPECT_EQ(lines[2], "");
  for (std::size_t i = 3; i < 39; ++i) EXPECT_EQ(lines[i].size(), 106u) << i;
  // A row is a 32-wide name and 20 for value and unit, the 4-character bar, then 32 and 18 on the
  // right: 106 in total.
  EXPECT_EQ(lines[3], "uptime" + std::string(26, ' ') + std::string(20, ' ') + " |  " +
                          "reset counter" + std::string(19, ' ') + std::string(18, ' '));
  EXPECT_EQ(lines[38].substr(0, 9), "Elevation");
  EXPECT_EQ(lines[38].substr(42, 12), "deg        |");
  EXPECT_EQ(lines[38].substr(56, 12), "Illumination");
  EXPECT_EQ(lines[38].substr(98), "%       ");
}

TEST(TlmReport, LongValueTextsShiftTheRow) {
  TelemetryRecord record;
  record.values[0] = 123456;
  record.values[channel::kBootReason] = 195732;
  const auto lines = Lines(TlmReportText(RecordValueTexts(record, '.')));
  EXPECT_EQ(lines[3].substr(32, 21), "123456  (1d 10:17:36)");
  // The text has 21 characters for a value field of 10 and padding never cuts, so the rest moves
  // right by 11.
  EXPECT_EQ(lines[3].size(), 106u + 11);
  // Channel 3 stands on the right of row 2 and on the left of row 3.
  EXPECT_EQ(lines[5].substr(88), "No cmds for long time        ");
  EXPECT_EQ(lines[6].substr(32, 21), "No cmds for long time");
  EXPECT_EQ(lines[6].size(), 106u + 11);
}

}  // namespace
}  // namespace tirvane
