// Building KISS logs byte by byte: AX.25 frames from the satellite and from
// other stations, ground-station text frames, and the KISS framing around
// them. Used by the sample-log maker and by the tests, so that every test
// case shows the bytes it is about.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tirvane::logkit {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text);

// A seven-byte AX.25 address: callsign padded with blanks to six characters,
// each shifted left by one; SSID byte 0x60 | ssid << 1 (| 1 on the last).
Bytes Ax25Address(std::string_view callsign, int ssid, bool last = false);

struct Ax25Frame {
  std::uint8_t kissType = 0x00;
  std::string destination = "CQ";
  int destinationSsid = 0;
  std::string source = "TIRVN2";
  int sourceSsid = 0;
  std::uint8_t control = 0x03;
  std::uint8_t pid = 0xF0;
  Bytes info;

  // The frame's own bytes, KISS type byte first, not yet escaped.
  Bytes bytes() const;
};

// A ground-station text frame: type byte 9, then the text.
Bytes TimestampFrame(std::string_view text);
// A binary time frame: type byte 9, then milliseconds since 1970 (UTC) as
// eight big-endian bytes.
Bytes BinaryTimeFrame(std::uint64_t millisecondsSince1970);

// Raw telemetry words as the satellite sends them (big-endian on the air).
struct TelemetryWords {
  std::uint32_t uptime = 0;
  std::uint32_t resetCounter = 0;  // 24 bits
  std::uint8_t mode = 3;
  std::uint32_t bootReason = 0;
  std::uint32_t heapFree = 0;
  std::uint32_t sequence = 0;
  std::uint8_t antennaDeploy = 0;
  std::uint16_t lowVoltageCount = 0;
  std::uint16_t rawBattery = 0;
  std::uint16_t niceBattery = 0;
  std::uint16_t batteryCurrent = 0;
  std::uint16_t array1Voltage = 0;
  std::uint16_t array1Plus = 0;
  std::uint16_t array1Minus = 0;
  std::uint16_t array2Voltage = 0;
  std::uint16_t array2Plus = 0;
  std::uint16_t array2Minus = 0;
  std::uint16_t current3v3 = 0;
  std::uint16_t current5v = 0;
  std::uint16_t current12v = 0;
  std::int16_t batteryTemperature = 0;
  std::int16_t radioTemperature = 0;
  std::int16_t sun[3] = {0, 0, 0};
  std::int16_t mag[3] = {0, 0, 0};
  std::int16_t gyro[3] = {0, 0, 0};
  std::int16_t imuTemperature = 0;
};

// Information fields of the satellite's frame kinds.
Bytes TelemetryInfo(const TelemetryWords& words);  // FF FF F0 and 71 bytes
Bytes BeaconInfo(std::string_view text);             // ":E" then text ("M...")
Bytes ExperimentInfo(std::span<const std::uint8_t> payload);  // FF FF F4 ...
Bytes ImageInfo(std::span<const std::uint8_t> payload);       // FF FF F5 ...

// KISS escaping of C0 and DB.
Bytes KissEscape(std::span<const std::uint8_t> frame);

// A log under construction; each frame in its own FEND pair.
class LogBuilder {
 public:
  LogBuilder& frame(std::span<const std::uint8_t> ownBytes);
  LogBuilder& frame(const Ax25Frame& f) { return frame(f.bytes()); }
  LogBuilder& timestamp(std::string_view text) { return frame(TimestampFrame(text)); }
  LogBuilder& binaryTime(std::uint64_t ms) { return frame(BinaryTimeFrame(ms)); }
  LogBuilder& raw(std::span<const std::uint8_t> bytes);
  LogBuilder& raw(std::initializer_list<std::uint8_t> bytes) {
    return raw(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
  }
  const Bytes& bytes() const { return log_; }
  std::size_t size() const { return log_.size(); }

 private:
  Bytes log_;
};

}  // namespace tirvane::logkit
