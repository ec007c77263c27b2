// --chart OUT.png|OUT.svg|OUT.pdf [--channels LIST] [--time-axis]
// [--range FROM,TO] FILE...: the chart of the FILEs' records as a file,
// without a display. Needs a running QApplication (offscreen will do).
#pragma once

#include <ostream>

#include "app/command_line.h"

namespace tirvane {

// Exit statuses as for --export: 1 when a log could not be read whole
// (nothing written) or the chart could not be written, else 3 when
// telemetry found the store full, else 0.
int RunChartCommand(const CommandLine& commandLine, char decimalMark, std::ostream& out,
                    std::ostream& err);

}  // namespace tirvane
