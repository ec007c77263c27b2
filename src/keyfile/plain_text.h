// Text that people and the network hand us, shown in a message or kept as
// a name: the characters that would break a line, act on a terminal or
// turn the text around are told apart here, for every reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tirvane {

// The length in bytes of the control character that begins at text[i], or
// 0: the C0 controls, DEL, the C1 controls (U+0080 to U+009F, NEL among
// them), the line and paragraph separators, and the marks and overrides of
// direction (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069). The text
// is UTF-8; a byte that begins no sequence is no control.
std::size_t ControlAt(std::string_view text, std::size_t i);

// True when the text holds no control character.
bool WithoutControls(std::string_view text);

// The text with each control character written out: \xHH for a byte
// below 0x80, \u{HHHH} for the others.
std::string ControlsEscaped(std::string_view text);

}  // namespace tirvane
