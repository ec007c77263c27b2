/*
 * Turns JSON answers and text exports of received telemetry into frames of time and raw bytes,
 * with the receiving station's details where the JSON gives them. Both readers share the hex and
 * time parsers and are all or nothing: one bad frame or line empties the list and leaves an error
 * that names its place. The address of the next page comes from the JSON page itself or, for a
 * bare list, from the link text.
 */
#include "satnogs/satnogs_frames.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "time/calendar.h"

namespace tirvane {
namespace {

// Spaces are skipped wherever they stand, even inside a pair, so "8A 0f" gives the bytes 138 and
// 15. An odd number of digits, any other character or no digits at all gives nothing.
std::optional<std::vector<std::uint8_t>> Hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  // Holds the first digit of a pair until the second comes; -1 means none is waiting, since 0 is a
  // digit itself.
  int high = -1;
  for (const char c : text) {
    if (c == ' ') continue;
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) return std::nullopt;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0 || bytes.empty()) return std::nullopt;
  return bytes;
}

// Null, a string or a number with a fraction gives nothing instead of throwing, so an odd optional
// field doesn't cost the frame.
std::optional<std::int64_t> Integer(const nlohmann::json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> ReadSatnogsTime(std::string_view text) {
  std::string t(text);
  // The offset has to become Z first, because the count of decimals below allows for one character
  // after them: "22:28:09.123456+00:00" turns into "22:28:09.123456Z" and then "22:28:09.123Z".
  if (t.ends_with("+00:00")) t.replace(t.size() - 6, 6, "Z");
  // 19 characters are a date and time to the second without a zone, which is taken as UTC.
  if (!t.ends_with("Z") && t.size() == 19) t += 'Z';
  // More than three decimals of a second are cut to three.
  if (const std::size_t dot = t.find('.'); dot != std::string::npos && t.size() - dot - 2 > 3)
    t = t.substr(0, dot + 4) + "Z";
  return ReadIsoUtc(t);
}

std::string SatnogsTimeText(std::int64_t ms) { return IsoUtcText(ms, TimeUnit::Second); }

std::optional<std::string> NextLink(std::string_view link) {
  // <URL>; rel="next", <URL>; rel="prev"
  for (std::size_t at = 0; at < link.size();) {
    const std::size_t open = link.find('<', at);
    if (open == std::string_view::npos) break;
    // The closing bracket is found before the comma, so a comma inside the URL doesn't split the
    // entry.
    const std::size_t close = link.find('>', open);
    if (close == std::string_view::npos) break;
    const std::size_t end = std::min(link.find(',', close), link.size());
    const std::string_view params = link.substr(close + 1, end - close - 1);
    if (params.find("rel=\"next\"") != std::string_view::npos || params.find("rel=next") != std::string_view::npos)
      return std::string(link.substr(open + 1, close - open - 1));
    // After the last entry this lies past the text's end, which stops the loop.
    at = end + 1;
  }
  return std::nullopt;
}

// Both the word and the phrase must be there: "throttled. Expected available in 52 seconds." gives
// 52. A number too large for an int gives nothing.
std::optional<int> ThrottledSeconds(std::string_view body) {
  constexpr std::string_view kSaid = "Expected available in ";
  const std::size_t at = body.find(kSaid);
  if (body.find("throttled") == std::string_view::npos || at == std::string_view::npos) return std::nullopt;
  int seconds = 0;
  // from_chars skips no blanks, so the phrase's own trailing space matters: the digits must start
  // right here.
  const char* start = body.data() + at + kSaid.size();
  const auto [end, fault] = std::from_chars(start, body.data() + body.size(), seconds);
  if (fault != std::errc() || end == start || seconds < 0) return std::nullopt;
  return seconds;
}

SatnogsPage ReadSatnogsPage(std::string_view body, std::string_view link) {
  SatnogsPage page;
  // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) {
    page.error = "the answer is not JSON (cut short, or not the telemetry API)";
    return page;
  }
  // A pointer lets the bare list and the page's inner list go through the same loop without a
  // copy.
  const nlohmann::json* results = &json;
  if (json.is_object()) {
    if (!json.contains("results") || !json["results"].is_array()) {
      page.error = "the answer holds no results";
      return page;
    }
    results = &json["results"];
    if (json.contains("next") && json["next"].is_string()) page.next = json["next"].get<std::string>();
  } else if (!json.is_array()) {
    page.error = "the answer is neither a list of frames nor a page of them";
    return page;
  } else {
    page.next = NextLink(link);
  }
  page.items = results->size();
  std::size_t n = 0;
  for (const nlohmann::json& item : *results) {
    ++n;
    // Drops the frames read so far, so a caller never gets part of a page; n counts from 1.
    const auto fault = [&](const std::string& why) {
      page.frames.clear();
      page.error = "frame " + std::to_string(n) + " " + why;
      return page;
    };
    if (!item.is_object()) return fault("is no object");
    SatnogsFrame frame;
    // The key is checked first because looking up a missing one in a const object is undefined.
    const auto text = [&](const char* key) -> std::optional<std::string> {
      if (item.contains(key) && item[key].is_string()) return item[key].get<std::string>();
      return std::nullopt;
    };
    const std::optional<std::string> hex = text("frame"), time = text("timestamp");
    if (!hex) return fault("has no frame");
    const auto bytes = Hex(*hex);
    if (!bytes) return fault("is not hexadecimal");
    frame.ax25 = *bytes;
    const std::optional<std::int64_t> ms = time ? ReadSatnogsTime(*time) : std::nullopt;
    if (!ms) return fault("has no time such as 2021-01-05T22:28:09Z");
    frame.timeMs = *ms;
    frame.observer = text("observer").value_or("");
    // Split at the last dash, so a callsign may hold dashes: "AB-1-JO62qm" gives "AB-1" and
    // "JO62qm". Without a dash the whole text is the callsign and the locator stays empty.
    const std::size_t dash = frame.observer.rfind('-');
    frame.callsign = dash == std::string::npos ? frame.observer : frame.observer.substr(0, dash);
    frame.locator = dash == std::string::npos ? std::string() : frame.observer.substr(dash + 1);
    frame.appSource = text("app_source").value_or("");
    if (item.contains("station_id")) frame.stationId = Integer(item["station_id"]);
    if (item.contains("observation_id")) frame.observationId = Integer(item["observation_id"]);
    if (item.contains("norad_cat_id"))
      if (const auto norad = Integer(item["norad_cat_id"])) frame.norad = static_cast<int>(*norad);
    page.frames.push_back(std::move(frame));
  }
  return page;
}

SatnogsFile SatnogsFileKind(std::string_view head) {
  // These are single bytes to skip in any order, so a UTF-8 byte order mark and blank space both
  // pass.
  std::size_t at = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (at == std::string_view::npos) return SatnogsFile::None;
  if (head[at] == '[' || head[at] == '{')
    return head.find("\"frame\"") != std::string_view::npos ? SatnogsFile::ApiAnswer : SatnogsFile::None;
  // "2021-01-05 22:28:09|8A..."
  const std::string_view line = head.substr(at, head.find('\n', at) - at);
  // Only the time before the bar is tested, so a head that ends within the hex is still
  // recognised.
  const std::size_t bar = line.find('|');
  if (bar == std::string_view::npos || !ReadSatnogsTime(line.substr(0, bar))) return SatnogsFile::None;
  return SatnogsFile::Export;
}

SatnogsExportRead ReadSatnogsExport(std::string_view text) {
  SatnogsExportRead read;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Blank lines are counted too, so the number in an error is the line's place in the text.
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) continue;
    const std::size_t bar = line.find('|');
    const std::optional<std::int64_t> ms = bar == std::string_view::npos ? std::nullopt : ReadSatnogsTime(line.substr(0, bar));
    const auto bytes = bar == std::string_view::npos ? std::nullopt : Hex(line.substr(bar + 1));
    if (!ms || !bytes) {
      read.frames.clear();
      read.error = "line " + std::to_string(number) + " is not \"YYYY-MM-DD HH:MM:SS|HEX\"";
      return read;
    }
    // An export line carries no more than time and bytes; the other fields keep their defaults.
    SatnogsFrame frame;
    frame.timeMs = *ms;
    frame.ax25 = *bytes;
    read.frames.push_back(std::move(frame));
  }
  return read;
}

}  // namespace tirvane
