// tirvane-decoder: decodes Tirvane-2 telemetry from KISS logs, in a window
// or, with --export, without one.
#include <iostream>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "command_line.h"
#include "headless_export.h"
#include "toolkit_part.h"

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
      if (!commandLine.error.empty()) std::cerr << "tirvane-decoder: " << commandLine.error << "\n";
      std::cerr << tirvane::UsageText();
      return tirvane::kExitUsage;
    case CommandLine::Mode::Export: {
      const auto decimalMark = tirvane::DecimalMarkOfEnvironment(std::cerr);
      if (!decimalMark) return tirvane::kExitFailure;
      tirvane::RemoveTemporaryFilesOnSignals();
      return tirvane::RunHeadlessExport(commandLine, *decimalMark, std::cout, std::cerr);
    }
    default:
      return tirvane::RunToolkitPart(argc, argv);
  }
}
