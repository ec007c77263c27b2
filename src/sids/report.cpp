/*
 * Reads url-encoded reception reports into SidsReport, writes them back as text, and builds them
 * from frames received here. ParseSidsReport gathers the fields of query and body in one map, then
 * checks them one by one and stops at the first error, so a report comes out whole or not at all.
 * SidsReportFields writes the same fields in a form the parser takes. Inside a report, times are
 * UTC milliseconds since 1970, the frame is raw bytes, and west and south are negative degrees.
 */
#include "sids/report.h"

#include "decoder/frame_dispatch.h"
#include "decoder/timestamp_frame.h"
#include "keyfile/plain_text.h"
#include "decoder/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

namespace tirvane {
namespace {

// Gives 0 to 15, or -1 for any other character; callers must test for the negative before
// combining two digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41+b" is "A b"; nullopt for a "%" without two hexadecimal digits.
std::optional<std::string> UrlDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text: "%4" has size 2, so at i = 0 the test 2 >= 2 refuses
      // it. For "%41" the digits give 4 * 16 + 1 = 65, "A".
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The fields of one url-encoded text into `fields`; an error text or empty.
std::string ReadFields(std::string_view text, const char* where, std::map<std::string, std::string>& fields) {
  // Takes one pair off the front each round. In "a=1&&b" the empty pair is skipped and b, having
  // no "=", gets an empty value.
  while (!text.empty()) {
    const auto amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    const auto name = UrlDecoded(pair.substr(0, eq));
    const auto value = UrlDecoded(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!name || !value) return std::string("a field of the ") + where + " is not url-encoded";
    // Measured after decoding, so "%41" counts as one byte.
    if (value->size() > kMaxFieldBytes) return "the field " + *name + " is too long";
    // emplace leaves an earlier value in place. The same name with the same value is accepted,
    // also when one stands in the query and the other in the body, since both calls fill one map.
    const auto [at, added] = fields.emplace(*name, *value);
    if (!added && at->second != *value) return "the field " + *name + " is given twice, not the same";
  }
  return {};
}

// Returns a view into the caller's text, which must outlive it. Line breaks are not trimmed.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole text must be one finite number: "12x" is refused because the reading stops early, and
// "inf" and "nan", which from_chars accepts, fail the isfinite test. A leading "+" is removed
// first because from_chars does not take one.
std::optional<double> Number(std::string_view s) {
  s = Trimmed(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "8.95564E", "8.95564W", "-8.95564": degrees east (or north with N and S).
std::optional<double> Coordinate(std::string_view s, char positive, char negative, double limit) {
  // "8.95564W" loses its letter and becomes -1 * 8.95564, while "-8.95564" has no letter and keeps
  // its own sign. Letters count in upper case only; a lower-case one stays in the text and makes
  // Number fail.
  s = Trimmed(s);
  double sign = 1;
  if (!s.empty() && (s.back() == positive || s.back() == negative)) {
    sign = s.back() == negative ? -1 : 1;
    s.remove_suffix(1);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;  // "-8E" says it twice
  }
  const auto v = Number(s);
  if (!v || std::fabs(*v) > limit) return std::nullopt;
  return sign * *v;
}


// "YYYY-MM-DDTHH:MM:SS[.fraction]Z" (or "+00:00" for "Z"), UTC.
std::optional<std::int64_t> Timestamp(std::string_view s) {
  s = Trimmed(s);
  // A time without a UTC mark, or with another offset such as "+02:00", is refused rather than
  // read as UTC.
  if (s.ends_with("+00:00")) s.remove_suffix(6);
  else if (s.ends_with('Z') || s.ends_with('z')) s.remove_suffix(1);
  else return std::nullopt;
  const std::optional<CivilTime> t = ReadCivilTime(s, "Tt ", 60);
  if (!t || t->year < 1970) return std::nullopt;
  std::int64_t ms = 0;
  // What follows the first 19 characters. This relies on ReadCivilTime having accepted the text,
  // as substr throws when the start lies past the end.
  std::string_view fraction = s.substr(std::string_view("YYYY-MM-DDTHH:MM:SS").size());
  if (!fraction.empty()) {
    // The size includes the dot, so one to nine digits are taken.
    if (fraction.front() != '.' || fraction.size() < 2 || fraction.size() > 10) return std::nullopt;
    fraction.remove_prefix(1);
    // Weights run 100, 10, 1 and then 0: ".5" gives 500, and ".1239" gives 100 + 20 + 3 = 123,
    // further digits being checked but not counted.
    int scale = 100;
    for (const char c : fraction) {
      if (c < '0' || c > '9') return std::nullopt;
      ms += (c - '0') * scale;
      scale /= 10;
    }
  }
  // Day count 1 at 01:02:03.5 gives (1 * 24 + 1) * 60 + 2 = 1502 minutes, or 90,120,000 ms, plus
  // 3000 and 500: 90,123,500. A second of 60 is counted as 59, so a leap second stays within its
  // own minute.
  return ((DaysFromCivil(t->year, t->month, t->day) * 24 + t->hour) * 60 + t->minute) * 60'000 +
         static_cast<std::int64_t>(std::min(t->second, 59)) * 1000 + ms;
}

}  // namespace

// A report may come in the query, in the body, or split between them. On failure the result holds
// no report and the text of the first error found.
SidsParse ParseSidsReport(std::string_view query, std::string_view body) {
  SidsParse parse;
  std::map<std::string, std::string> fields;
  if (auto e = ReadFields(query, "query", fields); !e.empty()) return {std::nullopt, e};
  if (auto e = ReadFields(body, "body", fields); !e.empty()) return {std::nullopt, e};
  const auto get = [&](const char* name) -> const std::string* {
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
  };
  // Has to come before the checks below, which dereference get's result for these seven names
  // without testing it. The optional fields further down are tested for null instead.
  for (const char* required : {"noradID", "source", "timestamp", "frame", "locator", "longitude", "latitude"})
    if (!get(required)) return {std::nullopt, std::string(required) + " is missing"};

  SidsReport r;
  int norad = 0;
  const std::string_view noradText = Trimmed(*get("noradID"));
  // The number must fill the trimmed text, so "25544" passes while "25544a" and "+25544" do not.
  // One too large for an int is reported through ec.
  const auto [end, ec] = std::from_chars(noradText.data(), noradText.data() + noradText.size(), norad);
  if (noradText.empty() || ec != std::errc() || end != noradText.data() + noradText.size() || norad < 1 ||
      norad > 339999)
    return {std::nullopt, "noradID is not a catalog number"};
  r.noradId = norad;

  r.source = std::string(Trimmed(*get("source")));
  // The limit is in bytes, after decoding and trimming, so a name in non-ASCII letters may hold
  // fewer than 64 characters.
  if (r.source.empty() || r.source.size() > 64 || !IsUtf8(r.source))
    return {std::nullopt, "source is not a station's name"};
  if (!WithoutControls(r.source) || r.source.find_first_of(";,") != std::string::npos)
    return {std::nullopt, "source is not a station's name"};

  const auto time = Timestamp(*get("timestamp"));
  if (!time) return {std::nullopt, "timestamp is not YYYY-MM-DDTHH:MM:SS.sssZ"};
  r.timeMs = *time;

  // Holds the first digit of a byte until its second comes, and -1 between bytes. "8A" stores 8,
  // then adds 8 * 16 + 10 = 138. Blanks are skipped anywhere, even between the two digits, and a
  // digit still held after the loop means an odd count.
  int high = -1;
  for (const char c : *get("frame")) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    const int d = HexDigit(c);
    if (d < 0) return {std::nullopt, "frame is not hexadecimal"};
    if (high < 0) {
      high = d;
    } else {
      r.frame.push_back(static_cast<std::uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  if (high >= 0) return {std::nullopt, "frame has an odd number of hexadecimal digits"};
  if (r.frame.empty()) return {std::nullopt, "frame is empty"};
  if (r.frame.size() > kMaxSidsFrameBytes) return {std::nullopt, "frame is too long"};

  if (Trimmed(*get("locator")) != "longLat") return {std::nullopt, "locator is not longLat"};
  const auto longitude = Coordinate(*get("longitude"), 'E', 'W', 180);
  if (!longitude) return {std::nullopt, "longitude is not one"};
  const auto latitude = Coordinate(*get("latitude"), 'N', 'S', 90);
  if (!latitude) return {std::nullopt, "latitude is not one"};
  r.longitude = *longitude;
  r.latitude = *latitude;

  // An optional field that is absent or blank leaves the value unset, but one that is filled in
  // wrongly refuses the whole report. The same holds for elevation and fDown.
  if (const std::string* a = get("azimuth"); a && !Trimmed(*a).empty()) {
    r.azimuth = Number(*a);
    // Number has already refused NaN, for which both range comparisons would be false.
    if (!r.azimuth || *r.azimuth < -360 || *r.azimuth > 360) return {std::nullopt, "azimuth is not a number of degrees"};
  }
  if (const std::string* e = get("elevation"); e && !Trimmed(*e).empty()) {
    r.elevation = Number(*e);
    if (!r.elevation || std::fabs(*r.elevation) > 90) return {std::nullopt, "elevation is not a number of degrees"};
  }
  if (const std::string* f = get("fDown"); f && !Trimmed(*f).empty()) {
    r.frequencyHz = Number(*f);
    if (!r.frequencyHz || *r.frequencyHz < 0) return {std::nullopt, "fDown is not a frequency"};
  }
  if (const std::string* t = get("tncPort")) r.tncPort = *t;
  if (const std::string* v = get("version")) r.version = *v;
  parse.report = std::move(r);
  return parse;
}

// Times before 1970 are written as 1970's first moment.
std::string SidsTimestamp(std::int64_t timeMs) {
  // "2026-12-13 06:50:01.123 UTC" as "2026-12-13T06:50:01.123Z".
  std::string text = UtcTimeText(static_cast<std::uint64_t>(std::max<std::int64_t>(timeMs, 0))).value_or("");
  if (text.size() < 4) return text;
  // Positions count on the layout shown above: the blank between date and time is at index 10, and
  // " UTC" is the last four characters.
  text[10] = 'T';
  text.replace(text.size() - 4, 4, "Z");
  return text;
}

namespace {

// A blank becomes "%20" and a "+" becomes "%2B", so UrlDecoded gives back the same bytes. The loop
// variable is unsigned because a negative char would be widened and printed as more than two
// digits.
std::string UrlEncoded(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Fixed notation without an exponent: 8.95564 with 6 places is "8.955640".
std::string Decimal(double v, int places) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, v);
  return text;
}

}  // namespace

// The direction is written as a letter and the number without its sign, because Coordinate refuses
// both together: -8.95564 becomes "8.955640W". The hexadecimal frame needs no url-encoding.
std::string SidsReportFields(const SidsReport& r) {
  std::string frame;
  for (const std::uint8_t b : r.frame) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", b);
    frame += hex;
  }
  std::string text = "noradID=" + std::to_string(r.noradId) + "&source=" + UrlEncoded(r.source) +
                     "&timestamp=" + UrlEncoded(SidsTimestamp(r.timeMs)) + "&frame=" + frame +
                     "&locator=longLat&longitude=" + Decimal(std::fabs(r.longitude), 6) +
                     (r.longitude < 0 ? "W" : "E") + "&latitude=" + Decimal(std::fabs(r.latitude), 6) +
                     (r.latitude < 0 ? "S" : "N");
  // Unset values are left out rather than sent empty. Angles are rounded to hundredths of a degree
  // and the frequency to whole hertz, so reading the text back may give slightly different values.
  if (r.azimuth) text += "&azimuth=" + Decimal(*r.azimuth, 2);
  if (r.elevation) text += "&elevation=" + Decimal(*r.elevation, 2);
  if (r.frequencyHz) text += "&fDown=" + Decimal(*r.frequencyHz, 0);
  if (!r.tncPort.empty()) text += "&tncPort=" + UrlEncoded(r.tncPort);
  if (!r.version.empty()) text += "&version=" + UrlEncoded(r.version);
  return text;
}

// TIRVANE_VERSION must be a string literal, since it is joined to the text before it at compile
// time.
std::string ThisProgram() { return "tirvane-decoder " TIRVANE_VERSION; }

std::optional<SidsReport> ReportOfFrame(std::span<const std::uint8_t> frame, std::optional<std::int64_t> timeMs,
                                        std::optional<double> azimuth, std::optional<double> elevation,
                                        std::int64_t nowMs, const SidsStation& station) {
  const FrameKind kind = ClassifyFrame(frame, false);
  // At least two bytes are needed because the first is left out of the report below; with one byte
  // the reported frame would be empty, which ParseSidsReport refuses.
  if (kind == FrameKind::Other || kind == FrameKind::Timestamp || frame.size() < 2) return std::nullopt;
  SidsReport r;
  r.noradId = station.norad;
  r.source = station.name;
  // A frame without a time of its own is reported as heard at nowMs.
  r.timeMs = timeMs.value_or(nowMs);
  r.frame.assign(frame.begin() + 1, frame.end());
  r.longitude = station.longitude;
  r.latitude = station.latitude;
  r.azimuth = azimuth;
  r.elevation = elevation;
  r.version = station.version;
  return r;
}

}  // namespace tirvane
