// The program's exit statuses, as the manual page lists them.
#pragma once

namespace tirvane {

inline constexpr int kExitFailure = 1;       // a log could not be read or a file written
inline constexpr int kExitUsage = 2;         // a wrong command line
inline constexpr int kExitStoreFull = 3;     // telemetry frames left out: the store was full
inline constexpr int kExitWarnings = 4;      // --check-limits: alarms, none of them critical
inline constexpr int kExitCritical = 5;      // --check-limits: a critical alarm
inline constexpr int kExitOutputGone = 141;  // --live: the reader went away, as after SIGPIPE

}  // namespace tirvane
