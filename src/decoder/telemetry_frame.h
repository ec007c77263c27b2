// Telemetry frames: the information field starts FF FF F0 and carries 32
// big-endian housekeeping values at fixed positions 21 to 91, calibrated here
// into engineering units; field strength and heading are derived from the
// magnetometer, and the station's view comes from the file's time frames.
#pragma once

#include <cstdint>

#include "decoder/frame_dispatch.h"
#include "decoder/telemetry_store.h"
#include "decoder/timestamp_frame.h"

namespace tirvane {

// Big-endian readers at a 1-based frame position p. The frame must reach the
// last position read.
std::int32_t ReadU16BE(FrameBytes frame, std::size_t p);
std::int16_t ReadS16BE(FrameBytes frame, std::size_t p);
std::uint32_t ReadU32BE(FrameBytes frame, std::size_t p);
std::uint32_t ReadU24BE(FrameBytes frame, std::size_t p);

// The IMU reading is only believed inside this open window (degrees C).
inline constexpr double kImuTemperatureLow = -100;
inline constexpr double kImuTemperatureHigh = 100;

// Fills the 37 values of `record` from a telemetry frame of at least
// kTelemetryFrameBytes bytes. lastHeading is the heading of the latest frame
// that had one; it is used, and kept, when x = y = 0 leaves the heading
// undefined. Values the frame does not give (an IMU reading outside its
// window) are left as they are in `record`.
void DecodeTelemetryFrame(FrameBytes frame, const FileState& file, double& lastHeading,
                          TelemetryRecord& record);

}  // namespace tirvane
