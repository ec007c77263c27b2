// A realistic log of satellite passes: the ground station's time frames
// (with and without the satellite's azimuth, elevation and illumination),
// telemetry with slowly changing values, beacons, experiment results, image
// fragments and frames of other stations. The same options always give the
// same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "logkit/frame_builder.h"

namespace tirvane::logkit {

struct SampleLogOptions {
  int telemetryFrames = 120;     // stop after this many telemetry frames...
  std::uint64_t minimumBytes = 0;  // ...or, when not 0, once the log is this big
  // Times as a gr-satellites or Dire Wolf station writes them: binary, with
  // no azimuth, elevation or illumination.
  bool binaryTimes = false;
  // When not 0: the station's clock starts again every this many seconds,
  // so that a long log's frames crowd into one stretch of time.
  std::int64_t clockWrapSeconds = 0;
};

// Hands the log to `sink` in pieces, so a log of any size needs little memory.
void WriteSampleLog(const SampleLogOptions& options,
                    const std::function<void(std::span<const std::uint8_t>)>& sink);

Bytes MakeSampleLog(const SampleLogOptions& options);

}  // namespace tirvane::logkit
