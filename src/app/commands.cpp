/*
 * Ties each mode of the command line to one constant row that says how messages name it, which
 * FILEs it takes, what must be ready before it runs and where it runs. Callers walk the rows as a
 * span or fetch the one for a parsed mode, and find there either a function to call in the program
 * or a module entry. The table is constant and static, so the span and references handed out stay
 * good for the whole run.
 */
#include "app/commands.h"

#include <algorithm>
#include <iostream>
#include <iterator>

#include "app/archive_commands.h"
#include "app/diagnostic.h"
#include "app/exit_status.h"
#include "app/headless_export.h"
#include "app/limits_command.h"
#include "app/orbit_commands.h"

namespace tirvane {
namespace {

using Mode = CommandLine::Mode;
using Files = CommandFiles;

// Each row fills exactly one of its last two fields, run or module. The lambdas capture nothing,
// which is what lets them convert to the plain function pointer in Command. The rows with
// kNeedsDecimalMark are those whose lambda passes the mark on, so a command that starts to use it
// needs the bit as well. Rows with Files::Any leave the message empty, since no count of FILEs is
// wrong for them.
const Command kCommands[] = {
    {Mode::Export, "--export", Files::Some, "no log file given", kNeedsDecimalMark | kNeedsCleanUpOnSignals,
     [](const CommandLine& cl, char mark) { return RunHeadlessExport(cl, mark, std::cout, std::cerr); }, nullptr},
    {Mode::Snapshot, "--snapshot", Files::Some, "no log file given", kNeedsNothing, nullptr, &kSnapshotCommand},
    {Mode::Live, "--live", Files::None, "--live reads no FILE", kNeedsStationName, nullptr, &kLiveCommand},
    {Mode::Chart, "--chart", Files::Any, "", kNeedsNothing, nullptr, &kChartCommand},
    {Mode::Import, "--import", Files::Some, "--import needs a log or a folder",
     kNeedsCleanUpOnSignals | kNeedsStationName,
     [](const CommandLine& cl, char) { return RunImport(cl, std::cout, std::cerr); }, nullptr},
    {Mode::ArchiveInfo, "--archive-info", Files::None, "--archive-info reads no FILE", kNeedsNothing,
     [](const CommandLine& cl, char) { return RunArchiveInfo(cl, std::cout, std::cerr); }, nullptr},
    {Mode::Query, "--query", Files::None, "--query reads the archive, no FILE",
     kNeedsDecimalMark | kNeedsCleanUpOnSignals,
     [](const CommandLine& cl, char mark) { return RunQuery(cl, mark, std::cout, std::cerr); }, nullptr},
    {Mode::Position, "--position", Files::None, "--position reads no FILE (elements come with --tle)",
     kNeedsDecimalMark, [](const CommandLine& cl, char mark) { return RunPosition(cl, mark, std::cout, std::cerr); },
     nullptr},
    {Mode::Passes, "--passes", Files::None, "--passes reads no FILE (elements come with --tle)", kNeedsDecimalMark,
     [](const CommandLine& cl, char mark) { return RunPasses(cl, mark, std::cout, std::cerr); }, nullptr},
    {Mode::ServeSids, "--serve-sids", Files::None, "--serve-sids reads no FILE", kNeedsNothing, nullptr,
     &kSidsCommand},
    {Mode::ServeWeb, "--serve-web", Files::None, "--serve-web reads no FILE", kNeedsNothing, nullptr, &kWebCommand},
    {Mode::FetchSatnogs, "--fetch-satnogs", Files::None, "--fetch-satnogs reads no FILE", kNeedsNothing,
     nullptr, &kSatnogsCommand},
    {Mode::Sync, "--sync", Files::Two, "--sync needs two archives: FROM and TO", kNeedsNothing,
     [](const CommandLine& cl, char) { return RunSync(cl, std::cout, std::cerr); }, nullptr},
    {Mode::CheckLimits, "--check-limits", Files::Any, "", kNeedsDecimalMark,
     [](const CommandLine& cl, char mark) { return RunCheckLimits(cl, mark, std::cout, std::cerr); }, nullptr},
    {Mode::Window, "the window", Files::Any, "", kNeedsNothing, nullptr, &kWindowCommand},
    {Mode::Help, "--help", Files::Any, "", kNeedsNothing,
     [](const CommandLine&, char) {
       std::cout << UsageText();
       return 0;
     },
     nullptr},
    {Mode::Version, "--version", Files::Any, "", kNeedsNothing,
     [](const CommandLine&, char) {
       std::cout << VersionText();
       return 0;
     },
     nullptr},
    {Mode::UsageError, "a wrong command line", Files::Any, "", kNeedsNothing,
     [](const CommandLine& cl, char) {
       // The reason is printed only when there is one; the hint and the usage status follow either
       // way.
       if (!cl.error.empty()) Say(std::cerr, cl.error);
       std::cerr << HelpHint();
       return kExitUsage;
     },
     nullptr},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

// Searches the rows from the top and dereferences the result without a test against the end. This
// rests on each Mode having a row: a mode added to the enum but not to the table would read past
// it.
const Command& CommandOf(CommandLine::Mode mode) {
  return *std::find_if(std::begin(kCommands), std::end(kCommands), [&](const Command& c) { return c.mode == mode; });
}

}  // namespace tirvane
