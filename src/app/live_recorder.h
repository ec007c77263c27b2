// --live HOST:PORT [--log FILE] [--once]: a headless recorder. Frames from a
// KISS TCP server are decoded as they come and printed a line each:
//   record;17;2026-12-13 00:18:34.058 UTC;35.00;...;   (37 values, as a CSV row)
//   beacon;00:18:35.058 UTC: M ...
//   experiment;FF FF F4 ...
//   image;FF FF F5 ...
// flushed at once; with --log every frame is appended to FILE as it comes.
// Needs a running QCoreApplication.
#pragma once

#include "app/command_line.h"

namespace tirvane {

// Prints to standard output and error without ever waiting for them.
// Returns the exit status: 0 after SIGINT or SIGTERM, or (with --once) when
// the server closed the connection; 1 when it cannot connect (--once), the
// log cannot be written or standard output cannot (a message says which);
// 141, as after SIGPIPE, when the reader of standard output went away.
int RunLiveRecorder(const CommandLine& commandLine, char decimalMark);

}  // namespace tirvane
