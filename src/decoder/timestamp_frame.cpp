#include "decoder/timestamp_frame.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace tirvane {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> ReadFieldNumber(std::string_view field) {
  // Blanks, tabs and line feeds may stand anywhere, even inside the number;
  // only a field that has them is copied without them.
  std::string squeezed;
  for (std::size_t k = 0; k < field.size(); ++k) {
    const char c = field[k];
    if (c == ' ' || c == '\t' || c == '\n') {
      squeezed.assign(field.substr(0, k));
      for (char d : field.substr(k + 1))
        if (d != ' ' && d != '\t' && d != '\n') squeezed.push_back(d);
      field = squeezed;
      break;
    }
  }
  const char* const begin = field.data();
  const char* const end = begin + field.size();
  const char* p = begin;

  // Longest prefix of the form [sign] digits [. digits] [E [sign] digits].
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  std::uint64_t mantissa = 0;
  int significant = 0;  // digits in mantissa, leading zeros not counted
  int scale = 0;        // power of ten that mantissa is to be multiplied with
  int digits = 0;
  bool exact = true;    // mantissa and scale give the value without rounding
  const auto takeDigits = [&](bool fraction) {
    for (; p < end && IsDigit(*p); ++p) {
      ++digits;
      if (significant == 19) {
        exact = false;
        continue;
      }
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
      if (mantissa) ++significant;
      if (fraction) --scale;
    }
  };
  takeDigits(false);
  if (p < end && *p == '.') {
    ++p;
    takeDigits(true);
  }
  if (digits == 0) return 0.0;
  const char* numberEnd = p;
  bool negativeExponent = false;
  if (p < end && (*p == 'E' || *p == 'e')) {
    const char* q = p + 1;
    if (q < end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
    if (q < end && IsDigit(*q)) {
      while (q < end && IsDigit(*q)) ++q;
      numberEnd = q;
      exact = false;  // rare in station texts: left to from_chars below
    }
  }

  // Station texts are short decimals such as "277.4": a mantissa below 2^53
  // divided by an exact power of ten is the correctly rounded double.
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (exact && mantissa < (std::uint64_t{1} << 53) && -scale <= 22) {
    const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[-scale];
    return negative ? -magnitude : magnitude;
  }

  double value = 0;
  const char* from = *begin == '+' ? begin + 1 : begin;  // from_chars takes no "+"
  const auto ec = std::from_chars(from, numberEnd, value).ec;
  // Too small for a double is 0; too large is refused.
  if (ec == std::errc::result_out_of_range) return negativeExponent ? std::optional(0.0) : std::nullopt;
  return ec == std::errc{} ? value : 0.0;
}

bool ReadTimestampFrame(FrameBytes frame, std::string& time, std::optional<std::int64_t>& timeMs,
                        StationValues& station) {
  station = {};
  timeMs.reset();
  std::string_view text;
  if (frame.size() > 1) text = {reinterpret_cast<const char*>(frame.data()) + 1, frame.size() - 1};

  if (text.size() == 8 && text.find("UTC") == std::string_view::npos) {
    std::uint64_t ms = 0;
    for (std::size_t i = 1; i <= 8; ++i) ms = ms << 8 | frame[i];
    if (auto utc = UtcTimeText(ms)) {
      time = std::move(*utc);
      timeMs = static_cast<std::int64_t>(ms);
      return true;
    }
    time.clear();
    return false;
  }

  if (const auto asy = text.find("asy: "); asy != std::string_view::npos)
    text.remove_prefix(asy + 5);

  // Field 1 is the time text; the station values follow it after ";".
  // Fields after the fourth are not looked at.
  std::array<std::string_view, 4> fields;
  std::size_t fieldCount = 0;
  for (std::size_t start = 0; fieldCount < fields.size();) {
    const auto semi = text.find(';', start);
    fields[fieldCount++] = text.substr(start, semi == std::string_view::npos ? semi : semi - start);
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }

  // Keep at most the 24 characters before "UTC" (date, time and milliseconds
  // as real stations write them) and "UTC" itself.
  std::string_view shown = fields[0];
  const auto utc = shown.find("UTC");
  time.clear();
  if (utc == std::string_view::npos) return false;
  if (utc >= 24) shown = shown.substr(utc - 24, 27);
  // The time text goes into every line of a record (panel, exports): a
  // control byte in it must not break or forge one.
  AppendShownText(shown, time);
  timeMs = TimeTextMs(time);

  for (std::size_t f = 1; f < fieldCount; ++f) station[f - 1] = ReadFieldNumber(fields[f]);
  return true;
}

bool ParseTimestampFrame(FrameBytes frame, FileState& state) {
  StationValues station;
  const bool hasTime = ReadTimestampFrame(frame, state.currentTimestamp, state.currentTimeMs, station);
  double* const targets[] = {&state.stationAzimuth, &state.stationElevation,
                             &state.stationIllumination};
  for (std::size_t k = 0; k < station.size(); ++k)
    if (station[k]) {
      *targets[k] = *station[k];
      state.stationGiven |= static_cast<std::uint8_t>(1u << k);
    }
  return hasTime;
}

void PendingTimeFrames::push(FrameBytes frame) {
  bytes_.insert(bytes_.end(), frame.begin(), frame.end());
  ends_[count_++] = bytes_.size();
}

std::optional<std::string_view> PendingTimeFrames::settle(FileState& state, bool wantShown) {
  std::optional<std::string_view> shown;
  double* const targets[] = {&state.stationAzimuth, &state.stationElevation,
                             &state.stationIllumination};
  // Every frame sets the time text (or clears it), so the newest decides
  // it; each station value comes from the newest frame that sets it.
  std::array<bool, 3> known{};
  std::size_t unknown = known.size();
  bool shownKnown = !wantShown;
  for (std::size_t i = count_; i-- > 0;) {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    const FrameBytes frame(bytes_.data() + begin, ends_[i] - begin);
    // An older frame's time is kept only while no newer one was shown.
    const bool newest = i + 1 == count_;
    std::string& time = newest ? state.currentTimestamp : shown ? unusedTime_ : olderTime_;
    std::optional<std::int64_t> olderMs;
    StationValues station;
    if (ReadTimestampFrame(frame, time, newest ? state.currentTimeMs : olderMs, station) && !shown) {
      shown = time;
      shownKnown = true;
    }
    for (std::size_t k = 0; k < station.size(); ++k) {
      if (known[k] || !station[k]) continue;
      *targets[k] = *station[k];
      state.stationGiven |= static_cast<std::uint8_t>(1u << k);
      known[k] = true;
      --unknown;
    }
    if (unknown == 0 && shownKnown) break;
  }
  clear();
  return shown;
}

}  // namespace tirvane
