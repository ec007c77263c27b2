// --serve-sids [HOST:]PORT: takes SiDS reports from stations over HTTP (any
// path, GET or POST, fields in the query, the body or both) and keeps each
// frame of the satellite in the archive as a reception by the station that
// sent it. The answer is 200 "OK" once the report is kept, 400 "Error: "
// and the reason for a report that is wrong or not the satellite's, 503
// "Error: " when the archive cannot keep it (the sender tries again later).
//
// Bounded against what the network may send as serving/bounded_http.h says.
// The archive is written on a thread of its own: a report it has not kept
// within a few seconds is answered 503, and the receiver goes on answering
// meanwhile. Needs a running QCoreApplication.
#pragma once

#include "app/command_line.h"

namespace tirvane {

// Returns the exit status: 0 after SIGINT or SIGTERM, 1 when it cannot
// listen or open the archive (a message says why).
// With --web, the dashboard serves on the same port (app/web_server.h),
// its numbers written with `decimalMark`.
int RunSidsServer(const CommandLine& commandLine, char decimalMark);

}  // namespace tirvane
