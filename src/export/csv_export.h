// The CSV file (all 37 channels of every record) and the magnetometer file
// (timestamp, the three axes and the field strength in microtesla, heading),
// both ";"-separated, Windows-1252, CR LF, beside the log.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/telemetry_store.h"
#include "export/atomic_file.h"

namespace tirvane {

inline constexpr std::string_view kCsvSuffix = ".csv";
inline constexpr std::string_view kMagSuffix = "_mag.csv";
inline constexpr std::string_view kTlmSuffix = ".tlm";
inline constexpr std::string_view kMagHeader = "timestamp;mag_x;mag_y;mag_z;f;dir";

// The export name for a log: the log's path up to the first "." of its file
// name, then the suffix ("pass.2014-05-01.kss" -> "pass.csv"). A file name
// without "." gets the suffix appended. "/" separates folders ("\" too on
// Windows), so a "." in a folder name is not a cut.
std::string OutputPathFor(std::string_view inputPath, std::string_view suffix);

// File contents, line by line with CR LF, for records 1..recordCount.
std::string CsvText(const TelemetryStore& store, char decimalMark);
std::string MagText(const TelemetryStore& store, char decimalMark);
// The same texts handed to `sink` in pieces of whole lines, as the files
// are written.
using TextPieceSink = std::function<void(std::string_view)>;
void CsvPieces(const TelemetryStore& store, char decimalMark, const TextPieceSink& sink);
void MagPieces(const TelemetryStore& store, char decimalMark, const TextPieceSink& sink);

// The chosen channels of the chosen records (a chart's range in view): the
// time text, then each channel's value to two decimals; a header line of
// "timestamp" and the channels' names. Every field ends with ";".
std::string RangeCsvText(const TelemetryStore& store, const std::vector<ChannelIndex>& channels,
                         const std::vector<int>& records, char decimalMark);

// A text field of the magnetometer file as spreadsheets must read it: a
// field that would begin with "=", "+", "-" or "@" would be taken as a
// formula, so it gets a leading "'" and stays text. Other fields are kept.
void AppendTextField(std::string_view field, std::string& out);

// inputs: the run's logs, which an export never replaces (may be null).
WriteOutcome WriteCsvFile(const std::string& path, const TelemetryStore& store, char decimalMark,
                          const InputFiles* inputs = nullptr);
WriteOutcome WriteMagFile(const std::string& path, const TelemetryStore& store, char decimalMark,
                          const InputFiles* inputs = nullptr);

// Writes `bytes` to `path` through an unnamed file linked into place.
WriteOutcome WriteWholeFile(const std::string& path, std::string_view bytes,
                            const InputFiles* inputs = nullptr);

}  // namespace tirvane
