// The archive's commands, without any toolkit: --import, --archive-info and
// --query.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "app/command_line.h"
#include "archive/archive.h"

namespace tirvane {

// The station named on the command line, else in conf.ini (STATION=),
// else this computer's name.
std::string StationOf(const CommandLine& cl);

// The archive of --archive (else the default one); nullptr, said on `err`,
// when it cannot be opened.
std::unique_ptr<Archive> OpenArchive(const CommandLine& cl, ArchiveUse use, std::ostream& err);
// Whether the archive holds records of the station; when not, says so on
// `err` with the stations it holds.
bool StationIsKept(Archive& archive, const std::string& station, std::ostream& err);

int RunImport(const CommandLine& cl, std::ostream& out, std::ostream& err);
int RunArchiveInfo(const CommandLine& cl, std::ostream& out, std::ostream& err);
// --sync FROM TO: copies what TO lacks of FROM.
int RunSync(const CommandLine& cl, std::ostream& out, std::ostream& err);
int RunQuery(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err);

}  // namespace tirvane
