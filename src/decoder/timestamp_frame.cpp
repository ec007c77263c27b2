#include "timestamp_frame.h"

#include <charconv>
#include <vector>

namespace tirvane {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> ReadFieldNumber(std::string_view field) {
  std::string s;
  s.reserve(field.size());
  for (char c : field)
    if (c != ' ' && c != '\t' && c != '\n') s.push_back(c);

  // Longest prefix of the form [sign] digits [. digits] [E [sign] digits].
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t mantissaStart = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  std::size_t digits = i - mantissaStart;
  if (i < s.size() && s[i] == '.') {
    const std::size_t fractionStart = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    digits += i - fractionStart;
  }
  if (digits == 0) return 0.0;
  std::size_t end = i;
  bool negativeExponent = false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negativeExponent = s[j++] == '-';
    const std::size_t exponentStart = j;
    while (j < s.size() && IsDigit(s[j])) ++j;
    if (j > exponentStart)
      end = j;
    else
      negativeExponent = false;
  }

  // from_chars takes no leading "+".
  const std::size_t from = s[0] == '+' ? 1 : 0;
  double value = 0;
  const auto [rest, ec] = std::from_chars(s.data() + from, s.data() + end, value);
  // A magnitude too small for a double is 0; one too large is refused.
  if (ec == std::errc::result_out_of_range) return negativeExponent ? std::optional(0.0) : std::nullopt;
  if (ec != std::errc{}) return 0.0;
  return value;
}

bool ParseTimestampFrame(FrameBytes frame, FileState& state) {
  std::string_view text;
  if (frame.size() > 1) text = {reinterpret_cast<const char*>(frame.data()) + 1, frame.size() - 1};

  if (const auto asy = text.find("asy: "); asy != std::string_view::npos)
    text.remove_prefix(asy + 5);

  // Field 1 is the time text; the station values follow it after ";".
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const auto semi = text.find(';', start);
    fields.push_back(text.substr(start, semi == std::string_view::npos ? semi : semi - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }

  // Keep at most the 24 characters before "UTC" (date, time and milliseconds
  // as real stations write them) and "UTC" itself.
  std::string_view time = fields[0];
  const auto utc = time.find("UTC");
  if (utc == std::string_view::npos) {
    state.currentTimestamp.clear();
    return false;
  }
  if (utc >= 24) time = time.substr(utc - 24, 27);
  state.currentTimestamp.assign(time);

  double* const targets[] = {&state.station.azimuth, &state.station.elevation,
                             &state.station.illumination};
  for (std::size_t f = 1; f < fields.size() && f <= 3; ++f)
    if (const auto v = ReadFieldNumber(fields[f])) *targets[f - 1] = *v;
  return true;
}

}  // namespace tirvane
