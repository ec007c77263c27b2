// The program's command line, parsed without any toolkit so that the
// headless path needs no display.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tirvane {

// What --export can write, in the order the files are written.
enum class ExportKind { Csv, Mag, Tlm, Beacons, Experiments, Images, Dump };

struct CommandLine {
  enum class Mode { Window, Export, Snapshot, Help, Version, UsageError };
  Mode mode = Mode::Window;
  std::vector<ExportKind> exports;  // deduplicated, in ExportKind order
  std::string snapshotPath;         // --snapshot OUT.png
  std::optional<long long> record;  // --record N, as given
  std::optional<long long> channel;  // --channel I, as given
  bool verbose = false;              // --verbose: the whole decode report
  std::vector<std::string> files;
  std::string error;  // for UsageError
};

// args: the arguments after the program name.
CommandLine ParseCommandLine(std::span<const std::string> args);

// Parses a LIST of --export: comma-separated names, or "all".
std::optional<std::vector<ExportKind>> ParseExportList(std::string_view list);

std::string_view ExportName(ExportKind kind);

std::string UsageText();
std::string VersionText();

}  // namespace tirvane
