#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "app/version.h"
#include "archive/archive.h"
#include "decoder/value_text.h"
#include "orbit/observer.h"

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

// A decimal number with a point: "10", "-5.5", "0.25".
std::optional<double> ParseDecimal(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// A channel by its number (0 to 36) or its name as the panel shows it, in
// any case ("IMU Temp", "imu temp"); blanks around either are allowed.
std::optional<long long> ChannelNamed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (const auto number = ParseInteger(text)) {
    if (*number >= 0 && *number < kChannelCount) return number;
    return std::nullopt;
  }
  const auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  for (ChannelIndex c = 0; c < kChannelCount; ++c) {
    std::string_view name = ChannelTable[static_cast<std::size_t>(c)].name;
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!text.empty() && lower(name) == lower(text)) return c;
  }
  return std::nullopt;
}

bool EndsWithPng(std::string_view path) {
  if (path.size() < 4) return false;
  std::string ending(path.substr(path.size() - 4));
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ending == ".png";
}

CommandLine UsageError(std::string message) {
  CommandLine cl;
  cl.mode = CommandLine::Mode::UsageError;
  cl.error = std::move(message);
  return cl;
}

}  // namespace

std::optional<double> ParseCommandLineTime(std::string_view text) {
  // YYYY-MM-DD HH:MM:SS, each digit where it belongs.
  const std::optional<CivilTime> t = ReadCivilTime(text, " ", 59);
  if (text.size() != std::string_view("YYYY-MM-DD HH:MM:SS").size() || !t || t->year < 1) return std::nullopt;
  return TimeTextSeconds(std::string(text) + " UTC");
}

std::string HostPort::text() const {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<HostPort> ParseHostPort(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return std::nullopt;
  } else if (host.find_first_of(":[]") != std::string_view::npos) {
    return std::nullopt;  // an IPv6 address needs its brackets
  }
  unsigned number = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (host.empty() || ec != std::errc{} || end != port.data() + port.size() || number == 0 ||
      number > 65535)
    return std::nullopt;
  return HostPort{std::string(host), number};
}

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
  bool import = false, archiveInfo = false, query = false, passes = false, sync = false;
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
    if (arg == "--verbose") {
      cl.verbose = true;
      continue;
    }
    if (arg == "--once") {
      cl.once = true;
      continue;
    }
    if (arg == "--time-axis") {
      cl.timeAxis = true;
      continue;
    }
    if (arg == "--import" || arg == "--archive-info") {
      (arg == "--import" ? import : archiveInfo) = true;
      continue;
    }
    if (arg == "--passes") {
      passes = true;
      continue;
    }
    if (arg == "--sync") {
      sync = true;
      continue;
    }
    if (arg == "--computed-position") {
      cl.computedPosition = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    std::string_view name = arg;
    std::optional<std::string> value;
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      name = std::string_view(arg).substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (name != "--export" && name != "--record" && name != "--snapshot" && name != "--channel" &&
        name != "--live" && name != "--connect" && name != "--log" && name != "--chart" &&
        name != "--channels" && name != "--range" && name != "--archive" && name != "--station" &&
        name != "--query" && name != "--out" && name != "--position" && name != "--from" && name != "--days" &&
        name != "--min-elevation" && name != "--tle" && name != "--norad" && name != "--location" &&
        name != "--serve-sids" && name != "--sids")
      return UsageError("unknown option " + arg);
    if (!value) {
      if (i + 1 >= args.size()) return UsageError(std::string(name) + " needs a value");
      value = args[++i];
    }
    if (name == "--live" || name == "--connect") {
      auto server = ParseHostPort(*value);
      if (!server)
        return UsageError(std::string(name) + " needs HOST:PORT (a name, an IPv4 address or "
                          "[an IPv6 address], and a port 1 to 65535), not \"" + *value + "\"");
      (name == "--live" ? cl.live : cl.connect) = std::move(server);
    } else if (name == "--sids") {
      if (!value->starts_with("http://") && !value->starts_with("https://"))
        return UsageError("--sids needs an http:// or https:// URL, not \"" + *value + "\"");
      if (value->find_first_of(" \t\r\n") != std::string::npos)
        return UsageError("--sids needs a URL without blanks, not \"" + *value + "\"");
      cl.sidsUrls.push_back(*value);
    } else if (name == "--serve-sids") {
      // [HOST:]PORT
      auto at = value->find(':') == std::string::npos ? ParseHostPort("any:" + *value) : ParseHostPort(*value);
      if (at && value->find(':') == std::string::npos) at->host.clear();
      if (!at)
        return UsageError("--serve-sids needs [HOST:]PORT (a port 1 to 65535), not \"" + *value + "\"");
      cl.serveSids = std::move(at);
    } else if (name == "--chart") {
      if (value->empty()) return UsageError("--chart needs a file name");
      cl.chartPath = *value;
    } else if (name == "--archive" || name == "--out") {
      if (value->empty()) return UsageError(std::string(name) + " needs a file name");
      (name == "--archive" ? cl.archivePath : cl.outPath) = *value;
    } else if (name == "--station") {
      // A name goes into CSV fields and lists joined by ",".
      if (!IsStationName(*value))
        return UsageError("--station needs a name in UTF-8 without \";\", \",\", tabs or line breaks");
      cl.station = *value;
    } else if (name == "--channels" || name == "--query") {
      if (name == "--query") query = true;
      cl.channels.clear();
      for (std::size_t start = 0; start <= value->size();) {
        auto comma = value->find(',', start);
        if (comma == std::string::npos) comma = value->size();
        const auto channel = ChannelNamed(std::string_view(*value).substr(start, comma - start));
        if (!channel)
          return UsageError(std::string(name) + " takes channel numbers 0 to 36 or names (see --help), not \"" +
                            *value + "\"");
        // Each channel once: at most all 37.
        if (std::find(cl.channels.begin(), cl.channels.end(), *channel) != cl.channels.end())
          return UsageError(std::string(name) + " names channel " + std::to_string(*channel) + " twice");
        cl.channels.push_back(static_cast<int>(*channel));
        start = comma + 1;
      }
    } else if (name == "--range") {
      const auto comma = value->find(',');
      const std::string fromText = value->substr(0, comma);
      const std::string toText = comma == std::string::npos ? std::string() : value->substr(comma + 1);
      const auto from = ParseCommandLineTime(fromText);
      const auto to = comma == std::string::npos ? std::nullopt : ParseCommandLineTime(toText);
      if (!from || !to || *to < *from)
        return UsageError("--range needs FROM,TO as YYYY-MM-DD HH:MM:SS (UTC), not \"" + *value + "\"");
      cl.range = std::pair(*from, *to);
      cl.rangeText = {fromText, toText};
    } else if (name == "--position" || name == "--from") {
      const auto time = ParseCommandLineTime(*value);
      if (!time) return UsageError(std::string(name) + " needs a time as YYYY-MM-DD HH:MM:SS (UTC), not \"" + *value + "\"");
      (name == "--position" ? cl.positionTime : cl.from) = *time;
    } else if (name == "--days" || name == "--min-elevation") {
      const auto number = ParseDecimal(*value);
      if (name == "--days" && (!number || *number <= 0 || *number > 366))
        return UsageError("--days needs a number of days above 0 up to 366, not \"" + *value + "\"");
      if (name == "--min-elevation" && (!number || *number < -90 || *number > 90))
        return UsageError("--min-elevation needs degrees from -90 to 90, not \"" + *value + "\"");
      (name == "--days" ? cl.days : cl.minElevation) = *number;
    } else if (name == "--tle") {
      if (value->empty()) return UsageError("--tle needs a file name");
      cl.tlePath = *value;
    } else if (name == "--norad") {
      const auto number = ParseInteger(*value);
      if (!number || *number < 1 || *number > 339999)
        return UsageError("--norad needs a catalog number 1 to 339999, not \"" + *value + "\"");
      cl.norad = static_cast<int>(*number);
    } else if (name == "--location") {
      const LocationRead read = ReadLocation(*value);
      // Numbers outside the Earth are bad input, told by the command.
      if (!read.location && !read.outOfRange) return UsageError("--location: " + read.error);
      cl.location = *value;
    } else if (name == "--log") {
      if (value->empty()) return UsageError("--log needs a file name");
      cl.logPath = *value;
    } else if (name == "--export") {
      const auto kinds = ParseExportList(*value);
      if (!kinds) return UsageError("bad export list \"" + *value + "\"");
      cl.exports = *kinds;
      exportGiven = true;
    } else if (name == "--snapshot") {
      if (value->empty()) return UsageError("--snapshot needs a file name");
      if (!EndsWithPng(*value)) return UsageError("--snapshot writes PNG: the name must end in .png, not \"" + *value + "\"");
      cl.snapshotPath = *value;
    } else if (name == "--channel") {
      cl.channel = ChannelNamed(*value);
      if (!cl.channel) return UsageError("--channel takes 0 to 36 or a name (see --help), not " + *value);
    } else {
      cl.record = ParseInteger(*value);
      if (!cl.record) return UsageError("--record needs a whole number, not \"" + *value + "\"");
    }
  }
  if (exportGiven && !cl.snapshotPath.empty())
    return UsageError("--export and --snapshot do not go together");
  // The archive's commands: each goes with its own options only.
  if (import + archiveInfo + query > 1) return UsageError("--import, --archive-info and --query go one at a time");
  const bool otherCommand = exportGiven || !cl.snapshotPath.empty() || cl.live || cl.connect ||
                            !cl.chartPath.empty() || cl.record || cl.channel || cl.verbose ||
                            !cl.logPath.empty() || cl.once || cl.timeAxis;
  // Copying between two archives, named as --archive names one.
  if (sync) {
    if (otherCommand || cl.serveSids || !cl.sidsUrls.empty() || import || archiveInfo || query || passes ||
        cl.positionTime || cl.range || cl.station || !cl.outPath.empty() || !cl.channels.empty() ||
        !cl.tlePath.empty() || !cl.location.empty() || cl.norad || cl.computedPosition || cl.from || cl.days ||
        cl.minElevation || !cl.archivePath.empty())
      return UsageError("--sync goes alone: --sync FROM TO");
    if (cl.files.size() != 2) return UsageError("--sync needs two archives: FROM and TO");
    if (cl.files[0] == cl.files[1]) return UsageError("--sync needs two different archives");
    cl.mode = CommandLine::Mode::Sync;
    return cl;
  }
  // The SiDS receiver: the archive it keeps in, the satellite it takes.
  if (cl.serveSids) {
    if (otherCommand || !cl.sidsUrls.empty() || import || archiveInfo || query || passes || cl.positionTime || cl.range || cl.station ||
        !cl.outPath.empty() || !cl.channels.empty() || !cl.tlePath.empty() || !cl.location.empty() ||
        cl.computedPosition || cl.from || cl.days || cl.minElevation)
      return UsageError("--serve-sids goes with --archive and --norad only");
    if (!cl.files.empty()) return UsageError("--serve-sids reads no FILE");
    cl.mode = CommandLine::Mode::ServeSids;
    return cl;
  }
  // Where the satellite is: its own commands, and what the window and the
  // exports take from them.
  const bool position = cl.positionTime.has_value();
  if (position && passes) return UsageError("--position and --passes go one at a time");
  if ((cl.from || cl.days || cl.minElevation) && !passes)
    return UsageError("--from, --days and --min-elevation go with --passes");
  if (position || passes) {
    const char* which = position ? "--position" : "--passes";
    if (otherCommand || import || archiveInfo || query || cl.range || cl.station || !cl.outPath.empty() ||
        !cl.channels.empty() || cl.computedPosition || !cl.sidsUrls.empty())
      return UsageError(std::string(which) + " goes with --tle, --norad, --location and --archive" +
                        (passes ? ", --from, --days and --min-elevation" : "") + " only");
    if (!cl.files.empty()) return UsageError(std::string(which) + " reads no FILE (elements come with --tle)");
    cl.mode = position ? CommandLine::Mode::Position : CommandLine::Mode::Passes;
    return cl;
  }
  if (cl.computedPosition && !exportGiven) return UsageError("--computed-position goes with --export");
  // Forwarding to SiDS servers names the station's place and the satellite.
  const bool forwarding = !cl.sidsUrls.empty();
  if (forwarding && (import || archiveInfo || query || exportGiven || !cl.snapshotPath.empty() || !cl.chartPath.empty()))
    return UsageError("--sids goes with --live and the window");
  const bool orbitGiven = !cl.tlePath.empty() || cl.norad || !cl.location.empty();
  if (orbitGiven && (import || archiveInfo || query || !cl.snapshotPath.empty() || !cl.chartPath.empty() ||
                     (cl.live && (!cl.tlePath.empty() || !forwarding))))
    return UsageError("--tle, --norad and --location go with --position, --passes, --export and the window "
                      "(--norad and --location also with --live --sids)");
  if (import) {
    if (otherCommand || cl.range || !cl.outPath.empty() || !cl.channels.empty())
      return UsageError("--import goes with --station and --archive only");
    if (cl.files.empty()) return UsageError("--import needs a log or a folder");
    cl.mode = CommandLine::Mode::Import;
    return cl;
  }
  if (archiveInfo) {
    if (otherCommand || cl.range || cl.station || !cl.outPath.empty() || !cl.channels.empty())
      return UsageError("--archive-info goes with --archive only");
    if (!cl.files.empty()) return UsageError("--archive-info reads no FILE");
    cl.mode = CommandLine::Mode::ArchiveInfo;
    return cl;
  }
  if (query) {
    if (otherCommand) return UsageError("--query goes with --range, --station, --archive and --out only");
    if (!cl.files.empty()) return UsageError("--query reads the archive, no FILE");
    cl.mode = CommandLine::Mode::Query;
    return cl;
  }
  if (!cl.outPath.empty()) return UsageError("--out goes with --query");
  // The window keeps what it opens in an archive; --chart draws one.
  const bool window = !exportGiven && cl.snapshotPath.empty() && !cl.live;
  if (cl.station && !cl.live && (!window || !cl.chartPath.empty()))
    return UsageError("--station goes with --import, --query, --live and the window");
  if (!cl.archivePath.empty() && !cl.live && !window)
    return UsageError("--archive goes with --import, --archive-info, --query, --live, --chart and the window");

  if (!cl.chartPath.empty()) {
    if (exportGiven || !cl.snapshotPath.empty() || cl.live || cl.connect)
      return UsageError("--chart goes with --channels, --time-axis, --range and --archive only");
    // Without a log, the chart of the archive over the mission.
    if (cl.files.empty() && cl.archivePath.empty()) return UsageError("no log file given");
    if (!cl.files.empty() && !cl.archivePath.empty())
      return UsageError("--chart draws the logs or, with --archive and no FILE, the archive");
    if (cl.channels.empty()) cl.channels = {31};
    cl.mode = CommandLine::Mode::Chart;
    return cl;
  }
  if (!cl.channels.empty() || cl.timeAxis || cl.range)
    return UsageError("--channels, --time-axis and --range go with --chart");
  if (cl.live) {
    if (exportGiven || !cl.snapshotPath.empty() || cl.connect || cl.record || cl.channel ||
        cl.verbose)
      return UsageError("--live goes with --log, --once, --archive, --station and --sids only");
    if (cl.station && cl.archivePath.empty() && cl.sidsUrls.empty())
      return UsageError("--station goes with --archive or --sids for --live");
    if (!cl.files.empty()) return UsageError("--live reads no FILE");
    cl.mode = CommandLine::Mode::Live;
    return cl;
  }
  if (!cl.logPath.empty() || cl.once) return UsageError("--log and --once go with --live");
  if (cl.connect && (exportGiven || !cl.snapshotPath.empty()))
    return UsageError("--connect opens the window");
  if (exportGiven || !cl.snapshotPath.empty()) {
    if (cl.files.empty()) return UsageError("no log file given");
    if (cl.channel && exportGiven) return UsageError("--channel goes with --snapshot");
    if (cl.verbose && !exportGiven) return UsageError("--verbose goes with --export");
    cl.mode = exportGiven ? CommandLine::Mode::Export : CommandLine::Mode::Snapshot;
    return cl;
  }
  if (cl.verbose) return UsageError("--verbose goes with --export");
  if (cl.record || cl.channel)
    return UsageError(std::string(cl.record ? "--record" : "--channel") +
                      " goes with --export or --snapshot");
  cl.mode = CommandLine::Mode::Window;
  return cl;
}

std::string UsageText() {
  return "Usage: tirvane-decoder [--connect HOST:PORT] [--archive PATH] [--station NAME] [FILE...]\n"
         "       tirvane-decoder --export LIST [--record N] [--verbose] [--computed-position] FILE...\n"
         "       tirvane-decoder --snapshot OUT.png [--channel I] [--record N] FILE...\n"
         "       tirvane-decoder --live HOST:PORT [--log FILE] [--once] [--archive PATH] [--station NAME]\n"
         "                       [--sids URL [--location PLACE] [--norad N]]\n"
         "       tirvane-decoder --chart OUT.png|OUT.svg|OUT.pdf [--channels LIST] [--time-axis]\n"
         "                       [--range FROM,TO] FILE...\n"
         "       tirvane-decoder --chart OUT --archive PATH [--channels LIST] [--range FROM,TO]\n"
         "       tirvane-decoder --import [--station NAME] [--archive PATH] FILE|FOLDER...\n"
         "       tirvane-decoder --archive-info [--archive PATH]\n"
         "       tirvane-decoder --query CHANNELS [--range FROM,TO] [--station NAME]\n"
         "                       [--archive PATH] [--out FILE]\n"
         "       tirvane-decoder --position TIME [--tle FILE] [--norad N] [--location PLACE]\n"
         "       tirvane-decoder --passes [--from TIME] [--days N] [--min-elevation DEG]\n"
         "                       [--tle FILE] [--norad N] [--location PLACE]\n"
         "       tirvane-decoder --serve-sids [HOST:]PORT [--norad N] [--archive PATH]\n"
         "       tirvane-decoder --sync FROM TO\n"
         "Decodes Tirvane-2 KISS logs. Without options it opens the window, with\n"
         "the FILEs opened as in File > Open, keeping what it opens and receives in\n"
         "the mission archive (File > Keep in Archive).\n"
         "\n"
         "  --export LIST    write exports beside the last FILE, without a window:\n"
         "                   a comma-separated choice of csv, mag, tlm (exports) and\n"
         "                   beacons, experiments, images, dump (text panes),\n"
         "                   or all for all seven\n"
         "  --record N       record shown (TLM report, snapshot; default 1)\n"
         "  --verbose        with --export: the whole decode report of every FILE\n"
         "                   (a one-line summary per FILE is always printed)\n"
         "  --snapshot FILE  save a picture of the window as PNG and exit;\n"
         "                   works without a display\n"
         "  --channel I      channel charted in the snapshot, by number or name\n"
         "  --live HOST:PORT receive frames from a KISS TCP server (Dire Wolf,\n"
         "                   gr-satellites) and print a line per record and\n"
         "                   pane line as it comes, without a window\n"
         "  --log FILE       with --live: append every frame received to FILE\n"
         "  --once           with --live: end when the server closes the\n"
         "                   connection instead of connecting again\n"
         "  --connect HOST:PORT  open the window connected to a KISS TCP server\n"
         "  --chart OUT      write the chart of the FILEs' records as PNG, SVG or PDF;\n"
         "                   with --archive and no FILE, the archive over the mission\n"
         "  --channels LIST  channels charted, by number or name (see below), comma\n"
         "                   separated: 9,31 or \"IMU Temp, Raw Batt Voltage\" (default 31)\n"
         "  --time-axis      records at their reception time (UTC)\n"
         "  --range FROM,TO  the part charted, as YYYY-MM-DD HH:MM:SS (UTC)\n"
         "  --import         keep the logs (every .kss under a FOLDER) in the mission\n"
         "                   archive, one log at a time, each whole or not at all\n"
         "  --station NAME   the station that heard them (default: STATION= in\n"
         "                   conf.ini, else this computer's name); with --query:\n"
         "                   the records it heard\n"
         "  --archive PATH   the archive (default ~/.local/share/tirvane-decoder/\n"
         "                   archive.sqlite), or a team's PostgreSQL database:\n"
         "                   postgresql://USER@HOST[:PORT]/DB (the password from\n"
         "                   ~/.pgpass or PGPASSWORD); with --live: keep every\n"
         "                   frame in it as it comes; the window keeps what it\n"
         "                   opens in it\n"
         "  --archive-info   what the archive holds\n"
         "  --query CHANNELS the archive's telemetry records in time order as CSV:\n"
         "                   time, stations, then the CHANNELS (as for --channels)\n"
         "  --out FILE       with --query: write FILE instead of standard output\n"
         "  --position TIME  where the satellite is seen at TIME (YYYY-MM-DD HH:MM:SS,\n"
         "                   UTC): TIME;azimuth;elevation;range_km;sunlit\n"
         "  --passes         the coming passes, one a line: AOS;LOS;time of the\n"
         "                   highest elevation;highest elevation;azimuth at AOS;\n"
         "                   azimuth at LOS\n"
         "  --from TIME      with --passes: from TIME instead of now\n"
         "  --days N         with --passes: over N days (default 1)\n"
         "  --min-elevation DEG  with --passes: above DEG degrees (default 0)\n"
         "  --tle FILE       the satellite's two- or three-line element sets\n"
         "                   (default: those kept in the archive)\n"
         "  --norad N        the satellite's catalog number in FILE (default:\n"
         "                   NORAD= in conf.ini, else the only one, else the one\n"
         "                   named like TIRVANE)\n"
         "  --location PLACE the station: LAT,LON[,ALT_M] in degrees (north and east\n"
         "                   positive) and metres, or a Maidenhead locator\n"
         "                   (default: LOCATION= in conf.ini)\n"
         "  --computed-position  with --export: azimuth, elevation and illumination\n"
         "                   computed where the log has none\n"
         "  --sids URL       with --live and the window: send every frame of the\n"
         "                   satellite heard to this SiDS server (repeatable; also\n"
         "                   SIDS= in conf.ini), with the station's name and place\n"
         "  --serve-sids [HOST:]PORT  take SiDS frame reports from stations over HTTP\n"
         "                   and keep the satellite's frames (--norad) in the archive\n"
         "  --sync FROM TO   copy what archive TO lacks of archive FROM (files or\n"
         "                   postgresql:// addresses); run again, it copies only\n"
         "                   what is new\n"
         "  --help           show this text\n"
         "  --version        show the version\n" +
         ChannelListText();
}

std::string ChannelListText() {
  // Two columns: number and name (unit).
  std::string text = "\nChannels (--channel, --channels):\n";
  constexpr int kRows = (kChannelCount + 1) / 2;
  const auto entry = [](ChannelIndex c) {
    std::string name(ChannelTable[static_cast<std::size_t>(c)].name);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::string_view unit = ChannelTable[static_cast<std::size_t>(c)].unit;
    std::string line = (c < 10 ? "   " : "  ") + std::to_string(c) + "  " + name;
    if (!unit.empty()) line += " (" + std::string(unit) + ")";
    return line;
  };
  for (int row = 0; row < kRows; ++row) {
    std::string left = entry(row);
    if (row + kRows < kChannelCount) left.resize(std::max<std::size_t>(left.size(), 38), ' ');
    text += left;
    if (row + kRows < kChannelCount) text += entry(row + kRows);
    text += '\n';
  }
  return text;
}

std::string HelpHint() { return "Try 'tirvane-decoder --help' for more.\n"; }

std::string VersionText() { return std::string("tirvane-decoder ") + kVersion + "\n"; }

}  // namespace tirvane
