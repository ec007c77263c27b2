// The archive's commands, without any toolkit: --import, --archive-info and
// --query.
#pragma once

#include <ostream>
#include <string>

#include "app/command_line.h"

namespace tirvane {

// The station named on the command line, else in conf.ini (STATION=),
// else this computer's name.
std::string StationOf(const CommandLine& cl);

int RunImport(const CommandLine& cl, std::ostream& out, std::ostream& err);
int RunArchiveInfo(const CommandLine& cl, std::ostream& out, std::ostream& err);
// --sync FROM TO: copies what TO lacks of FROM.
int RunSync(const CommandLine& cl, std::ostream& out, std::ostream& err);
int RunQuery(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err);

}  // namespace tirvane
