// --import of SatNOGS's files beside KISS logs: the DB's frame export
// ("timestamp|HEX" lines; its station --station, else SatNOGS) and a saved
// answer of its telemetry API (its observers the stations), told from a
// log by their content.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace tirvane {

// Whether the file is one of them (its first bytes say so).
bool IsSatnogsFile(const std::string& path);
// Those of them under a folder (*.json, *.txt, *.csv), by name.
std::vector<std::string> SatnogsFilesUnder(const std::string& folder);

// Keeps the file's frames: a line "PATH: N frames, K kept, P passed over"
// on `out`, or what is wrong on `err` (false).
bool ImportSatnogsFile(Archive& archive, const std::string& path, const std::string& station, std::ostream& out,
                       std::ostream& err);

}  // namespace tirvane
