#include "command_line.h"

#include <algorithm>
#include <charconv>

#include "version.h"

namespace tirvane {
namespace {

constexpr ExportKind kAllExports[] = {ExportKind::Csv,         ExportKind::Mag,
                                      ExportKind::Tlm,         ExportKind::Beacons,
                                      ExportKind::Experiments, ExportKind::Images,
                                      ExportKind::Dump};

std::optional<long long> ParseInteger(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

CommandLine UsageError(std::string message) {
  CommandLine cl;
  cl.mode = CommandLine::Mode::UsageError;
  cl.error = std::move(message);
  return cl;
}

}  // namespace

std::string_view ExportName(ExportKind kind) {
  switch (kind) {
    case ExportKind::Csv: return "csv";
    case ExportKind::Mag: return "mag";
    case ExportKind::Tlm: return "tlm";
    case ExportKind::Beacons: return "beacons";
    case ExportKind::Experiments: return "experiments";
    case ExportKind::Images: return "images";
    case ExportKind::Dump: return "dump";
  }
  return {};
}

std::optional<std::vector<ExportKind>> ParseExportList(std::string_view list) {
  std::vector<ExportKind> kinds;
  for (std::size_t start = 0; start <= list.size();) {
    auto comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view name = list.substr(start, comma - start);
    if (name == "all") {
      kinds.assign(std::begin(kAllExports), std::end(kAllExports));
    } else {
      const auto* found = std::find_if(std::begin(kAllExports), std::end(kAllExports),
                                       [&](ExportKind k) { return ExportName(k) == name; });
      if (found == std::end(kAllExports)) return std::nullopt;
      kinds.push_back(*found);
    }
    start = comma + 1;
  }
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  return kinds;
}

CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine cl;
  bool exportGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      cl.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      cl.mode = CommandLine::Mode::Help;
      return cl;
    }
    if (arg == "--version") {
      cl.mode = CommandLine::Mode::Version;
      return cl;
    }
    // --name VALUE or --name=VALUE
    std::string_view name = arg;
    std::optional<std::string> value;
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      name = std::string_view(arg).substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (name != "--export" && name != "--record") return UsageError("unknown option " + arg);
    if (!value) {
      if (i + 1 >= args.size()) return UsageError(std::string(name) + " needs a value");
      value = args[++i];
    }
    if (name == "--export") {
      const auto kinds = ParseExportList(*value);
      if (!kinds) return UsageError("bad export list \"" + *value + "\"");
      cl.exports = *kinds;
      exportGiven = true;
    } else {
      cl.record = ParseInteger(*value);
      if (!cl.record) return UsageError("--record needs a whole number, not \"" + *value + "\"");
    }
  }
  if (!exportGiven) {
    if (cl.record) return UsageError("--record goes with --export");
    // The window is not part of this build yet: without --export there is
    // nothing to do.
    return UsageError(cl.files.empty() ? "" : "no --export given");
  }
  if (cl.files.empty()) return UsageError("no log file given");
  cl.mode = CommandLine::Mode::Export;
  return cl;
}

std::string UsageText() {
  return "Usage: tirvane-decoder --export LIST [--record N] FILE...\n"
         "Decodes Tirvane-2 KISS logs and writes exports beside the last FILE.\n"
         "\n"
         "  --export LIST  comma-separated choice of csv, mag, tlm (exports) and\n"
         "                 beacons, experiments, images, dump (text panes),\n"
         "                 or all for all seven\n"
         "  --record N     record described by the TLM report (default 1)\n"
         "  --help         show this text\n"
         "  --version      show the version\n";
}

std::string VersionText() { return std::string("tirvane-decoder ") + kVersion + "\n"; }

}  // namespace tirvane
