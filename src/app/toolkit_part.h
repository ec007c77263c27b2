// The program's parts that need the toolkit live in modules beside it and
// are loaded only when a command needs them: --export, --help and --version
// start without loading a single toolkit library, which on a busy station
// computer is most of the time a short export takes.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

// Marks a module's entry point, the only name a module shows.
#define TIRVANE_PART_ENTRY __attribute__((visibility("default")))

namespace tirvane {

// Runs the window, the live recorder, a chart or a snapshot: loads the
// toolkit module and hands it the command line. Returns the exit status.
int RunToolkitPart(int argc, char* argv[]);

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
