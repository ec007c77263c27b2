// Ground-station text frames (KISS type 9): reception time and, in some
// logs, the satellite's azimuth, elevation and illumination as the station
// sees it, for example
//   "2018-12-03 23:20:06.262 UTC;277.4;-11.8;0.0;40.95°W;42.27°N"
#pragma once

#include <string>
#include <string_view>

#include "frame_dispatch.h"

namespace tirvane {

// State that lives for one log file and starts afresh with the next.
struct FileState {
  std::string CurrentTimestamp;  // Windows-1252 bytes; empty: no usable time
  // The satellite as the station saw it, from the latest time frames.
  double StationAzimuth = 0;
  double StationElevation = 0;
  double StationIllumination = 0;
};

// Updates `state` from a timestamp frame (type byte first). Returns true when
// the frame carried a time (the timestamp shown to the user changes).
bool ParseTimestampFrame(FrameBytes frame, FileState& state);

// Reads a station number field: blanks, tabs and line feeds anywhere are
// skipped, then a decimal number with "." is read from the start as far as it
// goes. A field that does not start with a number gives 0. nullopt when the
// number does not fit a double; the value it would set then stays as it was.
std::optional<double> ReadFieldNumber(std::string_view field);

}  // namespace tirvane
