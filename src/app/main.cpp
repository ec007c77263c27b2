// tirvane-decoder: decodes Tirvane-2 telemetry from KISS logs, in a window
// or, with --export, without one. The command line is parsed here, once,
// and every command is dispatched from here: what needs no toolkit runs in
// the program, the rest in the module that holds it.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "app/archive_commands.h"
#include "app/command_line.h"
#include "app/diagnostic.h"
#include "app/headless_export.h"
#include "app/limits_command.h"
#include "app/modules.h"
#include "app/orbit_commands.h"
#include "app/station_settings.h"
#include "export/atomic_file.h"

namespace {

using tirvane::CommandLine;
using Mode = CommandLine::Mode;

// What a command needs before it runs.
enum Needs : unsigned {
  kNothing = 0,
  kDecimalMark = 1,        // the locale's decimal mark (LC_NUMERIC), checked
  kCleanUpOnSignals = 2,   // a temporary file it writes goes if it is stopped
  kStationName = 4,        // the station's name (STATION= of conf.ini), checked
};

// Each command once: the mode the command line gave, what it needs, and
// how it runs: in the program, or (`module`) in the module that holds it.
struct Command {
  Mode mode;
  unsigned needs;
  int (*run)(const CommandLine& cl, char decimalMark, int argc, char* argv[]);
  const tirvane::ModuleEntry* module = nullptr;
};

const Command kCommands[] = {
    {Mode::Help, kNothing,
     [](const CommandLine&, char, int, char**) {
       std::cout << tirvane::UsageText();
       return 0;
     }},
    {Mode::Version, kNothing,
     [](const CommandLine&, char, int, char**) {
       std::cout << tirvane::VersionText();
       return 0;
     }},
    {Mode::UsageError, kNothing,
     [](const CommandLine& cl, char, int, char**) {
       if (!cl.error.empty()) tirvane::Say(std::cerr, cl.error);
       std::cerr << tirvane::HelpHint();
       return tirvane::kExitUsage;
     }},
    {Mode::Export, kDecimalMark | kCleanUpOnSignals,
     [](const CommandLine& cl, char mark, int, char**) {
       return tirvane::RunHeadlessExport(cl, mark, std::cout, std::cerr);
     }},
    {Mode::Import, kCleanUpOnSignals | kStationName,
     [](const CommandLine& cl, char, int, char**) { return tirvane::RunImport(cl, std::cout, std::cerr); }},
    {Mode::Sync, kNothing,
     [](const CommandLine& cl, char, int, char**) { return tirvane::RunSync(cl, std::cout, std::cerr); }},
    {Mode::ArchiveInfo, kNothing,
     [](const CommandLine& cl, char, int, char**) { return tirvane::RunArchiveInfo(cl, std::cout, std::cerr); }},
    {Mode::Query, kDecimalMark | kCleanUpOnSignals,
     [](const CommandLine& cl, char mark, int, char**) { return tirvane::RunQuery(cl, mark, std::cout, std::cerr); }},
    {Mode::Position, kDecimalMark,
     [](const CommandLine& cl, char mark, int, char**) {
       return tirvane::RunPosition(cl, mark, std::cout, std::cerr);
     }},
    {Mode::Passes, kDecimalMark,
     [](const CommandLine& cl, char mark, int, char**) { return tirvane::RunPasses(cl, mark, std::cout, std::cerr); }},
    {Mode::CheckLimits, kDecimalMark,
     [](const CommandLine& cl, char mark, int, char**) {
       return tirvane::RunCheckLimits(cl, mark, std::cout, std::cerr);
     }},
    {Mode::Live, kStationName, nullptr, &tirvane::kLiveCommand},
    {Mode::ServeSids, kNothing, nullptr, &tirvane::kSidsCommand},
    {Mode::Chart, kNothing, nullptr, &tirvane::kChartCommand},
    {Mode::Snapshot, kNothing, nullptr, &tirvane::kSnapshotCommand},
    {Mode::Window, kNothing, nullptr, &tirvane::kWindowCommand},
};

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const CommandLine commandLine = tirvane::ParseCommandLine(args);
  const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const Command& c) { return c.mode == commandLine.mode; });
  if (command == std::end(kCommands)) return tirvane::kExitUsage;
  char decimalMark = '.';
  if (command->needs & kDecimalMark) {
    const auto mark = tirvane::DecimalMarkOfEnvironment(std::cerr);
    if (!mark) return tirvane::kExitFailure;
    decimalMark = *mark;
  }
  if (command->needs & kStationName) {
    const std::string fault = tirvane::ResolveStation(commandLine, tirvane::ReadConfiguration()).nameError;
    if (!fault.empty()) {
      tirvane::Say(std::cerr, fault);
      return tirvane::kExitUsage;
    }
  }
  if (command->needs & kCleanUpOnSignals) tirvane::RemoveTemporaryFilesOnSignals();
  if (command->module) return tirvane::RunModuleCommand(*command->module, commandLine, argc, argv);
  return command->run(commandLine, decimalMark, argc, argv);
}
