// Frames as the SatNOGS network gives them: the pages of SatNOGS DB's
// telemetry API (its serializer's fields, paged by a Link header or by a
// cursor), and the two files people keep of them (the DB's frame export,
// "timestamp|HEX" a line, and a saved API answer). Plain C++; JSON read by
// nlohmann's library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirvane {

struct SatnogsFrame {
  std::int64_t timeMs = 0;
  std::vector<std::uint8_t> ax25;  // the AX.25 frame, no KISS
  std::string observer;            // "KB9JHU-EM69uf"
  std::string callsign;            // before the last "-": the station
  std::string locator;             // after it: the station's place
  std::string appSource;           // "sids", "network", "manual"
  std::optional<std::int64_t> stationId, observationId;
  std::optional<int> norad;
};

struct SatnogsPage {
  std::vector<SatnogsFrame> frames;
  std::optional<std::string> next;  // the next page's address, as given
  std::string error;                // what is wrong with the page (then no frames)
  std::size_t items = 0;            // frames the page held, where it could be read as a list
};

// A page's body: a bare array (its next page in `link`, the Link header's
// rel="next") or a cursor's {"next", "previous", "results"}. A page that
// is not JSON, cut short, or holds a frame that is not hexadecimal or a
// time that is none, is refused whole (error).
SatnogsPage ReadSatnogsPage(std::string_view body, std::string_view link);

// The rel="next" address of a Link header, if any.
std::optional<std::string> NextLink(std::string_view link);

// N of "Request was throttled. Expected available in N seconds.".
std::optional<int> ThrottledSeconds(std::string_view body);

// ISO 8601 UTC as SatNOGS writes it ("2021-01-05T22:28:09Z", fractions of
// a second and "+00:00" taken too).
std::optional<std::int64_t> ReadSatnogsTime(std::string_view text);
// The same as its API is asked: "2021-01-05T22:28:09Z".
std::string SatnogsTimeText(std::int64_t ms);

// A file of SatNOGS frames, told from a KISS log by its content.
enum class SatnogsFile { None, Export, ApiAnswer };
SatnogsFile SatnogsFileKind(std::string_view head);

// The DB's frame export: "2021-01-05 22:28:09|8A A6 ..." a line (spaces in
// the hexadecimal or none). A line that is neither is refused with its
// number.
struct SatnogsExportRead {
  std::vector<SatnogsFrame> frames;  // no observer: the file's station is given
  std::string error;
};
SatnogsExportRead ReadSatnogsExport(std::string_view text);

}  // namespace tirvane
