// tirvane-decoder: decodes Tirvane-2 telemetry from KISS logs, in a window
// or, with --export, without one. The command line is parsed here, once,
// and every command is dispatched from here by its row of the command
// table (app/commands.h): what needs no toolkit runs in the program, the
// rest in the module that holds it.
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/configuration.h"
#include "app/diagnostic.h"
#include "app/exit_status.h"
#include "app/modules.h"
#include "app/setup.h"
#include "export/atomic_file.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const tirvane::CommandLine commandLine = tirvane::ParseCommandLine(args);
  const tirvane::Command& command = tirvane::CommandOf(commandLine.mode);
  char decimalMark = '.';
  if (command.needs & tirvane::kNeedsDecimalMark) {
    const auto mark = tirvane::DecimalMarkOfEnvironment(std::cerr);
    if (!mark) return tirvane::kExitFailure;
    decimalMark = *mark;
  }
  if (command.needs & tirvane::kNeedsStationName) {
    const std::string fault = tirvane::ResolveSetup(commandLine, tirvane::ReadConfiguration()).station.nameError;
    if (!fault.empty()) {
      tirvane::Say(std::cerr, fault);
      return tirvane::kExitUsage;
    }
  }
  if (command.needs & tirvane::kNeedsCleanUpOnSignals) tirvane::RemoveTemporaryFilesOnSignals();
  if (command.module) return tirvane::RunModuleCommand(*command.module, commandLine, argc, argv);
  return command.run(commandLine, decimalMark);
}
