// What a log or a live session gave, frame kind by frame kind, and what was
// passed over and why: the answer to "why did this log give fewer records
// than I expected?".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tirvane {

struct DecodeReport {
  // Frames of the satellite, by kind.
  std::uint64_t telemetry = 0;  // stored as records
  std::uint64_t beacons = 0;
  std::uint64_t experiments = 0;
  std::uint64_t images = 0;
  std::uint64_t timeFrames = 0;     // ground-station time frames (text or binary)
  std::uint64_t otherFrames = 0;    // other stations, other kinds
  // Passed over.
  std::uint64_t cutOffAtEnd = 0;    // the log or connection ended inside the frame
  std::uint64_t tooShort = 0;       // telemetry shorter than its layout
  std::uint64_t beyondStore = 0;    // telemetry after the store was full
  std::uint64_t truncated = 0;      // longer than 512 bytes: the rest was dropped
  std::uint64_t badEscapes = 0;
  std::uint64_t bytesOutsideFrames = 0;

  DecodeReport& operator+=(const DecodeReport& other);
  bool operator==(const DecodeReport&) const = default;
  // Bytes, and not one frame among them: no KISS log at all.
  bool noKissLog() const {
    return bytesOutsideFrames > 0 &&
           telemetry + beacons + experiments + images + timeFrames + otherFrames + cutOffAtEnd == 0;
  }
};

// One line: "pass.kss: 250 records, 12 beacons, 3 experiment results,
// 40 image fragments, 305 time frames, 7 other frames; passed over: 1 cut
// off by the end" (or "; nothing passed over").
std::string ReportSummary(std::string_view name, const DecodeReport& report);

// "passed over: 1 cut off by the end, 5 bytes outside frames", or
// "nothing passed over".
std::string PassedOverText(const DecodeReport& report);

// The whole report, a line for every count, each line ending in "\n".
std::string ReportText(std::string_view name, const DecodeReport& report);

}  // namespace tirvane
