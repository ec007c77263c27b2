// tirvane-decoder: decodes Tirvane-2 telemetry from KISS logs.
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "decimal_mark.h"
#include "headless_export.h"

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
    case CommandLine::Mode::Export:
      return tirvane::RunHeadlessExport(commandLine, tirvane::SystemDecimalMark(), std::cout,
                                        std::cerr);
    case CommandLine::Mode::UsageError:
    case CommandLine::Mode::Window:
      if (!commandLine.error.empty()) std::cerr << "tirvane-decoder: " << commandLine.error << "\n";
      std::cerr << tirvane::UsageText();
      return 2;
  }
  return 2;
}
