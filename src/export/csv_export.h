// The CSV file (all 37 channels of every record) and the magnetometer file
// (timestamp, the three axes and the field strength in microtesla, heading),
// both ";"-separated, Windows-1252, CR LF, beside the log.
#pragma once

#include <string>
#include <string_view>

#include "atomic_file.h"
#include "telemetry_store.h"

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

WriteOutcome WriteCSVFile(const std::string& path, const TelemetryStore& store, char decimalMark);
WriteOutcome WriteMagFile(const std::string& path, const TelemetryStore& store, char decimalMark);

// Writes `bytes` to `path` through a temporary file.
WriteOutcome WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace tirvane
