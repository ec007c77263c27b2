// Ground-station text frames (KISS type 9): reception time and, in some
// logs, the satellite's azimuth, elevation and illumination as the station
// sees it, for example
//   "2018-12-03 23:20:06.262 UTC;277.4;-11.8;0.0;40.95°W;42.27°N"
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/frame_dispatch.h"
#include "time/calendar.h"

namespace tirvane {

// State that lives for one log file and starts afresh with the next.
struct FileState {
  std::string currentTimestamp;  // Windows-1252 bytes; empty: no usable time
  // The satellite as the station saw it, from the latest time frames.
  double stationAzimuth = 0;
  double stationElevation = 0;
  double stationIllumination = 0;
  // Which of the three a time frame of this file gave: bit 0 azimuth,
  // bit 1 elevation, bit 2 illumination (those not given stand at 0).
  std::uint8_t stationGiven = 0;
  // The time of currentTimestamp as milliseconds since 1970 (UTC), read
  // once with the text; nullopt when the text holds no full date and time.
  std::optional<std::int64_t> currentTimeMs;
};

// Updates `state` from a timestamp frame (type byte first). Returns true when
// the frame carried a time (the timestamp shown to the user changes).
//
// Two forms: the station's text (above), and the binary time some decoders
// write before every frame: a payload of exactly 8 bytes without "UTC",
// an unsigned big-endian count of milliseconds since 1970-01-01 00:00:00 UTC
// (leap seconds not counted). The binary form sets the time text
// "YYYY-MM-DD HH:MM:SS.mmm UTC" and leaves the station values; a count past
// the year 9999 is no time, like a text without "UTC".
bool ParseTimestampFrame(FrameBytes frame, FileState& state);

// What one timestamp frame sets, without applying it: the time text goes to
// `time` (cleared when the frame carries none, as the shown time then is)
// and as a number to `timeMs`, and each station value the frame sets
// (azimuth, elevation, illumination) to `station`. Returns whether the
// frame carried a time.
using StationValues = std::array<std::optional<double>, 3>;
bool ReadTimestampFrame(FrameBytes frame, std::string& time, std::optional<std::int64_t>& timeMs,
                        StationValues& station);

// Time frames kept unread until a frame that needs the time follows. Logs
// put one before every frame, but only those before a record or a beacon
// are ever used, and reading one costs more than the frame it precedes.
class PendingTimeFrames {
 public:
  static constexpr std::size_t kCapacity = 256;

  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == kCapacity; }
  // Keeps a copy of the frame; the caller settles a full list first.
  void push(FrameBytes frame);
  void clear() {
    count_ = 0;
    bytes_.clear();
  }

  // Applies the kept frames to `state` as ParseTimestampFrame would, one
  // after the other, and empties the list. The newest is read first and
  // older ones only for what it leaves unset, so usually one frame is read.
  // Returns the time text of the newest frame that carried one (wantShown:
  // looked for among older frames too, as a label keeps the last time
  // shown), or nullopt; the text lives until the next call.
  std::optional<std::string_view> settle(FileState& state, bool wantShown);

 private:
  std::vector<std::uint8_t> bytes_;                   // the kept frames, one after the other
  std::array<std::size_t, kCapacity + 1> ends_{};  // ends_[i]: end of frame i in bytes_
  std::size_t count_ = 0;
  std::string olderTime_, unusedTime_;
};

// Reads a station number field: blanks, tabs and line feeds anywhere are
// skipped, then a decimal number with "." is read from the start as far as it
// goes. A field that does not start with a number gives 0. nullopt when the
// number does not fit a double; the value it would set then stays as it was.
std::optional<double> ReadFieldNumber(std::string_view field);

}  // namespace tirvane
