// The dashboard's routes on the serving room: its pages and their files
// (built into the program), and its API read on the archive's reading
// thread. Read-only: GET and HEAD, anything else 405. The SiDS receiver
// puts its own routes after these when both serve on one port.
#pragma once

#include <vector>

#include "serving/http_service.h"
#include "web/archive_reads.h"
#include "web/dashboard_api.h"

namespace tirvane {

// `api` and `reads` outlive the routes.
std::vector<HttpRoute> DashboardRoutes(const DashboardApi& api, ArchiveReads& reads);

// The dashboard's file for a path under /static/, or nothing; a path
// never leaves the built-in files.
std::optional<HttpAnswer> DashboardFile(const std::string& path);

}  // namespace tirvane
