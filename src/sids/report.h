// A frame report of the Simple Downlink Share Convention (SiDS), as
// stations send them to SatNOGS DB and to a team's server: url-encoded
// fields in an HTTP request's query, its body, or both.
//
//   noradID=99002&source=DK0ABC&timestamp=2026-12-13T06:50:01.123Z
//   &frame=A0 B2 ...&locator=longLat&longitude=8.95564E&latitude=49.1N
//   [&azimuth=..&elevation=..&fDown=..&tncPort=..&version=..]
//
// Plain C++: what comes from the network is read here and nowhere else.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tirvane {

struct SidsReport {
  int noradId = 0;
  std::string source;          // the station's name
  std::int64_t timeMs = 0;     // milliseconds since 1970, UTC
  std::vector<std::uint8_t> frame;  // the AX.25 frame as heard
  double longitude = 0, latitude = 0;  // the station's place, degrees east and north
  std::optional<double> azimuth, elevation;  // where the station pointed, degrees
  std::optional<double> frequencyHz;         // fDown
  std::string tncPort, version;
};

struct SidsParse {
  std::optional<SidsReport> report;
  std::string error;  // why not, for the answer after "Error: "
};

// Limits: a frame of at most this many bytes, a field value of at most
// kMaxFieldBytes characters (decoded).
inline constexpr std::size_t kMaxSidsFrameBytes = 2048;
inline constexpr std::size_t kMaxFieldBytes = 8192;

// Reads a report from the request's query and body (either may be empty).
// A field given in both must be the same in both. Fields the convention
// does not name are passed over.
SidsParse ParseSidsReport(std::string_view query, std::string_view body);

// The report as url-encoded fields, in the convention's order (what a
// forwarder sends).
std::string SidsReportFields(const SidsReport& report);

// A frame this station heard (the KISS type byte first, with the time and
// station values in force for it) as its report: the satellite's frames
// only. Without a reception time, `nowMs` is its time.
std::string ThisProgram();  // "tirvane-decoder 2.2.0": the program that sends
struct SidsStation {
  int norad = 0;
  std::string name;
  double longitude = 0, latitude = 0;
  std::string version = ThisProgram();
};
std::optional<SidsReport> ReportOfFrame(std::span<const std::uint8_t> frame, std::optional<std::int64_t> timeMs,
                                        std::optional<double> azimuth, std::optional<double> elevation,
                                        std::int64_t nowMs, const SidsStation& station);

// "2026-12-13T06:50:01.123Z" for milliseconds since 1970.
std::string SidsTimestamp(std::int64_t timeMs);

}  // namespace tirvane
