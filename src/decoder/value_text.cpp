#include "decoder/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tirvane {
namespace {

template <std::size_t N>
std::optional<std::string_view> Lookup(const std::array<NamedCode, N>& table, double code) {
  for (const auto& entry : table)
    if (entry.code == code) return entry.name;
  return std::nullopt;
}

void SetDecimalMark(std::string& s, char decimalMark) {
  if (decimalMark == '.') return;
  if (const auto dot = s.find('.'); dot != std::string::npos) s[dot] = decimalMark;
}

bool AllZeroDigits(std::string_view s) {
  for (char c : s)
    if (c >= '1' && c <= '9') return false;
  return true;
}

std::string NonFinite(double v) { return std::isnan(v) ? "NaN" : v < 0 ? "-Inf" : "Inf"; }

}  // namespace

const std::array<NamedCode, 3> ModeNames = {{
    {3, "Nominal"},
    {4, "Mission"},
    {5, "Low Power"},
}};

const std::array<NamedCode, 5> BootReasonNames = {{
    {0x2E718, "Unexpected reboot"},
    {0x2F7C0, "Ground Command"},
    {0x2FC94, "No cmds for long time"},
    {0x2FCB0, "Hard Command"},
    {0x33E4C, "Battery critical"},
}};

std::string FormatWholeNumber(double v) {
  if (!std::isfinite(v)) return NonFinite(v);
  const double r = std::nearbyint(v);  // the default rounding mode: halves to even
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 0);
  std::string s(buf, res.ptr);
  if (s == "-0") s = "0";
  return s;
}

namespace {

// The exact value of v * 10^decimals rounded to a whole number, exact ties
// away from zero, while that number stays far below 2^52; nullopt beyond.
// The product v * m is the rounded p plus an error that Dekker's method
// gives exactly (m being a small whole number), and the whole part of p
// decides the result except where p is itself a half: there the error's
// sign says on which side of the half the exact product lies. Plain
// arithmetic only, so it runs as fast on processors without fma or a
// rounding instruction.
std::optional<std::int64_t> ScaledRounded(double v, int decimals) {
  constexpr double kScales[] = {1, 10, 100};
  if (decimals < 0 || decimals > 2 || !(std::abs(v) < 1e12)) return std::nullopt;
  const double m = kScales[decimals];
  const double p = v * m;
  const double split = 134217729.0 * v;  // 2^27 + 1: v = hi + lo, 26 bits each
  const double hi = split - (split - v);
  const double lo = v - hi;
  const double err = (hi * m - p) + lo * m;  // v * m - p, exactly
  std::int64_t n = static_cast<std::int64_t>(p);  // toward zero
  const double frac = p - static_cast<double>(n);  // exact below 2^52
  if (frac > 0.5 || (frac == 0.5 && err >= 0))
    ++n;
  else if (frac < -0.5 || (frac == -0.5 && err <= 0))
    --n;
  return n;
}

// Values beyond the fast range of ScaledRounded, and those that are no number.
std::string FixedBeyondFastRange(double v, int decimals, char decimalMark) {
  if (!std::isfinite(v)) return NonFinite(v);
  // An exact tie at 1 decimal is an odd multiple of 1/4, at 2 decimals one
  // of 1/8 (scaling by a power of two is exact); it is written with one more
  // decimal, exactly, and rounded away from zero by hand. Anything else is
  // not a tie and to_chars rounds it correctly.
  const double scaled = std::ldexp(v, decimals + 1);
  const bool tie = std::abs(scaled) < 0x1p53 && scaled == std::trunc(scaled) &&
                   std::fmod(scaled, 2) != 0;
  char buf[400];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals + (tie ? 1 : 0));
  std::string s(buf, res.ptr);
  if (tie) {
    s.pop_back();  // the 5
    if (s.back() == '.') s.pop_back();
    std::size_t i = s.size();
    while (i > 0 && (s[i - 1] == '9' || s[i - 1] == '.')) {
      if (s[i - 1] == '9') s[i - 1] = '0';
      --i;
    }
    if (i == 0 || s[i - 1] == '-')
      s.insert(i, 1, '1');
    else
      ++s[i - 1];
  }
  if (s[0] == '-' && AllZeroDigits(s)) s.erase(0, 1);
  SetDecimalMark(s, decimalMark);
  return s;
}

}  // namespace

void AppendFixed(double v, int decimals, char decimalMark, std::string& out) {
  const auto scaled = ScaledRounded(v, decimals);
  if (!scaled) {
    out += FixedBeyondFastRange(v, decimals, decimalMark);
    return;
  }
  // A result of zero carries no minus sign.
  std::uint64_t n =
      *scaled < 0 ? 0 - static_cast<std::uint64_t>(*scaled) : static_cast<std::uint64_t>(*scaled);
  char digits[24];
  char* p = digits + sizeof digits;
  for (int d = 0; d < decimals; ++d, n /= 10) *--p = static_cast<char>('0' + n % 10);
  if (decimals > 0) *--p = decimalMark;
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  if (*scaled < 0) *--p = '-';
  out.append(p, digits + sizeof digits);
}

std::string FormatFixed(double v, int decimals, char decimalMark) {
  std::string s;
  AppendFixed(v, decimals, decimalMark, s);
  return s;
}

std::string FormatGeneral(double v, char decimalMark) {
  if (!std::isfinite(v)) return NonFinite(v);
  if (v == 0) return "0";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  if (const auto e = s.find('e'); e != std::string::npos) s[e] = 'E';
  SetDecimalMark(s, decimalMark);
  return s;
}

std::string FormatUptime(std::uint64_t s) {
  const std::uint64_t days = s / 86400;
  const unsigned hours = static_cast<unsigned>(s % 86400 / 3600);
  const unsigned minutes = static_cast<unsigned>(s % 3600 / 60);
  const unsigned seconds = static_cast<unsigned>(s % 60);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%llud %02u:%02u:%02u", static_cast<unsigned long long>(days),
                hours, minutes, seconds);
  return buf;
}

std::optional<std::string_view> ModeName(double code) { return Lookup(ModeNames, code); }

std::optional<std::string_view> BootReasonName(double code) {
  return Lookup(BootReasonNames, code);
}

std::string FormatChannelValue(ChannelIndex channel, double v, char decimalMark) {
  if (std::isnan(v)) return {};  // no value
  switch (ChannelTable[static_cast<std::size_t>(channel)].format) {
    case ChannelFormat::UptimeText: {
      const std::string whole = FormatWholeNumber(v);
      if (!(v >= 0 && v < 0x1p64)) return whole;  // never from a frame: only 32 bits
      return whole + "  (" + FormatUptime(static_cast<std::uint64_t>(std::nearbyint(v))) + ")";
    }
    case ChannelFormat::WholeNumber:
      return FormatWholeNumber(v);
    case ChannelFormat::ModeName:
      if (const auto name = ModeName(v)) return std::string(*name);
      return FormatWholeNumber(v);
    case ChannelFormat::BootReasonName:
      if (const auto name = BootReasonName(v)) return std::string(*name);
      return FormatWholeNumber(v);
    case ChannelFormat::OneDecimal:
      return FormatFixed(v, 1, decimalMark);
    case ChannelFormat::TwoDecimals:
      return FormatFixed(v, 2, decimalMark);
  }
  return {};
}

std::array<std::string, kChannelCount> RecordValueTexts(const TelemetryRecord& record,
                                                        char decimalMark) {
  std::array<std::string, kChannelCount> texts;
  for (ChannelIndex i = 0; i < kChannelCount; ++i)
    texts[static_cast<std::size_t>(i)] =
        FormatChannelValue(i, record.values[static_cast<std::size_t>(i)], decimalMark);
  return texts;
}

std::array<std::string, kChannelCount> ShownValueTexts(const TelemetryRecord& record,
                                                       char decimalMark) {
  std::array<std::string, kChannelCount> texts = RecordValueTexts(record, decimalMark);
  for (ChannelIndex i = channel::kAzimuth; i <= channel::kIllumination; ++i)
    if (!HasValue(record, i)) texts[static_cast<std::size_t>(i)].clear();
  return texts;
}

std::string StoredValueText(const TelemetryRecord& record, ChannelIndex channel, char decimalMark) {
  if (!HasValue(record, channel)) return {};
  switch (ChannelTable[static_cast<std::size_t>(channel)].format) {
    case ChannelFormat::UptimeText:
    case ChannelFormat::ModeName:
    case ChannelFormat::BootReasonName:
      return FormatChannelValue(channel, record.values[static_cast<std::size_t>(channel)], decimalMark);
    default:
      return FormatFixed(record.values[static_cast<std::size_t>(channel)], 2, decimalMark);
  }
}

std::string RecordCounterText(int shown, int recordCount) {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal
  // plus a string at -O3.
  std::string text = "#";
  return text.append(std::to_string(shown)).append(" / ").append(std::to_string(recordCount));
}

std::string ChannelCaption(ChannelIndex channel) {
  const auto& info = ChannelTable[static_cast<std::size_t>(channel)];
  std::string caption(info.name);
  if (!info.unit.empty()) {
    caption += " (";
    caption += info.unit;
    caption += ')';
  }
  return caption;
}

std::string ChartCategoryLabel(int recordNumber, std::string_view timestamp) {
  // Hour and minute of the time of day, whatever the text's shape: the
  // 13-characters rule below cut "-17 1" out of a date without milliseconds.
  if (const auto time = TimeOfDayBeforeUtc(timestamp)) return std::string(time->substr(0, 5));
  const auto utc = timestamp.find("UTC");
  if (utc == std::string_view::npos || utc < 13) return std::to_string(recordNumber);
  return std::string(timestamp.substr(utc - 13, 5));
}

std::optional<int> ChartLabelSpacing(int recordCount) {
  if (recordCount <= 40) return std::nullopt;
  return static_cast<int>(std::nearbyint(recordCount / 40.0));
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The length of the sequence this byte begins, and the least code
    // point it may stand for (no overlong forms).
    const std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t point = length == 1 ? c : c & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = point << 6 | (next & 0x3Fu);
    }
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace tirvane
