// --serve-sids [HOST:]PORT: takes SiDS reports from stations over HTTP (any
// path, GET or POST, fields in the query, the body or both) and keeps each
// frame of the satellite in the archive as a reception by the station that
// sent it. The answer is 200 "OK" once the report is kept, 400 "Error: "
// and the reason for a report that is wrong or not the satellite's, 503
// "Error: " when the archive cannot keep it (the sender tries again later).
//
// Bounded against what the network may send: a request of at most
// kMaxRequestBytes, kMaxConnections connections at once (more are closed at
// once), kConnectionMs for a connection from its first byte to its last
// answer, whatever it sends meanwhile. Needs a running QCoreApplication.
#pragma once

#include "app/command_line.h"

namespace tirvane {

inline constexpr long long kMaxRequestBytes = 64 * 1024;
inline constexpr int kMaxConnections = 128;
inline constexpr int kConnectionMs = 10'000;

// Returns the exit status: 0 after SIGINT or SIGTERM, 1 when it cannot
// listen or open the archive (a message says why).
int RunSidsServer(const CommandLine& commandLine);

}  // namespace tirvane
