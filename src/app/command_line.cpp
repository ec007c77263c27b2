/*
 * Turns the argument list into a CommandLine, driven by one table of options. Each row of that
 * table holds an option's name, its help text, the command it names or the commands it goes with,
 * and a function that checks the value and stores it. ParseCommandLine first walks the arguments
 * and lets the rows fill a shared Parsing, then picks the command and tests options, FILE count
 * and combinations against it. The first failure ends the work with a CommandLine in mode
 * UsageError that carries the message. The help text and the list of option names come from the
 * same table, so a new row reaches the parser and both of these.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "app/commands.h"
#include "app/version.h"
#include "archive/archive.h"
#include "decoder/value_text.h"
#include "orbit/observer.h"

namespace tirvane {
namespace {

// ParseExportList looks names up in this array and expands "all" from it, so a new kind has to be
// added here as well as in ExportName before --export can name it.
constexpr ExportKind kAllExports[] = {ExportKind::Csv,         ExportKind::Mag,
                                      ExportKind::Tlm,         ExportKind::Beacons,
                                      ExportKind::Experiments, ExportKind::Images,
                                      ExportKind::Dump};

// The whole text has to be the number. "12x" stops at the x and is refused by the end test, empty
// text and a leading "+" or blank are refused by from_chars, and a value too large for long long
// comes back as an error instead of wrapping.
std::optional<long long> ParseInteger(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A decimal number with a point: "10", "-5.5", "0.25".
std::optional<double> ParseDecimal(std::string_view text) {
  double value = 0;
  // The fixed format leaves exponents out: "1e3" is read as 1, stops at the "e" and fails the end
  // test. from_chars does take "inf" and "nan", which is why the result is also tested with
  // isfinite. The reading doesn't depend on the locale, so the point is the decimal mark
  // everywhere.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Whether a file name ends in this ending (".png"), in any case.
bool EndsWith(std::string_view path, std::string_view ending) {
  // Without this test the subtraction below would wrap for a path shorter than the ending, and
  // substr would throw.
  if (path.size() < ending.size()) return false;
  std::string end(path.substr(path.size() - ending.size()));
  // Only the path's tail is lowered, so callers must pass the ending in lower case. The cast to
  // unsigned char is needed because tolower is undefined for negative char values, which bytes of
  // UTF-8 names can be.
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ending;
}

// Starts from a fresh CommandLine, so what earlier options had stored is dropped and the caller
// gets just the mode and the message.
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
  // The length test holds the text to exactly 19 characters, so a shortened field such as
  // "2024-1-05 10:00:00" (18) is refused whatever ReadCivilTime makes of it. Year 0 is refused
  // too.
  if (text.size() != std::string_view("YYYY-MM-DD HH:MM:SS").size() || !t || t->year < 1) return std::nullopt;
  // What was typed has no zone. UTC is added here, so the same command line means the same moment
  // on every computer.
  return TimeTextSeconds(std::string(text) + " UTC");
}

// The reverse of ParseHostPort, which strips the brackets: host "::1" with port 8001 gives
// "[::1]:8001". An empty host, as --serve-sids stores when none was given, gives ":8001".
std::string HostPort::text() const {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<HostPort> ParseHostPort(std::string_view text) {
  // The last colon parts host and port, since an IPv6 address has colons of its own: "[::1]:8001"
  // splits into "[::1]" and "8001". A bare "::1" splits into ":" and "1", and the colon left in
  // its host gets it refused below.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  // The size test comes first because front and back may not be called on an empty view. "[]"
  // passes here and is refused further down as an empty host. Inside the brackets only the
  // characters are checked, not whether they form an address.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return std::nullopt;
  } else if (host.find_first_of(":[]") != std::string_view::npos) {
    return std::nullopt;  // an IPv6 address needs its brackets
  }
  // Being unsigned, the number makes from_chars refuse "-1". Port 0 and 65536 are read without
  // error and need the range test below.
  unsigned number = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (host.empty() || ec != std::errc{} || end != port.data() + port.size() || number == 0 ||
      number > 65535)
    return std::nullopt;
  return HostPort{std::string(host), number};
}

// These are the words --export takes, compared exactly and in lower case. The switch has no
// default, and the empty name after it serves a value that is none of the enumerators.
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
  // The loop runs while start is at most the size, not less than it, so an empty list and the
  // empty name after a trailing comma ("csv,") are looked at and refused. After the last name,
  // start becomes size + 1 and the loop ends.
  for (std::size_t start = 0; start <= list.size();) {
    auto comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view name = list.substr(start, comma - start);
    if (name == "all") {
      // "all" replaces what was gathered so far, and names after it may add a kind again. The
      // clean-up at the end makes "all,csv" the same as "all".
      kinds.assign(std::begin(kAllExports), std::end(kAllExports));
    } else {
      const auto* found = std::find_if(std::begin(kAllExports), std::end(kAllExports),
                                       [&](ExportKind k) { return ExportName(k) == name; });
      if (found == std::end(kAllExports)) return std::nullopt;
      kinds.push_back(*found);
    }
    start = comma + 1;
  }
  // unique only drops equal neighbours, so the sort has to come first. The result is in the
  // enumerators' order, not the order typed: "mag,csv,mag" gives two kinds.
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  return kinds;
}

namespace {

using Mode = CommandLine::Mode;

// What the options gave, before the command is decided.
struct Parsing {
  CommandLine cl;
};

using Files = CommandFiles;

// The commands an option goes with, as bits.
template <typename... M>
constexpr unsigned With(M... modes) {
  // Each mode becomes the bit at its enumerator's value, so modes 2 and 5 give 4 | 32 = 36, and a
  // row fits a command when its mask and With(mode) share a bit. Enumerators have to stay below
  // the number of bits in unsigned, and at least one mode must be given, as the fold has no value
  // for none.
  return ((1u << static_cast<unsigned>(modes)) | ...);
}
// Borrows a mode that no row of kOptions names as its command, so it can mark the rows that name
// none.
constexpr Mode kNoCommand = Mode::UsageError;

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// An option: its name, whether it takes a value (--name VALUE or
// --name=VALUE), the command it names (if it does), the commands it goes
// with (if it names none), and what it does with its value: the error,
// empty when taken.
struct Option {
  std::string_view name;
  bool takesValue;
  Mode command;   // kNoCommand: an option of the commands `with` names
  unsigned with;  // With(...)
  std::string_view help;  // its lines of --help, in the table's order
  // A plain function pointer, so the lambdas in the table can't capture anything and reach the
  // result only through p. It is called once for each time the option appears, with an empty value
  // for an option that takes none. A non-empty return stops the parsing.
  std::string (*take)(Parsing& p, const std::string& value);
};

// For options that only choose a command. That choice needs no storing here, because
// ParseCommandLine remembers which rows were given.
std::string TakeNothing(Parsing&, const std::string&) { return {}; }

// The table's functions store the value first and then return this. That does no harm when it is
// empty, since an error discards the whole CommandLine.
std::string NeedsFileName(std::string_view option, const std::string& value) {
  return value.empty() ? std::string(option) + " needs a file name" : std::string();
}

// A LIST of channels by number or name, each once.
std::string TakeChannels(std::string_view option, const std::string& value, std::vector<int>& channels) {
  // Giving the option again replaces the earlier list instead of adding to it.
  channels.clear();
  for (std::size_t start = 0; start <= value.size();) {
    auto comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    // For "9,31" the first round reads "9" and moves start to 2, the second reads "31" and moves
    // start to 5, past the end. Duplicates are found by the channel's index, so a channel given
    // once by number and once by name is also refused.
    const std::optional<ChannelIndex> channel = ChannelNamed(std::string_view(value).substr(start, comma - start));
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
  // A repeated option overwrites the earlier server, and on a bad value the field is left empty.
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

// A row that names a command has 0 in `with`; a row with kNoCommand needs a mask there. Names must
// be unique, because the lookup stops at the first match, and the order of rows is the order in
// --help. The functions judge one option's value by itself. Whether options fit together is tested
// at the end of ParseCommandLine, once all of them are known, so their order on the command line
// doesn't matter.
const Option kOptions[] = {
    {"--export", true, Mode::Export, 0,
     "  --export LIST    write exports beside the last FILE, without a window:\n"
     "                   a comma-separated choice of csv, mag, tlm (exports) and\n"
     "                   beacons, experiments, images, dump (text panes),\n"
     "                   or all for all seven\n",
     [](Parsing& p, const std::string& v) {
       const auto kinds = ParseExportList(v);
       if (!kinds) return "bad export list \"" + v + "\"";
       // Assigned, not appended: with --export given twice, the last list counts.
       p.cl.exports = *kinds;
       return std::string();
     }},
    {"--record", true, kNoCommand, With(Mode::Export, Mode::Snapshot),
     "  --record N       record shown (TLM report, snapshot; default 1)\n",
     [](Parsing& p, const std::string& v) {
       p.cl.record = ParseInteger(v);
       return p.cl.record ? std::string() : "--record needs a whole number, not \"" + v + "\"";
     }},
    {"--verbose", false, kNoCommand, With(Mode::Export),
     "  --verbose        with --export: the whole decode report of every FILE\n"
     "                   (a one-line summary per FILE is always printed)\n",
     [](Parsing& p, const std::string&) { p.cl.verbose = true; return std::string(); }},
    {"--snapshot", true, Mode::Snapshot, 0,
     "  --snapshot FILE  save a picture of the window as PNG and exit;\n"
     "                   works without a display\n",
     [](Parsing& p, const std::string& v) {
       if (v.empty()) return std::string("--snapshot needs a file name");
       // The ending is compared in any case, so "OUT.PNG" is taken, while the name is stored as it
       // was typed.
       if (!EndsWith(v, ".png")) return "--snapshot writes PNG: the name must end in .png, not \"" + v + "\"";
       p.cl.snapshotPath = v;
       return std::string();
     }},
    {"--channel", true, kNoCommand, With(Mode::Snapshot),
     "  --channel I      channel charted in the snapshot, by number or name\n",
     [](Parsing& p, const std::string& v) {
       p.cl.channel = ChannelNamed(v);
       return p.cl.channel ? std::string() : "--channel takes 0 to 36 or a name (see --help), not " + v;
     }},
    {"--live", true, Mode::Live, 0,
     "  --live HOST:PORT receive frames from a KISS TCP server (Dire Wolf,\n"
     "                   gr-satellites) and print a line per record and\n"
     "                   pane line as it comes, without a window\n",
     [](Parsing& p, const std::string& v) { return TakeServer("--live", v, p.cl.live); }},
    {"--log", true, kNoCommand, With(Mode::Live),
     "  --log FILE       with --live: append every frame received to FILE\n",
     [](Parsing& p, const std::string& v) {
       p.cl.logPath = v;
       return NeedsFileName("--log", v);
     }},
    {"--once", false, kNoCommand, With(Mode::Live),
     "  --once           with --live: end when the server closes the\n"
     "                   connection instead of connecting again\n",
     [](Parsing& p, const std::string&) { p.cl.once = true; return std::string(); }},
    {"--connect", true, kNoCommand, With(Mode::Window),
     "  --connect HOST:PORT  open the window connected to a KISS TCP server\n",
     [](Parsing& p, const std::string& v) { return TakeServer("--connect", v, p.cl.connect); }},
    {"--chart", true, Mode::Chart, 0,
     "  --chart OUT      write the chart of the FILEs' records as PNG, SVG or PDF;\n"
     "                   with --archive and no FILE, the archive over the mission\n",
     [](Parsing& p, const std::string& v) {
       if (v.empty()) return std::string("--chart needs a file name");
       if (!EndsWith(v, ".png") && !EndsWith(v, ".svg") && !EndsWith(v, ".pdf"))
         return "--chart writes PNG, SVG or PDF: the name must end in .png, .svg or .pdf, not \"" + v + "\"";
       p.cl.chartPath = v;
       return std::string();
     }},
    {"--channels", true, kNoCommand, With(Mode::Chart),
     "  --channels LIST  channels charted, by number or name (see below), comma\n"
     "                   separated: 9,31 or \"IMU Temp, Raw Batt Voltage\" (default 31)\n",
     [](Parsing& p, const std::string& v) { return TakeChannels("--channels", v, p.cl.channels); }},
    {"--layout", true, kNoCommand, With(Mode::Chart),
     "  --layout FILE    the plots of a chart layout (File > Save Layout...),\n"
     "                   stacked, in place of --channels\n",
     [](Parsing& p, const std::string& v) {
       p.cl.layoutPath = v;
       return NeedsFileName("--layout", v);
     }},
    {"--layouts", true, kNoCommand, With(Mode::ServeWeb, Mode::ServeSids),
     "  --layouts DIR    with --serve-web: the chart layouts (File > Save\n"
     "                   Layout...) in DIR open as /plots?layout=NAME\n",
     [](Parsing& p, const std::string& v) {
       p.cl.layoutsDir = v;
       return NeedsFileName("--layouts", v);
     }},
    {"--xy", true, kNoCommand, With(Mode::Chart),
     "  --xy X,Y         one channel against another (Chart > One Channel\n"
     "                   Against Another...), X across, Y up, in place of\n"
     "                   --channels\n",
     [](Parsing& p, const std::string& v) {
       // TakeChannels already refuses a channel given twice, so "9,9" fails here and X and Y
       // always differ. The count is tested after it, which turns away "9" and "9,31,4". The order
       // typed is kept, as the first is X.
       if (std::string error = TakeChannels("--xy", v, p.cl.xy); !error.empty()) return error;
       return p.cl.xy.size() == 2 ? std::string() : "--xy takes two channels, X,Y, not \"" + v + "\"";
     }},
    {"--sky", false, kNoCommand, With(Mode::Chart),
     "  --sky            the FILEs' records on the sky (Chart > Sky Plot...): the\n"
     "                   track computed from --tle and --location, and the\n"
     "                   azimuth and elevation logged\n",
     [](Parsing& p, const std::string&) { p.cl.sky = true; return std::string(); }},
    {"--time-axis", false, kNoCommand, With(Mode::Chart),
     "  --time-axis      records at their reception time (UTC)\n",
     [](Parsing& p, const std::string&) { p.cl.timeAxis = true; return std::string(); }},
    {"--range", true, kNoCommand, With(Mode::Chart, Mode::Query, Mode::CheckLimits),
     "  --range FROM,TO  the part charted, as YYYY-MM-DD HH:MM:SS (UTC)\n",
     [](Parsing& p, const std::string& v) {
       // Without a comma, substr takes the whole text as FROM and TO is left without a value, so a
       // missing comma ends in the same message as a malformed time.
       const auto comma = v.find(',');
       const std::string fromText = v.substr(0, comma);
       const std::string toText = comma == std::string::npos ? std::string() : v.substr(comma + 1);
       const auto from = ParseCommandLineTime(fromText);
       const auto to = comma == std::string::npos ? std::nullopt : ParseCommandLineTime(toText);
       if (!from || !to) return "--range needs FROM,TO as YYYY-MM-DD HH:MM:SS (UTC), not \"" + v + "\"";
       // FROM equal to TO is accepted; only a reversed range is refused. Both times hold a value
       // here, as the line above has returned otherwise.
       if (*to < *from) return "--range goes from FROM to TO: " + fromText + " is after " + toText;
       // The range is kept twice, in seconds and as the texts typed. The two have to be set
       // together.
       p.cl.range = std::pair(*from, *to);
       p.cl.rangeText = {fromText, toText};
       return std::string();
     }},
    {"--import", false, Mode::Import, 0,
     "  --import         keep the logs (every .kss under a FOLDER) in the mission\n"
     "                   archive, one log at a time, each whole or not at all\n",
     TakeNothing},
    {"--station", true, kNoCommand, With(Mode::Live, Mode::Import, Mode::Query, Mode::CheckLimits, Mode::ServeWeb, Mode::Window),
     "  --station NAME   the station that heard them (default: STATION= in\n"
     "                   conf.ini, else this computer's name); with --query:\n"
     "                   the records it heard; with --serve-web: the station\n"
     "                   whose place --location gives\n",
     [](Parsing& p, const std::string& v) {
       // A name goes into CSV fields and lists joined by ",".
       if (!IsStationName(v))
         return std::string("--station needs a name in UTF-8 without \";\", \",\" or control characters");
       p.cl.station = v;
       return std::string();
     }},
    {"--archive", true, kNoCommand, With(Mode::Live, Mode::Chart, Mode::Import, Mode::ArchiveInfo, Mode::Query, Mode::Position, Mode::Passes, Mode::ServeSids, Mode::ServeWeb, Mode::CheckLimits, Mode::FetchSatnogs, Mode::Window),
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
    {"--archive-info", false, Mode::ArchiveInfo, 0,
     "  --archive-info   what the archive holds\n",
     TakeNothing},
    {"--query", true, Mode::Query, 0,
     "  --query CHANNELS the archive's telemetry records in time order as CSV:\n"
     "                   time, stations, then the CHANNELS (as for --channels)\n",
     [](Parsing& p, const std::string& v) {
       // Fills the same list as --channels. The two can't meet in one accepted command line,
       // because --channels goes with --chart only.
       return TakeChannels("--query", v, p.cl.channels);
     }},
    {"--check-limits", false, Mode::CheckLimits, 0,
     "  --check-limits   the alarms of the FILEs' records (or, without FILE, the\n"
     "                   archive's) under the limits: a line each,\n"
     "                   time;channel;value;level;limit;stations; exit status 0\n"
     "                   none, 4 warnings only, 5 a critical one\n",
     TakeNothing},
    {"--limits", true, kNoCommand, With(Mode::CheckLimits, Mode::Live, Mode::Query, Mode::ServeWeb, Mode::ServeSids),
     "  --limits FILE    the channels' limits (default: LIMITS= in conf.ini);\n"
     "                   with --live: an alarm a line on standard output as it\n"
     "                   happens; with --query: each value's level after it;\n"
     "                   with --serve-web: the limits in force (default: those\n"
     "                   kept in the archive)\n",
     [](Parsing& p, const std::string& v) {
       p.cl.limitsPath = v;
       return NeedsFileName("--limits", v);
     }},
    {"--out", true, kNoCommand, With(Mode::Query),
     "  --out FILE       with --query: write FILE instead of standard output\n",
     [](Parsing& p, const std::string& v) {
       p.cl.outPath = v;
       return NeedsFileName("--out", v);
     }},
    {"--position", true, Mode::Position, 0,
     "  --position TIME  where the satellite is seen at TIME (YYYY-MM-DD HH:MM:SS,\n"
     "                   UTC): TIME;azimuth;elevation;range_km;sunlit\n",
     [](Parsing& p, const std::string& v) { return TakeTime("--position", v, p.cl.positionTime); }},
    {"--passes", false, Mode::Passes, 0,
     "  --passes         the coming passes, one a line: AOS;LOS;time of the\n"
     "                   highest elevation;highest elevation;azimuth at AOS;\n"
     "                   azimuth at LOS\n",
     TakeNothing},
    {"--from", true, kNoCommand, With(Mode::Passes),
     "  --from TIME      with --passes: from TIME instead of now\n",
     [](Parsing& p, const std::string& v) { return TakeTime("--from", v, p.cl.from); }},
    {"--days", true, kNoCommand, With(Mode::Passes),
     "  --days N         with --passes: over N days (default 1)\n",
     [](Parsing& p, const std::string& v) {
       const auto number = ParseDecimal(v);
       // Zero is refused and 366 is allowed. Fractions pass, so 0.5 asks for half a day.
       if (!number || *number <= 0 || *number > 366)
         return "--days needs a number of days above 0 up to 366, not \"" + v + "\"";
       p.cl.days = *number;
       return std::string();
     }},
    {"--min-elevation", true, kNoCommand, With(Mode::Passes),
     "  --min-elevation DEG  with --passes: above DEG degrees (default 0)\n",
     [](Parsing& p, const std::string& v) {
       const auto number = ParseDecimal(v);
       if (!number || *number < -90 || *number > 90)
         return "--min-elevation needs degrees from -90 to 90, not \"" + v + "\"";
       p.cl.minElevation = *number;
       return std::string();
     }},
    {"--tle", true, kNoCommand, With(Mode::Export, Mode::Chart, Mode::Position, Mode::Passes, Mode::ServeWeb, Mode::Window),
     "  --tle FILE       the satellite's two- or three-line element sets\n"
     "                   (default: those kept in the archive)\n",
     [](Parsing& p, const std::string& v) {
       p.cl.tlePath = v;
       return NeedsFileName("--tle", v);
     }},
    {"--norad", true, kNoCommand, With(Mode::Export, Mode::Chart, Mode::Live, Mode::Position, Mode::Passes, Mode::ServeSids, Mode::ServeWeb, Mode::FetchSatnogs, Mode::Window),
     "  --norad N        the satellite's catalog number in FILE (default:\n"
     "                   NORAD= in conf.ini, else the only one, else the one\n"
     "                   named like TIRVANE)\n",
     [](Parsing& p, const std::string& v) {
       const auto number = ParseInteger(v);
       // The bounds are tested on the long long, before the cast, so the value surely fits in an
       // int when it is narrowed below.
       if (!number || *number < 1 || *number > 339999)
         return "--norad needs a catalog number 1 to 339999, not \"" + v + "\"";
       p.cl.norad = static_cast<int>(*number);
       return std::string();
     }},
    {"--location", true, kNoCommand, With(Mode::Export, Mode::Chart, Mode::Live, Mode::Position, Mode::Passes, Mode::ServeWeb, Mode::Window),
     "  --location PLACE the station: LAT,LON[,ALT_M] in degrees (north and east\n"
     "                   positive) and metres, or a Maidenhead locator\n"
     "                   (default: LOCATION= in conf.ini)\n",
     [](Parsing& p, const std::string& v) {
       const LocationRead read = ReadLocation(v);
       // Numbers outside the Earth are bad input, told by the command.
       if (!read.location && !read.outOfRange) return "--location: " + read.error;
       // The text is stored, not the place read from it. Reading it above serves to catch bad
       // syntax early, and numbers out of range pass through to the command with it.
       p.cl.location = v;
       return std::string();
     }},
    {"--computed-position", false, kNoCommand, With(Mode::Export),
     "  --computed-position  with --export: azimuth, elevation and illumination\n"
     "                   computed where the log has none\n",
     [](Parsing& p, const std::string&) { p.cl.computedPosition = true; return std::string(); }},
    {"--sids", true, kNoCommand, With(Mode::Live, Mode::Window),
     "  --sids URL       with --live and the window: send every frame of the\n"
     "                   satellite heard to this SiDS server (repeatable; also\n"
     "                   SIDS= in conf.ini), with the station's name and place\n",
     [](Parsing& p, const std::string& v) {
       if (!v.starts_with("http://") && !v.starts_with("https://"))
         return "--sids needs an http:// or https:// URL, not \"" + v + "\"";
       if (v.find_first_of(" \t\r\n") != std::string::npos)
         return "--sids needs a URL without blanks, not \"" + v + "\"";
       // The one option whose values add up: each --sids appends another server, in the order
       // given.
       p.cl.sidsUrls.push_back(v);
       return std::string();
     }},
    {"--serve-sids", true, Mode::ServeSids, 0,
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
    {"--web", false, kNoCommand, With(Mode::ServeSids),
     "  --web            with --serve-sids: serve the dashboard on the same port\n"
     "                   (GET for its pages, POST for the reports)\n",
     [](Parsing& p, const std::string&) { p.cl.web = true; return std::string(); }},
    {"--serve-web", true, Mode::ServeWeb, 0,
     "  --serve-web [HOST:]PORT  serve the team's dashboard and its JSON API from\n"
     "                   the archive, read-only (on 127.0.0.1 unless HOST is given)\n",
     [](Parsing& p, const std::string& v) {
       const bool hostGiven = v.find(':') != std::string::npos;
       auto at = ParseHostPort(hostGiven ? v : "127.0.0.1:" + v);
       if (!at) return "--serve-web needs [HOST:]PORT (a port 1 to 65535), not \"" + v + "\"";
       p.cl.serveWeb = std::move(at);
       return std::string();
     }},
    {"--fetch-satnogs", false, Mode::FetchSatnogs, 0,
     "  --fetch-satnogs  keep the frames the SatNOGS network heard of the satellite\n"
     "                   (--norad) from SatNOGS DB, each observer a reception;\n"
     "                   run again, it asks from where it got (token from\n"
     "                   SATNOGS_DB_TOKEN or SATNOGS_TOKEN_FILE= in conf.ini)\n",
     TakeNothing},
    {"--since", true, kNoCommand, With(Mode::FetchSatnogs),
     "  --since TIME     with --fetch-satnogs: frames from TIME (YYYY-MM-DD\n"
     "                   HH:MM:SS, UTC) instead of from where the last run got\n",
     [](Parsing& p, const std::string& v) { return TakeTime("--since", v, p.cl.since); }},
    {"--until", true, kNoCommand, With(Mode::FetchSatnogs),
     "  --until TIME     with --fetch-satnogs: frames until TIME instead of now\n",
     [](Parsing& p, const std::string& v) { return TakeTime("--until", v, p.cl.until); }},
    {"--observer", true, kNoCommand, With(Mode::FetchSatnogs),
     "  --observer NAME  with --fetch-satnogs: that observer's frames only\n"
     "                   (CALLSIGN-LOCATOR, as SatNOGS names it)\n",
     [](Parsing& p, const std::string& v) {
       // Besides blanks, the characters that part the pieces of a URL (&, ? and #) are refused,
       // and the length is held to 64.
       if (v.empty() || v.size() > 64 || v.find_first_of(" \t\r\n&?#") != std::string::npos)
         return "--observer needs a name such as KB9JHU-EM69uf, not \"" + v + "\"";
       p.cl.observer = v;
       return std::string();
     }},
    {"--satnogs-url", true, kNoCommand, With(Mode::FetchSatnogs),
     "  --satnogs-url URL  with --fetch-satnogs: SatNOGS DB's API at URL\n"
     "                   (default https://db.satnogs.org/api/)\n",
     [](Parsing& p, const std::string& v) {
       if ((!v.starts_with("http://") && !v.starts_with("https://")) ||
           v.find_first_of(" \t\r\n?#") != std::string::npos)
         return "--satnogs-url needs an http:// or https:// URL, not \"" + v + "\"";
       p.cl.satnogsUrl = v.ends_with('/') ? v : v + "/";
       return std::string();
     }},
    {"--max-frames", true, kNoCommand, With(Mode::FetchSatnogs),
     "  --max-frames N   with --fetch-satnogs: at most N frames a run (default\n"
     "                   a million)\n",
     [](Parsing& p, const std::string& v) {
       const auto number = ParseInteger(v);
       if (!number || *number < 1 || *number > 1'000'000'000)
         return "--max-frames needs a number 1 to 1000000000, not \"" + v + "\"";
       p.cl.maxFrames = *number;
       return std::string();
     }},
    {"--sync", false, Mode::Sync, 0,
     "  --sync FROM TO   copy what archive TO lacks of archive FROM (files or\n"
     "                   postgresql:// addresses); run again, it copies only\n"
     "                   what is new\n",
     TakeNothing},
};

}  // namespace

std::vector<std::pair<std::string_view, bool>> CommandLineOptions() {
  // These two have no row in kOptions because ParseCommandLine handles them before it looks at the
  // table, so they are added by hand. The short form -h is not listed.
  std::vector<std::pair<std::string_view, bool>> options{{"--help", false}, {"--version", false}};
  for (const Option& o : kOptions) options.emplace_back(o.name, o.takesValue);
  return options;
}

// Arguments are taken from left to right and the first problem ends the parsing. --help and
// --version return at once, so "--help --days 0" shows the help while "--days 0 --help" reports
// the bad number.
CommandLine ParseCommandLine(std::span<const std::string> args) {
  Parsing p;
  // Pointers to rows of kOptions, which is static, so they stay valid and comparing them is enough
  // to tell options apart.
  std::vector<const Option*> given;  // each once, in the order given
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" count as FILEs. After "--" everything does, even a second
    // "--", because this test comes before the one for it.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      p.cl.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      p.cl.mode = Mode::Help;
      return p.cl;
    }
    if (arg == "--version") {
      p.cl.mode = Mode::Version;
      return p.cl;
    }
    // --name, --name VALUE or --name=VALUE
    std::string_view name = arg;
    std::optional<std::string> value;
    // Split at the first "=", so "--log=a=b" gives the value "a=b". "--log=" gives a value that is
    // present but empty: it doesn't swallow the next argument, and the option's function refuses
    // it.
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      name = std::string_view(arg).substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const auto* option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                      [&](const Option& o) { return o.name == name; });
    // A value attached to an option that takes none is reported as an unknown option with its full
    // text, as in "unknown option --once=1".
    if (option == std::end(kOptions) || (!option->takesValue && value)) return UsageError("unknown option " + arg);
    if (option->takesValue && !value) {
      if (i + 1 >= args.size()) return UsageError(std::string(name) + " needs a value");
      // The next argument is taken whatever it looks like, which is what lets "--min-elevation -5"
      // work. It also means that "--log --help" logs to a file named "--help". Advancing i keeps
      // the value from being read again as a FILE.
      value = args[++i];
    }
    if (std::string error = option->take(p, value.value_or(std::string())); !error.empty())
      return UsageError(std::move(error));
    // The function above ran for each appearance, but the row is listed once. Otherwise "--chart
    // a.png --chart b.png" would count as two commands and be refused, where now the second name
    // replaces the first.
    if (std::find(given.begin(), given.end(), option) == given.end()) given.push_back(option);
  }
  CommandLine& cl = p.cl;

  // The command, named by its option (one at most), else the window.
  std::vector<std::string_view> named;
  for (const Option* o : given)
    if (o->command != kNoCommand) named.push_back(o->name);
  // With --live and --import both given, this reads "--live and --import go one at a time".
  if (named.size() > 1) return UsageError(Listed(named) + " go one at a time");
  const auto commands = Commands();
  // The result is used without a test for a match. This relies on Commands() having a row for
  // Mode::Window and, for each row of kOptions that names a command, a row whose name is that
  // option's, dashes included.
  const Command* command = &*std::find_if(commands.begin(), commands.end(), [&](const Command& c) {
    return named.empty() ? c.mode == Mode::Window : c.name == named.front();
  });
  // Each other option goes with the commands its row names.
  for (const Option* o : given) {
    // Options that name a command are passed over, since the single one allowed is the command
    // itself. For the rest, --days with --import gives "--days goes with --passes, not with
    // --import". In the window, which no option names, the second half is left out.
    if (o->command != kNoCommand || (o->with & With(command->mode))) continue;
    std::vector<std::string_view> takers;
    for (const Command& c : commands)
      if (o->with & With(c.mode)) takers.push_back(c.name);
    std::string error = std::string(o->name) + " goes with " + Listed(takers);
    if (command->mode != Mode::Window) error += ", not with " + std::string(command->name);
    return UsageError(std::move(error));
  }
  // The command's row says how many FILEs it wants: any number, none, at least one or exactly two.
  // Its own message is used when the count is wrong.
  const bool filesRight = command->files == Files::Any ||
                          (command->files == Files::None && cl.files.empty()) ||
                          (command->files == Files::Some && !cl.files.empty()) ||
                          (command->files == Files::Two && cl.files.size() == 2);
  if (!filesRight) return UsageError(std::string(command->filesError));

  // What one command asks beyond its options and FILEs.
  switch (command->mode) {
    case Mode::Sync:
      // Indexing relies on the row for Sync asking for Files::Two, which has been tested just
      // above. The names are compared as typed.
      if (cl.files[0] == cl.files[1]) return UsageError("--sync needs two different archives");
      break;
    case Mode::Live:
      // The place and the satellite are what SiDS reports name.
      if ((cl.norad || !cl.location.empty()) && cl.sidsUrls.empty())
        return UsageError("--norad and --location go with --live only with --sids");
      // Live accepts --station in its table row, but the name has a use only where frames are kept
      // or reported, so one of the two has to be there.
      if (cl.station && cl.archivePath.empty() && cl.sidsUrls.empty())
        return UsageError("--station goes with --archive or --sids for --live");
      break;
    case Mode::Chart:
      // Without a log, the chart of the archive over the mission.
      if (cl.files.empty() && cl.archivePath.empty()) return UsageError("no log file given");
      // Together with the test before it, this leaves exactly one source: logs or the archive.
      if (!cl.files.empty() && !cl.archivePath.empty())
        return UsageError("--chart draws the logs or, with --archive and no FILE, the archive");
      // This test and the ones below let only one of --channels, --layout, --xy and --sky through.
      // They read an empty field as an option not given, which holds because the functions in the
      // table refuse empty values.
      if (!cl.layoutPath.empty() && !cl.channels.empty())
        return UsageError("--layout names the channels: --channels goes without it");
      if (!cl.xy.empty() && (!cl.channels.empty() || !cl.layoutPath.empty()))
        return UsageError("--xy names its two channels: --channels and --layout go without it");
      if (cl.sky && (!cl.channels.empty() || !cl.layoutPath.empty() || !cl.xy.empty()))
        return UsageError("--sky draws no channels: --channels, --layout and --xy go without it");
      // An archive alone is enough for the other charts, but not for the sky.
      if (cl.sky && cl.files.empty()) return UsageError("--sky draws the records of the FILEs: no log file given");
      // The default has to come after the tests above: set earlier, it would look like a
      // --channels given by the user, and --layout, --xy and --sky would all be refused. It is
      // filled in with --xy and --sky too, so a non-empty list doesn't tell which kind of chart
      // was asked for.
      if (cl.channels.empty() && cl.layoutPath.empty()) cl.channels = {31};
      break;
    case Mode::CheckLimits:
      // Logs are judged whole; the archive by time and station.
      if (!cl.files.empty() && (!cl.archivePath.empty() || cl.station || cl.range))
        return UsageError("--check-limits reads the logs or, without FILE, the archive: --archive, --station and "
                          "--range go with the archive");
      break;
    default:
      break;
  }
  // The mode is set last, once every test has passed. The error paths return a CommandLine of
  // their own from UsageError.
  cl.mode = command->mode;
  return cl;
}

// The synopsis at the top is written by hand, so a new option or command has to be added there
// separately from its row in kOptions.
std::string UsageText() {
  std::string text =
      "Usage: tirvane-decoder [--connect HOST:PORT] [--archive PATH] [--station NAME] [FILE...]\n"
      "       tirvane-decoder --export LIST [--record N] [--verbose] [--computed-position] FILE...\n"
      "       tirvane-decoder --snapshot OUT.png [--channel I] [--record N] FILE...\n"
      "       tirvane-decoder --live HOST:PORT [--log FILE] [--once] [--archive PATH] [--station NAME]\n"
      "                       [--sids URL [--location PLACE] [--norad N]] [--limits FILE]\n"
      "       tirvane-decoder --chart OUT.png|OUT.svg|OUT.pdf [--channels LIST|--layout FILE|--xy X,Y]\n"
      "                       [--time-axis] [--range FROM,TO] FILE...\n"
      "       tirvane-decoder --chart OUT --archive PATH [--channels LIST|--layout FILE|--xy X,Y]\n"
      "                       [--range FROM,TO]\n"
      "       tirvane-decoder --chart OUT --sky [--tle FILE] [--norad N] [--location PLACE]\n"
      "                       [--range FROM,TO] FILE...\n"
      "       tirvane-decoder --import [--station NAME] [--archive PATH] FILE|FOLDER...\n"
      "       tirvane-decoder --archive-info [--archive PATH]\n"
      "       tirvane-decoder --query CHANNELS [--range FROM,TO] [--station NAME]\n"
      "                       [--archive PATH] [--out FILE] [--limits FILE]\n"
      "       tirvane-decoder --position TIME [--tle FILE] [--norad N] [--location PLACE]\n"
      "       tirvane-decoder --passes [--from TIME] [--days N] [--min-elevation DEG]\n"
      "                       [--tle FILE] [--norad N] [--location PLACE]\n"
      "       tirvane-decoder --serve-sids [HOST:]PORT [--norad N] [--archive PATH] [--web] [--limits FILE]\n"
      "       tirvane-decoder --serve-web [HOST:]PORT [--archive PATH] [--limits FILE] [--layouts DIR] [--tle FILE] [--location PLACE] [--norad N]\n"
      "       tirvane-decoder --fetch-satnogs [--norad N] [--since TIME] [--until TIME] [--observer NAME] [--archive PATH] [--satnogs-url URL] [--max-frames N]\n"
      "       tirvane-decoder --sync FROM TO\n"
      "       tirvane-decoder --check-limits [--limits FILE] FILE...\n"
      "       tirvane-decoder --check-limits [--limits FILE] [--range FROM,TO] [--station NAME]\n"
      "                       [--archive PATH]\n"
      "Decodes Tirvane-2 KISS logs. Without options it opens the window, with\n"
      "the FILEs opened as in File > Open, keeping what it opens and receives in\n"
      "the mission archive (File > Keep in Archive).\n"
      "\n";
  // Each row's help brings its own line breaks. --help and --version have no row and follow by
  // hand.
  for (const Option& o : kOptions) text += o.help;
  return text +
         "  --help           show this text\n"
         "  --version        show the version\n" +
         ChannelListText();
}

std::string ChannelListText() {
  // Two columns: number and name (unit).
  std::string text = "\nChannels (--channel, --channels):\n";
  // Rounded up, so an odd count puts the extra channel on the left: 37 channels make 19 rows, 0 to
  // 18 on the left and 19 to 36 on the right.
  constexpr int kRows = (kChannelCount + 1) / 2;
  const auto entry = [](ChannelIndex c) {
    // A copy, because the blanks at the end of the table's name are cut off before the unit is
    // added.
    std::string name(ChannelTable[static_cast<std::size_t>(c)].name);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::string_view unit = ChannelTable[static_cast<std::size_t>(c)].unit;
    // One more blank before a single digit lines the numbers up on the right; this holds for
    // numbers below 100.
    std::string line = (c < 10 ? "   " : "  ") + std::to_string(c) + "  " + name;
    if (!unit.empty()) line += " (" + std::string(unit) + ")";
    return line;
  };
  for (int row = 0; row < kRows; ++row) {
    std::string left = entry(row);
    // Pads the left entry to 38 characters so the right column starts at the same place. The max
    // keeps resize from cutting an entry that is already longer. In the last of 19 rows, 18 + 19 =
    // 37 is no channel, so the row gets neither padding nor a right entry.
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
