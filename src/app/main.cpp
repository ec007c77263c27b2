// tirvane-decoder: decodes Tirvane-2 telemetry from KISS logs, in a window
// or, with --export, without one. The command line is parsed here, once,
// and every command is dispatched from here: what needs no toolkit runs in
// the program, the rest in the module that holds it.
#include <iostream>
#include <string>
#include <vector>

#include "app/archive_commands.h"
#include "app/command_line.h"
#include "app/diagnostic.h"
#include "app/headless_export.h"
#include "app/modules.h"
#include "app/orbit_commands.h"
#include "export/atomic_file.h"

int main(int argc, char* argv[]) {
  using tirvane::CommandLine;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const CommandLine commandLine = tirvane::ParseCommandLine(args);

  switch (commandLine.mode) {
    case CommandLine::Mode::Help:
      std::cout << tirvane::UsageText();
      return 0;
    case CommandLine::Mode::Version:
      std::cout << tirvane::VersionText();
      return 0;
    case CommandLine::Mode::UsageError:
      if (!commandLine.error.empty()) tirvane::Say(std::cerr, commandLine.error);
      std::cerr << tirvane::HelpHint();
      return tirvane::kExitUsage;
    case CommandLine::Mode::Export: {
      const auto decimalMark = tirvane::DecimalMarkOfEnvironment(std::cerr);
      if (!decimalMark) return tirvane::kExitFailure;
      tirvane::RemoveTemporaryFilesOnSignals();
      return tirvane::RunHeadlessExport(commandLine, *decimalMark, std::cout, std::cerr);
    }
    case CommandLine::Mode::Import:
      tirvane::RemoveTemporaryFilesOnSignals();
      return tirvane::RunImport(commandLine, std::cout, std::cerr);
    case CommandLine::Mode::Sync:
      return tirvane::RunSync(commandLine, std::cout, std::cerr);
    case CommandLine::Mode::ArchiveInfo:
      return tirvane::RunArchiveInfo(commandLine, std::cout, std::cerr);
    case CommandLine::Mode::Query: {
      const auto decimalMark = tirvane::DecimalMarkOfEnvironment(std::cerr);
      if (!decimalMark) return tirvane::kExitFailure;
      tirvane::RemoveTemporaryFilesOnSignals();
      return tirvane::RunQuery(commandLine, *decimalMark, std::cout, std::cerr);
    }
    case CommandLine::Mode::Position:
    case CommandLine::Mode::Passes: {
      const auto decimalMark = tirvane::DecimalMarkOfEnvironment(std::cerr);
      if (!decimalMark) return tirvane::kExitFailure;
      return commandLine.mode == CommandLine::Mode::Position
                 ? tirvane::RunPosition(commandLine, *decimalMark, std::cout, std::cerr)
                 : tirvane::RunPasses(commandLine, *decimalMark, std::cout, std::cerr);
    }
    case CommandLine::Mode::Live:
      return tirvane::RunModuleCommand(tirvane::kLiveCommand, commandLine, argc, argv);
    case CommandLine::Mode::ServeSids:
      return tirvane::RunModuleCommand(tirvane::kSidsCommand, commandLine, argc, argv);
    case CommandLine::Mode::Chart:
      return tirvane::RunModuleCommand(tirvane::kChartCommand, commandLine, argc, argv);
    case CommandLine::Mode::Snapshot:
      return tirvane::RunModuleCommand(tirvane::kSnapshotCommand, commandLine, argc, argv);
    case CommandLine::Mode::Window:
      return tirvane::RunModuleCommand(tirvane::kWindowCommand, commandLine, argc, argv);
  }
  return tirvane::kExitUsage;
}
