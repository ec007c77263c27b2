// The calendar and the time of day: days of the Gregorian calendar, dates
// and times read from text, and milliseconds since 1970 as UTC time text.
// Plain standard C++ beneath the decoder, the orbits and SiDS alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tirvane {

// Whether year, month and day name a day of the Gregorian calendar
// (29 February only in leap years).
bool IsCalendarDate(int year, int month, int day);

// A date and time of day read from "YYYY-MM-DD?HH:MM:SS" at the start of a
// text, each digit where it belongs, one of `separators` between date and
// time: nullopt when the shape is not there, the date is not a day of the
// calendar, or the time not one of a day (seconds up to `lastSecond`, 60
// where a leap second may come).
struct CivilTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
std::optional<CivilTime> ReadCivilTime(std::string_view text, std::string_view separators, int lastSecond);

// Days from 1970-01-01 to a date of the calendar (negative before it).
long long DaysFromCivil(int year, int month, int day);

// The time of day ("10:23:45.263", "10:23:45", "10:23") that stands last
// before "UTC" in a time text, if one does.
std::optional<std::string_view> TimeOfDayBeforeUtc(std::string_view timestamp);

// The reception time of a time text "YYYY-MM-DD HH:MM:SS[.fff] UTC" as
// seconds since 1970-01-01 00:00:00 UTC; nullopt for a text without a full
// date and time before "UTC" (such records have no place on a time axis).
std::optional<double> TimeTextSeconds(std::string_view timestamp);
// The same to the nearest millisecond: the time a frame is kept and sent
// with.
std::optional<std::int64_t> TimeTextMs(std::string_view timestamp);

// "YYYY-MM-DD HH:MM:SS.mmm UTC" for milliseconds since 1970 (UTC, leap
// seconds not counted); nullopt after the year 9999.
std::optional<std::string> UtcTimeText(std::uint64_t millisecondsSince1970);

// Milliseconds since 1970 as the program shows a time to a unit: to the
// millisecond "2014-11-17 10:20:30.123 UTC", to the second "2014-11-17
// 10:20:30 UTC", to the minute "2014-11-17 10:20 UTC" (each without " UTC"
// when withUtc is false), to the day "2014-11-17". The time is taken to
// the unit by the rounding named: Nearest (a half rounds up), as computed
// times are shown (passes, the sky, positions), or Down, as a time that
// stands for all of its unit is (a span that starts on a minute, an
// element set's day). Empty before 1970 or after the year 9999.
enum class TimeUnit : std::int64_t { Millisecond = 1, Second = 1000, Minute = 60'000, Day = 86'400'000 };
enum class TimeRounding { Nearest, Down };
std::string UtcText(double millisecondsSince1970, TimeUnit unit, TimeRounding rounding, bool withUtc = true);

// ISO 8601 in UTC, as machines exchange times: to the millisecond
// ("2026-06-01T10:00:00.000Z"), or to a unit down ("2026-06-01T10:00:00Z");
// empty where UtcText is.
std::string IsoUtcText(std::int64_t millisecondsSince1970, TimeUnit unit = TimeUnit::Millisecond);
// "YYYY-MM-DDTHH:MM:SS" with up to three decimals of the second and "Z"
// (a space in place of the T, and no decimals, taken too) as milliseconds
// since 1970; nullopt for any other text, or a time that is none.
std::optional<std::int64_t> ReadIsoUtc(std::string_view text);

}  // namespace tirvane
