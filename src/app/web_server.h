// --serve-web [HOST:]PORT: the team's dashboard and its JSON API, read-only
// from the archive (docs/web.md). With --serve-sids ... --web the same
// dashboard serves beside the SiDS receiver, on its port.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "web/archive_reads.h"
#include "web/dashboard_api.h"

namespace tirvane {

// The dashboard of a command line: the limits in force (--limits or
// LIMITS=; else the archive's versions) and the archive's reading thread.
struct Dashboard {
  DashboardApi api;
  ArchiveReads reads;
};
// nullptr when the limits named cannot be read (`err` says why).
std::unique_ptr<Dashboard> MakeDashboard(const CommandLine& commandLine, char decimalMark, QObject* context,
                                         const SidsCounts* sids, std::ostream& err);

// Returns the exit status: 0 after SIGINT or SIGTERM, 1 when it cannot
// listen, find the archive or read the limits (a message says why).
int RunWebServer(const CommandLine& commandLine, char decimalMark);

}  // namespace tirvane
