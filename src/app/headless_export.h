// --export: decodes the logs as one File > Open does and writes the chosen
// exports and text panes beside the last log, without any window.
#pragma once

#include <cstdint>
#include <ostream>

#include "app/command_line.h"
#include "app/exit_status.h"

namespace tirvane {

// Prints "<path> has been written" on `out` for every file written; names a
// log that cannot be read, or a file that cannot be written, with the reason
// on `err`. When any log cannot be read whole, nothing at all is written,
// so no good export is replaced by a poorer one. An export is never written
// over one of the logs. Returns the exit status: 0; 1 after any failure;
// else 3 when telemetry frames found the store full.
// After a picture of the records (--chart, --snapshot): telemetry frames
// that found the store full are said on `err` and make the status 3;
// otherwise 0.
int StoreFullStatus(std::uint64_t framesNotStored, std::ostream& err);

int RunHeadlessExport(const CommandLine& commandLine, char decimalMark, std::ostream& out,
                      std::ostream& err);

}  // namespace tirvane
