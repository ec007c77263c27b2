// What kind of frame a collected KISS frame is, and the lines it gives in
// the text panes.
//
// Frame positions are 1-based as the frame stands after de-escaping:
//   1       KISS type byte (9: ground-station text frame)
//   2..8    AX.25 destination address
//   9..15   AX.25 source address (6 shifted characters, SSID byte)
//   16, 17  control byte, protocol identifier
//   18..    information field; its first three bytes give the kind
// A frame is judged by its own bytes only: a frame too short for a position
// never has the property that position would give it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tirvane {

using FrameBytes = std::span<const std::uint8_t>;

inline constexpr std::uint8_t kTimestampFrameType = 9;
inline constexpr std::string_view kSatelliteCallsign = "TIRVN2";
// Own bytes a telemetry frame needs: positions 1 to 91.
inline constexpr std::size_t kTelemetryFrameBytes = 91;

enum class FrameKind { Timestamp, Beacon, Experiment, Image, Telemetry, Other };

// The text panes the decoder writes lines to.
enum class Pane { Beacons, Experiments, Images, TelemetryDump };

// The callsign of the seven-byte AX.25 address at 1-based position p:
// characters shifted right by one, blanks trimmed, "-SSID" when the SSID is
// not 0. Empty when the frame does not reach position p + 6.
std::string DecodeCallsign(FrameBytes frame, std::size_t p);

// Kind of a frame by its own bytes. endOfFileMet (the frame was cut off by
// the end of the log) keeps it from being telemetry; so does an information
// field shorter than the telemetry layout.
FrameKind ClassifyFrame(FrameBytes frame, bool endOfFileMet);

// Bytes from the air that would break a line of a pane or an export, or
// act on the terminal or spreadsheet that shows it: the control characters
// (0-31, 127) and the five bytes Windows-1252 leaves undefined, which stand
// for control characters. Texts from frames show each of them as a blank.
constexpr bool IsControlByte(std::uint8_t b) {
  return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}
// Appends `text` with every control byte shown as a blank.
void AppendShownText(std::string_view text, std::string& out);

// Two upper-case hexadecimal digits.
std::array<char, 2> HexByte(std::uint8_t b);

// The telemetry-dump pane's two header lines (column ruler, dashed rule),
// without line ends.
const std::array<std::string, 2>& TelemetryDumpHeader();

// The beacon text: from position 20 (the "M" of ":EM") to the frame's end.
std::string_view BeaconText(FrameBytes frame);

// The reception time put in front of a beacon: from 13 characters before the
// first "UTC" of the timestamp to its end; nullopt when there is no such text.
std::optional<std::string_view> BeaconTimePrefix(std::string_view currentTimestamp);

// Pane lines, without line ends. Lines are appended to `out`, which is
// cleared first, so a caller can reuse one buffer for every frame.
void FormatBeaconLine(std::string_view currentTimestamp, FrameBytes frame, std::string& out);
void FormatHexLine(FrameBytes frame, std::string& out);  // experiments and images
void FormatDumpLine(int recordNumber, FrameBytes frame, std::string& out);

}  // namespace tirvane
