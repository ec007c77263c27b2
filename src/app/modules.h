// The program's parts that need the toolkit live in modules beside it and
// are loaded only when a command needs them: --export, --help and --version
// start without loading a single toolkit library, which on a busy station
// computer is most of the time a short export takes, and the live recorder
// loads the toolkit's core without its widgets.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/command_line.h"

// Marks a module's entry point, the only name a module shows.
#define TIRVANE_PART_ENTRY __attribute__((visibility("default")))

namespace tirvane {

// A command's entry in a module: it gets what the program parsed, and the
// program's own argc and argv for the toolkit. Returns the exit status.
using ModuleCommand = int (*)(const CommandLine* commandLine, int argc, char* argv[]);

struct ModuleEntry {
  const char* module;  // file name, e.g. "tirvane-decoder-window.so"
  const char* entry;   // the command's function in it
  const char* what;    // for messages: "the window", "the live recorder"
};

// Where each command that needs the toolkit runs.
inline constexpr ModuleEntry kWindowCommand{"tirvane-decoder-window.so", "tirvane_window_main",
                                            "the window"};
inline constexpr ModuleEntry kSnapshotCommand{"tirvane-decoder-window.so",
                                              "tirvane_snapshot_main", "the window"};
inline constexpr ModuleEntry kChartCommand{"tirvane-decoder-window.so", "tirvane_chart_main",
                                           "the chart"};
inline constexpr ModuleEntry kLiveCommand{"tirvane-decoder-headless.so", "tirvane_live_main",
                                          "the live recorder"};
inline constexpr ModuleEntry kSidsCommand{"tirvane-decoder-headless.so", "tirvane_sids_main",
                                          "the SiDS receiver"};
inline constexpr ModuleEntry kWebCommand{"tirvane-decoder-headless.so", "tirvane_web_main", "the dashboard"};
inline constexpr ModuleEntry kSatnogsCommand{"tirvane-decoder-headless.so", "tirvane_satnogs_main",
                                             "the SatNOGS fetch"};

// Loads the command's module and runs it. A missing module or entry is
// named on stderr and gives the exit status 1.
int RunModuleCommand(const ModuleEntry& command, const CommandLine& commandLine, int argc,
                     char* argv[]);

// The locale name that sets numbers, as the toolkit reads it: LC_ALL, else
// LC_NUMERIC, else LANG, else "C".
std::string NumericLocaleName();

// Whether a locale name stands for the C locale (decimal mark "."): "C",
// "POSIX" and "C" with a code set or modifier such as "C.UTF-8".
bool IsCLocaleName(std::string_view name);

// The decimal mark of this process's regional settings: "." for the C
// locale without asking anyone, else the locale module's answer, which
// reads the regional settings exactly as the window does. When the module cannot be
// loaded, says why on `err` and gives nullopt: numbers written with another
// mark than the one asked for would mislead whatever reads the files.
std::optional<char> DecimalMarkOfEnvironment(std::ostream& err);

}  // namespace tirvane
