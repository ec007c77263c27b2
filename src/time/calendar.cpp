/*
 * Converts between calendar dates, UTC time text and counts since 1970, holding no state. Text is
 * checked for its shape first and its ranges after: ReadIsoUtc goes through ReadCivilTime,
 * TimeTextMs through TimeTextSeconds and TimeOfDayBeforeUtc, and both paths end in DaysFromCivil.
 * The other way, UtcText rounds the time and trims what UtcTimeText writes, and IsoUtcText
 * reshapes that text. Input that cannot be read or shown comes back as nullopt or an empty string.
 */
#include "time/calendar.h"

#include <cmath>

namespace tirvane {

bool IsCalendarDate(int year, int month, int day) {
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month test comes first because it guards the index into kDays. Century years are leap only
  // when divisible by 400: 2000 has a 29 February, 1900 has none.
  return month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<CivilTime> ReadCivilTime(std::string_view text, std::string_view separators, int lastSecond) {
  // In the shape a 0 stands for any digit and the blank for any one of the separators. Only these
  // 19 characters are judged; what follows them is left to the caller.
  constexpr std::string_view kShape = "0000-00-00 00:00:00";
  if (text.size() < kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char c = text[i];
    const bool fits = kShape[i] == '0'   ? c >= '0' && c <= '9'
                      : kShape[i] == ' ' ? separators.find(c) != std::string_view::npos
                                         : c == kShape[i];
    if (!fits) return std::nullopt;
  }
  const auto field = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const CivilTime t{field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2), field(17, 2)};
  if (!IsCalendarDate(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > lastSecond)
    return std::nullopt;
  return t;
}

// H. Hinnant's days_from_civil.
long long DaysFromCivil(int year, int month, int day) {
  // The year is counted from March, so a leap day falls at its end and the month formula needs no
  // leap case. 1970-01-01 becomes y 1969, era 4, yoe 369, doy 306 and doe 135,080; 4 * 146,097 +
  // 135,080 - 719,468 = 0.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<long long>(era) * 146097 + doe - 719468;
}

std::optional<std::string> UtcTimeText(std::uint64_t ms) {
  constexpr std::uint64_t kMsPerDay = 86'400'000;
  // Days to a civil date (proleptic Gregorian), after H. Hinnant's
  // days_from_civil inverse, in unsigned arithmetic from 1970-01-01.
  const std::uint64_t days = ms / kMsPerDay;
  if (days > 2'932'896) return std::nullopt;  // 9999-12-31 is day 2,932,896
  const std::uint64_t msOfDay = ms % kMsPerDay;
  const std::uint64_t z = days + 719'468;
  const std::uint64_t era = z / 146'097;
  const std::uint64_t doe = z - era * 146'097;
  // The terms take out the leap days gone by in the era. Its last day, doe 146,096, gives 146,096
  // - 100 + 4 - 1 = 145,999 and so year 399; without the last term it would be 400, one past the
  // era.
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  const unsigned year = static_cast<unsigned>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  // Written digit by digit: queries write millions of these.
  std::string text = "0000-00-00 00:00:00.000 UTC";
  const auto put = [&](std::size_t end, unsigned value, int digits) {
    // Digits go in from the right, the last one just before end: put(23, 45, 3) writes 045 at
    // positions 20 to 22.
    for (int i = 1; i <= digits; ++i, value /= 10) text[end - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  };
  put(4, year, 4);
  put(7, month, 2);
  put(10, day, 2);
  put(13, static_cast<unsigned>(msOfDay / 3'600'000), 2);
  put(16, static_cast<unsigned>(msOfDay / 60'000 % 60), 2);
  put(19, static_cast<unsigned>(msOfDay / 1000 % 60), 2);
  put(23, static_cast<unsigned>(msOfDay % 1000), 3);
  return text;
}

std::optional<std::string_view> TimeOfDayBeforeUtc(std::string_view timestamp) {
  const auto utc = timestamp.find("UTC");
  if (utc == std::string_view::npos) return std::nullopt;
  std::string_view before = timestamp.substr(0, utc);
  while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
  const auto blank = before.find_last_of(' ');
  const std::string_view time = blank == std::string_view::npos ? before : before.substr(blank + 1);
  const auto digit = [&](std::size_t i) { return time[i] >= '0' && time[i] <= '9'; };
  if (time.size() < 5 || !digit(0) || !digit(1) || time[2] != ':' || !digit(3) || !digit(4))
    return std::nullopt;
  // The view points into timestamp's own characters; TimeTextSeconds relies on that to find the
  // date.
  return time;
}

std::optional<double> TimeTextSeconds(std::string_view timestamp) {
  const auto time = TimeOfDayBeforeUtc(timestamp);
  if (!time || time->size() < 8 || (*time)[5] != ':') return std::nullopt;
  // The date stands just before the time of day, one blank between.
  const std::size_t at = static_cast<std::size_t>(time->data() - timestamp.data());
  // Ten characters of date and a blank must fit before the time. A text with no blank gives 0 here
  // and is refused too.
  if (at < 11) return std::nullopt;
  const std::string_view date = timestamp.substr(at - 11, 10);
  const auto number = [](std::string_view text, int& out) {
    out = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return !text.empty();
  };
  int year, month, day, hour, minute, second;
  // The order matters: each number is set by its own call before the range tests read it, and the
  // first failure ends the chain.
  if (date[4] != '-' || date[7] != '-' || !number(date.substr(0, 4), year) ||
      !number(date.substr(5, 2), month) || !number(date.substr(8, 2), day) ||
      !number(time->substr(0, 2), hour) || !number(time->substr(3, 2), minute) ||
      !number(time->substr(6, 2), second) || month < 1 || month > 12 || day < 1 || day > 31 ||
      hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  double fraction = 0;
  if (time->size() > 9 && (*time)[8] == '.') {
    double scale = 0.1;
    for (const char c : time->substr(9)) {
      if (c < '0' || c > '9') break;
      fraction += (c - '0') * scale;
      scale /= 10;
    }
  }
  const long long days = DaysFromCivil(year, month, day);
  return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second) + fraction;
}

std::optional<std::int64_t> TimeTextMs(std::string_view timestamp) {
  const auto seconds = TimeTextSeconds(timestamp);
  if (!seconds) return std::nullopt;
  // The seconds are a binary fraction, so plain truncation could fall a millisecond short.
  return static_cast<std::int64_t>(std::llround(*seconds * 1000));
}

std::string UtcText(double ms, TimeUnit unit, TimeRounding rounding, bool withUtc) {
  // The negated test refuses NaN as well as negative times.
  if (!(ms >= 0) || ms > 1e15) return {};
  const auto size = static_cast<std::int64_t>(unit);
  const double units = ms / static_cast<double>(size);
  // Rounding comes before the text is made, so it carries: 86,399,600 ms to the nearest second is
  // 1970-01-02 00:00:00, while Down gives 23:59:59 of the day before.
  const double taken = rounding == TimeRounding::Nearest ? std::floor(units + 0.5) : std::floor(units);
  std::optional<std::string> text = UtcTimeText(static_cast<std::uint64_t>(taken) * static_cast<std::uint64_t>(size));
  if (!text) return {};
  // "YYYY-MM-DD HH:MM:SS.mmm UTC"
  switch (unit) {
    case TimeUnit::Millisecond: break;
    case TimeUnit::Second: text->erase(19, 4); break;
    case TimeUnit::Minute: text->erase(16, 7); break;
    case TimeUnit::Day: return text->substr(0, 10);
  }
  if (!withUtc) text->erase(text->size() - 4);
  return *text;
}

std::string IsoUtcText(std::int64_t ms, TimeUnit unit) {
  std::string text = UtcText(static_cast<double>(ms), unit, TimeRounding::Down, false);
  if (text.size() <= 10) return text;  // none, or a day alone
  text[10] = 'T';
  return text + 'Z';
}

std::optional<std::int64_t> ReadIsoUtc(std::string_view text) {
  const std::optional<CivilTime> t = ReadCivilTime(text, "T ", 59);
  if (!t) return std::nullopt;
  std::string_view rest = text.substr(19);
  int ms = 0;
  if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0 || digits > 3) return std::nullopt;
    // Missing decimals count as zeros: .5 is 500 ms and .05 is 50.
    for (std::size_t i = 0; i < 3; ++i) ms = ms * 10 + (i < digits ? rest[i] - '0' : 0);
    rest.remove_prefix(digits);
  }
  if (rest != "Z") return std::nullopt;
  // Adding ms holds before 1970 too: 1969-12-31T23:59:59.999Z is -1000 + 999 = -1.
  return (((DaysFromCivil(t->year, t->month, t->day) * 24 + t->hour) * 60 + t->minute) * 60 + t->second) * 1000LL + ms;
}

}  // namespace tirvane
