// The TLM report: the value panel as fixed-width text, name, value text and
// unit of two channels to a line, for the record on screen.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "decoder/telemetry_store.h"
#include "export/atomic_file.h"

namespace tirvane {

// 25 characters after the title; the © is one Windows-1252 byte.
inline constexpr std::string_view kTlmMakerNotice = "\xA9 tirvane-decoder authors";
inline constexpr std::string_view kTlmTitle = "Tirvane-1 Telemetry Decoder";

// The text followed by spaces up to `width`; a longer text is kept whole.
std::string PadRight(std::string_view text, std::size_t width);

// The 39 report lines with CR LF, from the value texts the panel shows.
std::string TlmReportText(const std::array<std::string, kChannelCount>& valueTexts);

WriteOutcome WriteTlmFile(const std::string& path,
                          const std::array<std::string, kChannelCount>& valueTexts,
                          const InputFiles* inputs = nullptr);

}  // namespace tirvane
