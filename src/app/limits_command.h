// --check-limits: the alarms of logs or of the archive under the channels'
// limits, a line each on standard output, and an exit status a monitoring
// system acts on. Without any toolkit.
#pragma once

#include <optional>
#include <ostream>

#include "app/command_line.h"
#include "limits/limits.h"

namespace tirvane {

// The limits of --limits FILE, else of LIMITS= in conf.ini; nullopt, said
// on `err`, where none is given or the file cannot be read or has a fault.
std::optional<Limits> LoadLimits(const CommandLine& cl, std::ostream& err);

int RunCheckLimits(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err);

}  // namespace tirvane
