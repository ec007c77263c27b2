// The program's command line, parsed without any toolkit so that the
// headless path needs no display.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tirvane {

// What --export can write, in the order the files are written.
enum class ExportKind { Csv, Mag, Tlm, Beacons, Experiments, Images, Dump };

// A KISS TCP server: HOST a name, an IPv4 address or a bracketed IPv6
// address, then ":PORT".
struct HostPort {
  std::string host;
  unsigned port = 0;
  std::string text() const;  // as given: "[::1]:8001" keeps its brackets
  bool operator==(const HostPort&) const = default;
};
std::optional<HostPort> ParseHostPort(std::string_view text);

struct CommandLine {
  enum class Mode {
    Window, Export, Snapshot, Chart, Live, Import, ArchiveInfo, Query, Position, Passes, ServeSids, ServeWeb, Sync,
    CheckLimits, FetchSatnogs,
    Help, Version,
    UsageError
  };
  Mode mode = Mode::Window;
  std::vector<ExportKind> exports;  // deduplicated, in ExportKind order
  std::string snapshotPath;         // --snapshot OUT.png
  std::optional<long long> record;  // --record N, as given
  std::optional<long long> channel;  // --channel I, as given
  bool verbose = false;              // --verbose: the whole decode report
  std::optional<HostPort> live;      // --live HOST:PORT (the recorder)
  std::optional<HostPort> connect;   // --connect HOST:PORT (the window, connected)
  std::string logPath;               // --log FILE
  bool once = false;                 // --once
  std::string chartPath;             // --chart OUT.png|OUT.svg|OUT.pdf
  std::vector<int> channels;         // --channels LIST (default 31)
  std::string layoutPath;            // --layout FILE (the plots, in place of --channels)
  std::vector<int> xy;               // --xy X,Y (one channel against another)
  bool sky = false;                  // --sky (the records on the sky)
  bool timeAxis = false;             // --time-axis
  std::optional<std::pair<double, double>> range;  // --range FROM,TO in seconds since 1970
  std::pair<std::string, std::string> rangeText;    // FROM and TO as given
  std::string archivePath;           // --archive PATH (empty: the default archive)
  std::optional<std::string> station;  // --station NAME
  std::string outPath;               // --out FILE (--query; empty: stdout)
  std::optional<double> positionTime;  // --position TIME, seconds since 1970
  std::optional<double> from;          // --from TIME (--passes), seconds since 1970
  std::optional<double> days;          // --days N (--passes)
  std::optional<double> minElevation;  // --min-elevation DEG (--passes)
  std::string tlePath;                 // --tle FILE
  std::optional<int> norad;            // --norad N
  std::string location;                // --location LAT,LON[,ALT_M] or a locator, as given
  bool computedPosition = false;       // --computed-position (--export)
  std::optional<HostPort> serveSids;   // --serve-sids [HOST:]PORT (no host: every address)
  std::optional<HostPort> serveWeb;    // --serve-web [HOST:]PORT (no host: 127.0.0.1)
  bool web = false;                    // --web: the dashboard beside the SiDS receiver
  std::string layoutsDir;              // --layouts DIR (the dashboard's chart layouts)
  std::optional<double> since, until;  // --since, --until TIME (--fetch-satnogs), seconds since 1970
  std::string observer;                // --observer NAME (--fetch-satnogs)
  std::string satnogsUrl;              // --satnogs-url URL (empty: SatNOGS DB's own)
  std::optional<long long> maxFrames;  // --max-frames N (--fetch-satnogs)
  std::vector<std::string> sidsUrls;   // --sids URL, each (--live, the window)
  std::string limitsPath;              // --limits FILE (empty: LIMITS= in conf.ini)
  std::vector<std::string> files;
  std::string error;  // for UsageError
};

// A time of the command line: "YYYY-MM-DD HH:MM:SS" (UTC), exactly so, a
// date of the calendar in the years 0001 to 9999. Seconds since 1970.
std::optional<double> ParseCommandLineTime(std::string_view text);

// args: the arguments after the program name.
CommandLine ParseCommandLine(std::span<const std::string> args);

// Every long option the command line takes, and whether it takes a value:
// what --help, the manual and the completion must name.
std::vector<std::pair<std::string_view, bool>> CommandLineOptions();

// Parses a LIST of --export: comma-separated names, or "all".
std::optional<std::vector<ExportKind>> ParseExportList(std::string_view list);

std::string_view ExportName(ExportKind kind);

// --help: the usage, the options and the channels.
std::string UsageText();
// The channels by number and name, as --channels takes them.
std::string ChannelListText();
// After an error: the one line that points to --help.
std::string HelpHint();
std::string VersionText();

}  // namespace tirvane
