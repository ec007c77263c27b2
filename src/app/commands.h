// The program's commands, each once, as git's table of them: how messages
// name it, the FILEs it reads, what it needs before it runs and where it
// runs (in the program, or in the module that holds it). The parser takes
// the names and FILEs from here, main() the rest. A new command is a mode
// (app/command_line.h), a row here and its options' rows in the option
// table.
#pragma once

#include <span>
#include <string_view>

#include "app/command_line.h"
#include "app/modules.h"

namespace tirvane {

// What a command needs before it runs, as bits.
enum CommandNeeds : unsigned {
  kNeedsNothing = 0,
  kNeedsDecimalMark = 1,       // the locale's decimal mark (LC_NUMERIC), checked
  kNeedsCleanUpOnSignals = 2,  // a temporary file it writes goes if it is stopped
  kNeedsStationName = 4,       // the station's name (STATION= of conf.ini), checked
};

enum class CommandFiles { Any, None, Some, Two };

struct Command {
  CommandLine::Mode mode;
  std::string_view name;  // as messages name it: "--import", "the window"
  CommandFiles files;
  std::string_view filesError;  // said when the FILEs given are not what it reads
  unsigned needs;
  // Runs it in the program, with the decimal mark asked for; or, where
  // this is null, `module` holds it.
  int (*run)(const CommandLine& commandLine, char decimalMark);
  const ModuleEntry* module;
};

// Every command, in the order messages list them.
std::span<const Command> Commands();
// The row of a mode; every mode has one.
const Command& CommandOf(CommandLine::Mode mode);

}  // namespace tirvane
