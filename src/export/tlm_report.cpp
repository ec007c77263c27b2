#include "export/tlm_report.h"

#include "export/csv_export.h"

namespace tirvane {

std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string TlmReportText(const std::array<std::string, kChannelCount>& valueTexts) {
  static_assert(kTlmTitle.size() + 3 + kTlmMakerNotice.size() == 55);
  std::string text(kTlmTitle);
  text += "   ";
  text += kTlmMakerNotice;
  text += "\r\n";
  text += std::string(55, '=') + "\r\n";
  text += "\r\n";
  // The rows step by one channel: every channel but the first and the last
  // stands twice, on the right of one row and on the left of the next.
  for (std::size_t i = 0; i + 1 < kChannelCount; ++i) {
    const auto& left = ChannelTable[i];
    const auto& right = ChannelTable[i + 1];
    text += PadRight(left.name, 32);
    text += PadRight(valueTexts[i], 10);
    text += PadRight(left.unit, 10);
    text += " |  ";
    text += PadRight(right.name, 32);
    text += PadRight(valueTexts[i + 1], 10);
    text += PadRight(right.unit, 8);
    text += "\r\n";
  }
  return text;
}

WriteOutcome WriteTlmFile(const std::string& path,
                          const std::array<std::string, kChannelCount>& valueTexts,
                          const InputFiles* inputs) {
  return WriteWholeFile(path, TlmReportText(valueTexts), inputs);
}

}  // namespace tirvane
