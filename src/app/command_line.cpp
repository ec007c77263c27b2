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

namespace {

// What the options gave, before the command is decided.
struct Parsing {
  CommandLine cl;
  bool exportGiven = false;
  bool import = false, archiveInfo = false, query = false, passes = false, sync = false;
};

// An option: its name, whether it takes a value (--name VALUE or
// --name=VALUE), and what it does with it: the error, empty when taken.
// Which command it goes with is decided once all are read.
struct Option {
  std::string_view name;
  bool takesValue;
  std::string_view help;  // its lines of --help, in the table's order
  std::string (*take)(Parsing& p, const std::string& value);
};

std::string NeedsFileName(std::string_view option, const std::string& value) {
  return value.empty() ? std::string(option) + " needs a file name" : std::string();
}

// A LIST of channels by number or name, each once.
std::string TakeChannels(std::string_view option, const std::string& value, std::vector<int>& channels) {
  channels.clear();
  for (std::size_t start = 0; start <= value.size();) {
    auto comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    const auto channel = ChannelNamed(std::string_view(value).substr(start, comma - start));
    if (!channel)
      return std::string(option) + " takes channel numbers 0 to 36 or names (see --help), not \"" + value + "\"";
    // Each channel once: at most all 37.
    if (std::find(channels.begin(), channels.end(), *channel) != channels.end())
      return std::string(option) + " names channel " + std::to_string(*channel) + " twice";
    channels.push_back(static_cast<int>(*channel));
    start = comma + 1;
  }
  return {};
}

std::string TakeServer(std::string_view option, const std::string& value, std::optional<HostPort>& into) {
  into = ParseHostPort(value);
  if (into) return {};
  return std::string(option) + " needs HOST:PORT (a name, an IPv4 address or "
                               "[an IPv6 address], and a port 1 to 65535), not \"" + value + "\"";
}

std::string TakeTime(std::string_view option, const std::string& value, std::optional<double>& into) {
  into = ParseCommandLineTime(value);
  if (into) return {};
  return std::string(option) + " needs a time as YYYY-MM-DD HH:MM:SS (UTC), not \"" + value + "\"";
}

const Option kOptions[] = {
    {"--export", true,
     "  --export LIST    write exports beside the last FILE, without a window:\n"
     "                   a comma-separated choice of csv, mag, tlm (exports) and\n"
     "                   beacons, experiments, images, dump (text panes),\n"
     "                   or all for all seven\n",
     [](Parsing& p, const std::string& v) {
       const auto kinds = ParseExportList(v);
       if (!kinds) return "bad export list \"" + v + "\"";
       p.cl.exports = *kinds;
       p.exportGiven = true;
       return std::string();
     }},
    {"--record", true,
     "  --record N       record shown (TLM report, snapshot; default 1)\n",
     [](Parsing& p, const std::string& v) {
       p.cl.record = ParseInteger(v);
       return p.cl.record ? std::string() : "--record needs a whole number, not \"" + v + "\"";
     }},
    {"--verbose", false,
     "  --verbose        with --export: the whole decode report of every FILE\n"
     "                   (a one-line summary per FILE is always printed)\n",
     [](Parsing& p, const std::string&) { p.cl.verbose = true; return std::string(); }},
    {"--snapshot", true,
     "  --snapshot FILE  save a picture of the window as PNG and exit;\n"
     "                   works without a display\n",
     [](Parsing& p, const std::string& v) {
       if (v.empty()) return std::string("--snapshot needs a file name");
       if (!EndsWithPng(v)) return "--snapshot writes PNG: the name must end in .png, not \"" + v + "\"";
       p.cl.snapshotPath = v;
       return std::string();
     }},
    {"--channel", true,
     "  --channel I      channel charted in the snapshot, by number or name\n",
     [](Parsing& p, const std::string& v) {
       p.cl.channel = ChannelNamed(v);
       return p.cl.channel ? std::string() : "--channel takes 0 to 36 or a name (see --help), not " + v;
     }},
    {"--live", true,
     "  --live HOST:PORT receive frames from a KISS TCP server (Dire Wolf,\n"
     "                   gr-satellites) and print a line per record and\n"
     "                   pane line as it comes, without a window\n",
     [](Parsing& p, const std::string& v) { return TakeServer("--live", v, p.cl.live); }},
    {"--log", true,
     "  --log FILE       with --live: append every frame received to FILE\n",
     [](Parsing& p, const std::string& v) {
       p.cl.logPath = v;
       return NeedsFileName("--log", v);
     }},
    {"--once", false,
     "  --once           with --live: end when the server closes the\n"
     "                   connection instead of connecting again\n",
     [](Parsing& p, const std::string&) { p.cl.once = true; return std::string(); }},
    {"--connect", true,
     "  --connect HOST:PORT  open the window connected to a KISS TCP server\n",
     [](Parsing& p, const std::string& v) { return TakeServer("--connect", v, p.cl.connect); }},
    {"--chart", true,
     "  --chart OUT      write the chart of the FILEs' records as PNG, SVG or PDF;\n"
     "                   with --archive and no FILE, the archive over the mission\n",
     [](Parsing& p, const std::string& v) {
       p.cl.chartPath = v;
       return NeedsFileName("--chart", v);
     }},
    {"--channels", true,
     "  --channels LIST  channels charted, by number or name (see below), comma\n"
     "                   separated: 9,31 or \"IMU Temp, Raw Batt Voltage\" (default 31)\n",
     [](Parsing& p, const std::string& v) { return TakeChannels("--channels", v, p.cl.channels); }},
    {"--time-axis", false,
     "  --time-axis      records at their reception time (UTC)\n",
     [](Parsing& p, const std::string&) { p.cl.timeAxis = true; return std::string(); }},
    {"--range", true,
     "  --range FROM,TO  the part charted, as YYYY-MM-DD HH:MM:SS (UTC)\n",
     [](Parsing& p, const std::string& v) {
       const auto comma = v.find(',');
       const std::string fromText = v.substr(0, comma);
       const std::string toText = comma == std::string::npos ? std::string() : v.substr(comma + 1);
       const auto from = ParseCommandLineTime(fromText);
       const auto to = comma == std::string::npos ? std::nullopt : ParseCommandLineTime(toText);
       if (!from || !to || *to < *from)
         return "--range needs FROM,TO as YYYY-MM-DD HH:MM:SS (UTC), not \"" + v + "\"";
       p.cl.range = std::pair(*from, *to);
       p.cl.rangeText = {fromText, toText};
       return std::string();
     }},
    {"--import", false,
     "  --import         keep the logs (every .kss under a FOLDER) in the mission\n"
     "                   archive, one log at a time, each whole or not at all\n",
     [](Parsing& p, const std::string&) { p.import = true; return std::string(); }},
    {"--station", true,
     "  --station NAME   the station that heard them (default: STATION= in\n"
     "                   conf.ini, else this computer's name); with --query:\n"
     "                   the records it heard\n",
     [](Parsing& p, const std::string& v) {
       // A name goes into CSV fields and lists joined by ",".
       if (!IsStationName(v))
         return std::string("--station needs a name in UTF-8 without \";\", \",\", tabs or line breaks");
       p.cl.station = v;
       return std::string();
     }},
    {"--archive", true,
     "  --archive PATH   the archive (default ~/.local/share/tirvane-decoder/\n"
     "                   archive.sqlite), or a team's PostgreSQL database:\n"
     "                   postgresql://USER@HOST[:PORT]/DB (the password from\n"
     "                   ~/.pgpass or PGPASSWORD); with --live: keep every\n"
     "                   frame in it as it comes; the window keeps what it\n"
     "                   opens in it\n",
     [](Parsing& p, const std::string& v) {
       p.cl.archivePath = v;
       return NeedsFileName("--archive", v);
     }},
    {"--archive-info", false,
     "  --archive-info   what the archive holds\n",
     [](Parsing& p, const std::string&) { p.archiveInfo = true; return std::string(); }},
    {"--query", true,
     "  --query CHANNELS the archive's telemetry records in time order as CSV:\n"
     "                   time, stations, then the CHANNELS (as for --channels)\n",
     [](Parsing& p, const std::string& v) {
       p.query = true;
       return TakeChannels("--query", v, p.cl.channels);
     }},
    {"--out", true,
     "  --out FILE       with --query: write FILE instead of standard output\n",
     [](Parsing& p, const std::string& v) {
       p.cl.outPath = v;
       return NeedsFileName("--out", v);
     }},
    {"--position", true,
     "  --position TIME  where the satellite is seen at TIME (YYYY-MM-DD HH:MM:SS,\n"
     "                   UTC): TIME;azimuth;elevation;range_km;sunlit\n",
     [](Parsing& p, const std::string& v) { return TakeTime("--position", v, p.cl.positionTime); }},
    {"--passes", false,
     "  --passes         the coming passes, one a line: AOS;LOS;time of the\n"
     "                   highest elevation;highest elevation;azimuth at AOS;\n"
     "                   azimuth at LOS\n",
     [](Parsing& p, const std::string&) { p.passes = true; return std::string(); }},
    {"--from", true,
     "  --from TIME      with --passes: from TIME instead of now\n",
     [](Parsing& p, const std::string& v) { return TakeTime("--from", v, p.cl.from); }},
    {"--days", true,
     "  --days N         with --passes: over N days (default 1)\n",
     [](Parsing& p, const std::string& v) {
       const auto number = ParseDecimal(v);
       if (!number || *number <= 0 || *number > 366)
         return "--days needs a number of days above 0 up to 366, not \"" + v + "\"";
       p.cl.days = *number;
       return std::string();
     }},
    {"--min-elevation", true,
     "  --min-elevation DEG  with --passes: above DEG degrees (default 0)\n",
     [](Parsing& p, const std::string& v) {
       const auto number = ParseDecimal(v);
       if (!number || *number < -90 || *number > 90)
         return "--min-elevation needs degrees from -90 to 90, not \"" + v + "\"";
       p.cl.minElevation = *number;
       return std::string();
     }},
    {"--tle", true,
     "  --tle FILE       the satellite's two- or three-line element sets\n"
     "                   (default: those kept in the archive)\n",
     [](Parsing& p, const std::string& v) {
       p.cl.tlePath = v;
       return NeedsFileName("--tle", v);
     }},
    {"--norad", true,
     "  --norad N        the satellite's catalog number in FILE (default:\n"
     "                   NORAD= in conf.ini, else the only one, else the one\n"
     "                   named like TIRVANE)\n",
     [](Parsing& p, const std::string& v) {
       const auto number = ParseInteger(v);
       if (!number || *number < 1 || *number > 339999)
         return "--norad needs a catalog number 1 to 339999, not \"" + v + "\"";
       p.cl.norad = static_cast<int>(*number);
       return std::string();
     }},
    {"--location", true,
     "  --location PLACE the station: LAT,LON[,ALT_M] in degrees (north and east\n"
     "                   positive) and metres, or a Maidenhead locator\n"
     "                   (default: LOCATION= in conf.ini)\n",
     [](Parsing& p, const std::string& v) {
       const LocationRead read = ReadLocation(v);
       // Numbers outside the Earth are bad input, told by the command.
       if (!read.location && !read.outOfRange) return "--location: " + read.error;
       p.cl.location = v;
       return std::string();
     }},
    {"--computed-position", false,
     "  --computed-position  with --export: azimuth, elevation and illumination\n"
     "                   computed where the log has none\n",
     [](Parsing& p, const std::string&) { p.cl.computedPosition = true; return std::string(); }},
    {"--sids", true,
     "  --sids URL       with --live and the window: send every frame of the\n"
     "                   satellite heard to this SiDS server (repeatable; also\n"
     "                   SIDS= in conf.ini), with the station's name and place\n",
     [](Parsing& p, const std::string& v) {
       if (!v.starts_with("http://") && !v.starts_with("https://"))
         return "--sids needs an http:// or https:// URL, not \"" + v + "\"";
       if (v.find_first_of(" \t\r\n") != std::string::npos)
         return "--sids needs a URL without blanks, not \"" + v + "\"";
       p.cl.sidsUrls.push_back(v);
       return std::string();
     }},
    {"--serve-sids", true,
     "  --serve-sids [HOST:]PORT  take SiDS frame reports from stations over HTTP\n"
     "                   and keep the satellite's frames (--norad) in the archive\n",
     [](Parsing& p, const std::string& v) {
       // [HOST:]PORT
       const bool hostGiven = v.find(':') != std::string::npos;
       auto at = hostGiven ? ParseHostPort(v) : ParseHostPort("any:" + v);
       if (!at) return "--serve-sids needs [HOST:]PORT (a port 1 to 65535), not \"" + v + "\"";
       if (!hostGiven) at->host.clear();
       p.cl.serveSids = std::move(at);
       return std::string();
     }},
    {"--sync", false,
     "  --sync FROM TO   copy what archive TO lacks of archive FROM (files or\n"
     "                   postgresql:// addresses); run again, it copies only\n"
     "                   what is new\n",
     [](Parsing& p, const std::string&) { p.sync = true; return std::string(); }},
};

}  // namespace

std::vector<std::pair<std::string_view, bool>> CommandLineOptions() {
  std::vector<std::pair<std::string_view, bool>> options{{"--help", false}, {"--version", false}};
  for (const Option& o : kOptions) options.emplace_back(o.name, o.takesValue);
  return options;
}

CommandLine ParseCommandLine(std::span<const std::string> args) {
  Parsing p;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      p.cl.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      p.cl.mode = CommandLine::Mode::Help;
      return p.cl;
    }
    if (arg == "--version") {
      p.cl.mode = CommandLine::Mode::Version;
      return p.cl;
    }
    // --name, --name VALUE or --name=VALUE
    std::string_view name = arg;
    std::optional<std::string> value;
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      name = std::string_view(arg).substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const auto* option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                      [&](const Option& o) { return o.name == name; });
    if (option == std::end(kOptions) || (!option->takesValue && value)) return UsageError("unknown option " + arg);
    if (option->takesValue && !value) {
      if (i + 1 >= args.size()) return UsageError(std::string(name) + " needs a value");
      value = args[++i];
    }
    if (std::string error = option->take(p, value.value_or(std::string())); !error.empty())
      return UsageError(std::move(error));
  }
  CommandLine& cl = p.cl;
  const bool exportGiven = p.exportGiven;
  const bool import = p.import, archiveInfo = p.archiveInfo, query = p.query, passes = p.passes, sync = p.sync;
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
  std::string text =
      "Usage: tirvane-decoder [--connect HOST:PORT] [--archive PATH] [--station NAME] [FILE...]\n"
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
      "\n";
  for (const Option& o : kOptions) text += o.help;
  return text +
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
