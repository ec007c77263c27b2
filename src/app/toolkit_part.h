// The program's parts that need the toolkit live in modules beside it and
// are loaded only when a command needs them: --export, --help and --version
// start without loading a single toolkit library, which on a busy station
// computer is most of the time a short export takes.
#pragma once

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

// The decimal mark of the user's regional settings: "." for the C locale
// without asking anyone, else what askToolkit() says.
char DecimalMarkFor(std::string_view localeName, char (*askToolkit)());

// The same for this process: asks the locale module, which reads the
// regional settings exactly as the window does. "." if it cannot be loaded.
char DecimalMarkOfEnvironment();

}  // namespace tirvane
