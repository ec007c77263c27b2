// --fetch-satnogs: the frames the SatNOGS network heard of the satellite,
// fetched from SatNOGS DB's telemetry API page by page and kept in the
// archive as they come, each observer a reception (docs/satnogs.md). Run
// again, it asks from the newest frame the last whole run fetched; a run
// stopped half-way goes on where it stopped. The token comes from
// SATNOGS_DB_TOKEN or the file SATNOGS_TOKEN_FILE= of conf.ini names, and
// is never said. Needs a running QCoreApplication.
#pragma once

#include "app/command_line.h"

namespace tirvane {

// 0 once every page is kept; 1 when the token is refused, the server could
// not be reached (after some tries), a page was broken or a run's bound was
// reached (what was kept stays kept; a message says why).
int RunFetchSatnogs(const CommandLine& commandLine);

}  // namespace tirvane
