#include "decoder/frame_dispatch.h"

#include <cstdio>

namespace tirvane {
namespace {

constexpr std::size_t kInfoStart = 18;  // 1-based position of the information field

// Whether the source callsign contains "TIRVN2". The callsign has at most
// six characters before any "-SSID", and trimming blanks cannot help six
// blank-free characters fit: it contains them exactly when the six shifted
// bytes are them. Checked without building the text, for every frame.
bool ContainsSatelliteCallsign(FrameBytes frame) {
  if (frame.size() < 15) return false;
  for (std::size_t i = 0; i < kSatelliteCallsign.size(); ++i)
    if ((frame[8 + i] >> 1) != static_cast<std::uint8_t>(kSatelliteCallsign[i])) return false;
  return true;
}

void AppendHexBytesFrom(std::size_t position, FrameBytes frame, std::string& out) {
  for (std::size_t i = position - 1; i < frame.size(); ++i) {
    const auto hex = HexByte(frame[i]);
    out.push_back(hex[0]);
    out.push_back(hex[1]);
    out.push_back(' ');
  }
}

}  // namespace

std::string DecodeCallsign(FrameBytes frame, std::size_t p) {
  std::string call;
  if (p == 0 || frame.size() < p + 6) return call;
  for (std::size_t i = p - 1; i < p + 5; ++i) call.push_back(static_cast<char>(frame[i] >> 1));
  const auto first = call.find_first_not_of(' ');
  if (first == std::string::npos) {
    call.clear();
  } else {
    call.erase(call.find_last_not_of(' ') + 1);
    call.erase(0, first);
  }
  const int ssid = (frame[p + 5] & 0x1E) >> 1;
  if (ssid > 0) {
    call.push_back('-');
    call += std::to_string(ssid);
  }
  return call;
}

FrameKind ClassifyFrame(FrameBytes frame, bool endOfFileMet) {
  if (frame.empty()) return FrameKind::Other;
  if (frame[0] == kTimestampFrameType) return FrameKind::Timestamp;
  if (frame.size() < kInfoStart + 2) return FrameKind::Other;
  const std::uint8_t a = frame[17], b = frame[18], c = frame[19];
  FrameKind kind = FrameKind::Other;
  if (a == ':' && b == 'E' && c == 'M') {
    kind = FrameKind::Beacon;
  } else if (a == 0xFF && b == 0xFF) {
    if (c == 0xF4) kind = FrameKind::Experiment;
    if (c == 0xF5) kind = FrameKind::Image;
    if (c == 0xF0 && !endOfFileMet && frame.size() >= kTelemetryFrameBytes)
      kind = FrameKind::Telemetry;
  }
  if (kind != FrameKind::Other && !ContainsSatelliteCallsign(frame)) kind = FrameKind::Other;
  return kind;
}

void AppendShownText(std::string_view text, std::string& out) {
  const std::size_t start = out.size();
  out += text;
  for (std::size_t i = start; i < out.size(); ++i)
    if (IsControlByte(static_cast<std::uint8_t>(out[i]))) out[i] = ' ';
}

std::array<char, 2> HexByte(std::uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

const std::array<std::string, 2>& TelemetryDumpHeader() {
  static const std::array<std::string, 2> header = [] {
    std::string ruler = "    ";
    char number[4];
    for (int n = 1; n <= 77; ++n) {
      std::snprintf(number, sizeof number, "%02d", n);
      ruler += ' ';
      ruler += number;
    }
    return std::array<std::string, 2>{ruler, std::string(238, '-')};
  }();
  return header;
}

std::string_view BeaconText(FrameBytes frame) {
  if (frame.size() < 20) return {};
  return {reinterpret_cast<const char*>(frame.data()) + 19, frame.size() - 19};
}

std::optional<std::string_view> BeaconTimePrefix(std::string_view currentTimestamp) {
  const auto utc = currentTimestamp.find("UTC");
  if (utc == std::string_view::npos || utc < 13) return std::nullopt;
  return currentTimestamp.substr(utc - 13);
}

void FormatBeaconLine(std::string_view currentTimestamp, FrameBytes frame, std::string& out) {
  out.clear();
  // A beacon heard before any usable time is still listed, without a time.
  if (const auto prefix = BeaconTimePrefix(currentTimestamp)) {
    out += *prefix;
    out += ": ";
  }
  // Anyone may send with the satellite's callsign: a CR LF in a beacon must
  // not start a line of its own.
  AppendShownText(BeaconText(frame), out);
}

void FormatHexLine(FrameBytes frame, std::string& out) {
  out.clear();
  AppendHexBytesFrom(kInfoStart, frame, out);
}

void FormatDumpLine(int recordNumber, FrameBytes frame, std::string& out) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d: ", recordNumber);
  out.assign(number);
  AppendHexBytesFrom(kInfoStart, frame, out);
}

}  // namespace tirvane
