/*
 * Finds control characters in UTF-8 text and writes them out visibly. ControlAt is the one test
 * behind the rest: WithoutControls stops at its first hit, and ControlsEscaped also uses the
 * length it returns to decode the character and step over it.
 */
#include "keyfile/plain_text.h"

#include <cstdint>

namespace tirvane {

std::size_t ControlAt(std::string_view text, std::size_t i) {
  // Reads 0 past the end, which fits none of the continuation ranges below, so a cut-off sequence
  // is no control. The index i itself must lie inside the text.
  const auto byte = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
  const unsigned c = byte(0);
  if (c < 0x20 || c == 0x7F) return 1;
  if (c == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return 2;
  if (c == 0xE2 && byte(1) == 0x80) {
    const unsigned d = byte(2);
    if (d == 0x8E || d == 0x8F || (d >= 0xA8 && d <= 0xAE)) return 3;  // U+200E, U+200F, U+2028 to U+202E
  }
  if (c == 0xE2 && byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9) return 3;  // U+2066 to U+2069
  return 0;
}

bool WithoutControls(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (ControlAt(text, i)) return false;
  return true;
}

std::string ControlsEscaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = ControlAt(text, i);
    if (n == 0) {
      out += text[i++];
      continue;
    }
    const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i + k])); };
    if (n == 1) {
      out += "\\x";
      out += kHex[b(0) >> 4];
      out += kHex[b(0) & 15];
    } else {
      const std::uint32_t point = n == 2 ? (b(0) & 0x1F) << 6 | (b(1) & 0x3F)
                                         : (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
      out += "\\u{";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[point >> shift & 15];
      out += "}";
    }
    i += n;
  }
  return out;
}

}  // namespace tirvane
