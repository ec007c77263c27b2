// --export: decodes the logs as one File > Open does and writes the chosen
// exports and text panes beside the last log, without any window.
#pragma once

#include <ostream>

#include "command_line.h"

namespace tirvane {

// Prints "<path> has been written" on `out` for every file written; names a
// log that cannot be read, or a file that cannot be written, with the reason
// on `err`. Returns the exit status: 0, or 1 after any such failure.
int RunHeadlessExport(const CommandLine& commandLine, char decimalMark, std::ostream& out,
                      std::ostream& err);

}  // namespace tirvane
