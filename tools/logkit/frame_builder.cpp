/*
 * Turns field values into the bytes of a KISS log, from the innermost layer outwards. The Info
 * functions build an information field, Ax25Frame::bytes() puts the type byte, addresses, control
 * and PID in front of it, and LogBuilder::frame() escapes the result and sets it between two C0
 * bytes. Time frames skip the AX.25 step. Numbers go out high byte first, and the order of the
 * append calls alone fixes where each field lands.
 */
#include "logkit/frame_builder.h"

namespace tirvane::logkit {
namespace {

void PutU16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void PutU24(Bytes& b, std::uint32_t v) {
  // The top eight bits of v are dropped: 41 gives 00 00 29, and 0x01000000 gives three zero bytes.
  b.push_back(static_cast<std::uint8_t>(v >> 16));
  PutU16(b, static_cast<std::uint16_t>(v));
}
void PutU32(Bytes& b, std::uint32_t v) {
  PutU16(b, static_cast<std::uint16_t>(v >> 16));
  PutU16(b, static_cast<std::uint16_t>(v));
}
void PutS16(Bytes& b, std::int16_t v) { PutU16(b, static_cast<std::uint16_t>(v)); }

Bytes WithMarker(std::uint8_t kind, std::span<const std::uint8_t> payload) {
  Bytes b{0xFF, 0xFF, kind};
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

}  // namespace

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Ax25Address(std::string_view callsign, int ssid, bool last) {
  Bytes b;
  for (std::size_t i = 0; i < 6; ++i) {
    const char c = i < callsign.size() ? callsign[i] : ' ';
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) << 1));
  }
  // Shifts bind tighter than |, so SSID 1 on the last address gives 0x60 | 0x02 | 0x01 = 0x63. An
  // SSID over 15 loses its upper bits.
  b.push_back(static_cast<std::uint8_t>(0x60 | (ssid & 0x0F) << 1 | (last ? 1 : 0)));
  return b;
}

Bytes Ax25Frame::bytes() const {
  Bytes b{kissType};
  const Bytes dst = Ax25Address(destination, destinationSsid);
  const Bytes src = Ax25Address(source, sourceSsid, true);
  b.insert(b.end(), dst.begin(), dst.end());
  b.insert(b.end(), src.begin(), src.end());
  b.push_back(control);
  b.push_back(pid);
  b.insert(b.end(), info.begin(), info.end());
  return b;
}

Bytes BinaryTimeFrame(std::uint64_t ms) {
  Bytes frame(9);
  frame[0] = 9;
  // Fills from the back, so the low byte lands at index 8 and the loop stops before the type byte
  // at 0.
  for (int i = 8; i >= 1; --i, ms >>= 8) frame[static_cast<std::size_t>(i)] = ms & 0xFF;
  return frame;
}

Bytes TimestampFrame(std::string_view text) {
  Bytes b{0x09};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

Bytes TelemetryInfo(const TelemetryWords& w) {
  Bytes b{0xFF, 0xFF, 0xF0};
  PutU32(b, w.uptime);
  PutU24(b, w.resetCounter);
  b.push_back(w.mode);
  PutU32(b, w.bootReason);
  PutU32(b, w.heapFree);
  PutU32(b, w.sequence);
  b.push_back(w.antennaDeploy);
  for (const std::uint16_t v :
       {w.lowVoltageCount, w.rawBattery, w.niceBattery, w.batteryCurrent, w.array1Voltage,
        w.array1Plus, w.array1Minus, w.array2Voltage, w.array2Plus, w.array2Minus, w.current3v3,
        w.current5v, w.current12v})
    PutU16(b, v);
  PutS16(b, w.batteryTemperature);
  PutS16(b, w.radioTemperature);
  for (const auto* group : {w.sun, w.mag, w.gyro})
    for (int i = 0; i < 3; ++i) PutS16(b, group[i]);
  PutS16(b, w.imuTemperature);
  return b;
}

Bytes BeaconInfo(std::string_view text) {
  Bytes b{':', 'E'};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

Bytes ExperimentInfo(std::span<const std::uint8_t> payload) { return WithMarker(0xF4, payload); }
Bytes ImageInfo(std::span<const std::uint8_t> payload) { return WithMarker(0xF5, payload); }

Bytes KissEscape(std::span<const std::uint8_t> frame) {
  Bytes b;
  b.reserve(frame.size() + 8);
  for (const std::uint8_t c : frame) {
    // One pass over the input, so the DB written here isn't escaped again: C0 DB becomes DB DC DB
    // DD.
    if (c == 0xC0) {
      b.push_back(0xDB);
      b.push_back(0xDC);
    } else if (c == 0xDB) {
      b.push_back(0xDB);
      b.push_back(0xDD);
    } else {
      b.push_back(c);
    }
  }
  return b;
}

LogBuilder& LogBuilder::frame(std::span<const std::uint8_t> ownBytes) {
  log_.push_back(0xC0);
  const Bytes escaped = KissEscape(ownBytes);
  log_.insert(log_.end(), escaped.begin(), escaped.end());
  log_.push_back(0xC0);
  return *this;
}

// Adds no escaping and no delimiters, so a caller can place stray bytes or broken framing between
// frames.
LogBuilder& LogBuilder::raw(std::span<const std::uint8_t> bytes) {
  log_.insert(log_.end(), bytes.begin(), bytes.end());
  return *this;
}

}  // namespace tirvane::logkit
