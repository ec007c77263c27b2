// Parsing the command line.
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/commands.h"

namespace tirvane {
namespace {

using Mode = CommandLine::Mode;

// Lets a test write its arguments as a braced list. The program's own name is not among them: the
// first element is already an option or a file.
CommandLine Parse(std::vector<std::string> args) { return ParseCommandLine(args); }

// The kinds are typed as tlm,csv and come out as Csv, Tlm: the result follows a fixed order, not
// the typed one. Each option takes the argument behind it as its value, and what is left over,
// a.kss and b.kss, becomes the files in the order written.
TEST(CommandLine, ExportWithFilesAndRecord) {
  const auto cl = Parse({"--export", "tlm,csv", "--record", "7", "a.kss", "b.kss"});
  // A wrong mode ends the test here, since the other fields say little after a refused command
  // line; the parser's own message is printed to show why.
  ASSERT_EQ(cl.mode, Mode::Export) << cl.error;
  EXPECT_EQ(cl.exports, (std::vector{ExportKind::Csv, ExportKind::Tlm}));
  EXPECT_EQ(cl.record, 7);
  EXPECT_EQ(cl.files, (std::vector<std::string>{"a.kss", "b.kss"}));
}

// A value may also stand behind an equals sign in the same argument, which leads to the same
// fields as the two-argument form. After a bare -- nothing is read as an option any more, so a
// name that begins with two dashes and holds a blank is kept whole as one file.
TEST(CommandLine, EqualsFormAndEndOfOptions) {
  const auto cl = Parse({"--export=mag", "--record=-3", "--", "--odd name.kss"});
  ASSERT_EQ(cl.mode, Mode::Export) << cl.error;
  EXPECT_EQ(cl.exports, (std::vector{ExportKind::Mag}));
  // A negative record is no usage error: it reaches the command as -3, while text that is no
  // number, such as x in the BadRecord row, is refused by the parser.
  EXPECT_EQ(cl.record, -3);
  EXPECT_EQ(cl.files, (std::vector<std::string>{"--odd name.kss"}));
}

// Mixes both ways of giving a value in one command line: --channel and 8 are two arguments,
// --record=12 is one. The values w.png and 8 must be used up by their options, or they would turn
// up among the files.
TEST(CommandLine, SnapshotWithChannelAndRecord) {
  const auto cl = Parse({"--snapshot", "w.png", "--channel", "8", "--record=12", "a.kss"});
  ASSERT_EQ(cl.mode, Mode::Snapshot) << cl.error;
  EXPECT_EQ(cl.snapshotPath, "w.png");
  EXPECT_EQ(cl.channel, 8);
  EXPECT_EQ(cl.record, 12);
  EXPECT_EQ(cl.files, (std::vector<std::string>{"a.kss"}));
}

TEST(CommandLine, ExportLists) {
  // The word all expands to seven kinds, so this number has to change together with the set that
  // all stands for.
  EXPECT_EQ(ParseExportList("all")->size(), 7u);
  // A kind named twice counts once: dump,beacons,dump gives two entries, Beacons and Dump, again
  // in the fixed order rather than the typed one.
  EXPECT_EQ(*ParseExportList("dump,beacons,dump"),
            (std::vector{ExportKind::Beacons, ExportKind::Dump}));
  EXPECT_EQ(*ParseExportList("images,experiments"),
            (std::vector{ExportKind::Experiments, ExportKind::Images}));
  // One bad item spoils the whole list: csv,pdf gives nothing at all, not Csv alone. An empty list
  // is bad, and so is an empty item before or after a comma. Names are matched in lower case only,
  // so CSV is refused.
  for (const char* bad : {"", "csv,", "CSV", "csv,pdf", ",csv"})
    EXPECT_FALSE(ParseExportList(bad)) << bad;
}

// One row of the table below: a command line and what the parser must make of it.
struct UsageCase {
  // Becomes the last part of the test's name through the lambda at the end of the table.
  // GoogleTest wants these names unique within the suite and made of letters, digits and
  // underscores, so a new row needs a name without blanks or dashes.
  std::string name;
  // The arguments as a shell would hand them over, with its quoting already gone: a range with
  // blanks in it is one element. An empty list is a valid input too and opens the window.
  std::vector<std::string> args;
  // A refused command line has the mode UsageError in place of the one its options asked for:
  // --chart with a bad --range is UsageError, not Chart.
  Mode mode;
  // Empty where the parser accepts the arguments. Otherwise the exact message, compared whole, so
  // rewording one in the parser, or adding a command to a list such as the one in the --archive
  // message, means changing its rows here. A bad value is quoted as typed and in full: 9,37
  // appears as such, although only 37 is out of range.
  std::string error;
};

// Adds nothing to the fixture; TEST_P needs a class of its own to carry the parameter type.
class CommandLineModes : public ::testing::TestWithParam<UsageCase> {};

// Runs one row. The message is checked as well as the mode, because a command line refused for the
// wrong reason would still give UsageError. Neither check stops the test, so a failing row shows
// both differences at once.
TEST_P(CommandLineModes, Parse) {
  const auto cl = Parse(GetParam().args);
  EXPECT_EQ(cl.mode, GetParam().mode);
  EXPECT_EQ(cl.error, GetParam().error);
}

// Where more than one complaint is possible, a row also fixes which one is made: --passes with
// --export csv reports the clash, not the missing log. Limits are tried from just outside: channel
// 37 when 36 is the last, second 60, elevation 91. The year 2100 divides by 100 but not by 400, so
// its 29 February is refused. The literal in StationNotInUtf8 is written in two pieces because B,
// A and D are hex digits, which the escape before them would otherwise swallow.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineModes,
    ::testing::Values(
        UsageCase{"Help", {"--help"}, Mode::Help, ""},
        UsageCase{"ShortHelp", {"x.kss", "-h"}, Mode::Help, ""},
        UsageCase{"Version", {"--version"}, Mode::Version, ""},
        UsageCase{"NothingOpensTheWindow", {}, Mode::Window, ""},
        UsageCase{"FilesOpenInTheWindow", {"a.kss", "b.kss"}, Mode::Window, ""},
        UsageCase{"Snapshot", {"--snapshot", "w.png", "a.kss"}, Mode::Snapshot, ""},
        UsageCase{"SnapshotNeedsFile", {"--snapshot=w.png"}, Mode::UsageError,
                  "no log file given"},
        UsageCase{"ChannelOutOfRange", {"--snapshot", "w.png", "--channel", "37", "a.kss"},
                  Mode::UsageError, "--channel takes 0 to 36 or a name (see --help), not 37"},
        UsageCase{"SnapshotNotPng", {"--snapshot", "w.jpg", "a.kss"}, Mode::UsageError,
                  "--snapshot writes PNG: the name must end in .png, not \"w.jpg\""},
        UsageCase{"ChannelWithExport", {"--export", "csv", "--channel", "3", "a.kss"},
                  Mode::UsageError, "--channel goes with --snapshot, not with --export"},
        UsageCase{"ExportAndSnapshot", {"--export", "csv", "--snapshot", "w.png", "a.kss"},
                  Mode::UsageError, "--export and --snapshot go one at a time"},
        UsageCase{"UnknownOption", {"--bogus"}, Mode::UsageError, "unknown option --bogus"},
        UsageCase{"BadList", {"--export", "csv,pdf", "a.kss"}, Mode::UsageError,
                  "bad export list \"csv,pdf\""},
        UsageCase{"MissingValue", {"a.kss", "--export"}, Mode::UsageError,
                  "--export needs a value"},
        UsageCase{"NoFile", {"--export", "csv"}, Mode::UsageError, "no log file given"},
        UsageCase{"BadRecord", {"--export", "tlm", "--record", "x", "a.kss"}, Mode::UsageError,
                  "--record needs a whole number, not \"x\""},
        UsageCase{"RecordWithoutExport", {"--record", "2", "a.kss"}, Mode::UsageError,
                  "--record goes with --export and --snapshot"},
        UsageCase{"Live", {"--live", "localhost:8001", "--log", "p.kss", "--once"}, Mode::Live, ""},
        UsageCase{"LiveReadsNoFile", {"--live", "localhost:8001", "a.kss"}, Mode::UsageError,
                  "--live reads no FILE"},
        UsageCase{"LiveWithExport", {"--live", "localhost:8001", "--export", "csv"},
                  Mode::UsageError, "--live and --export go one at a time"},
        UsageCase{"LogWithoutLive", {"--log", "p.kss"}, Mode::UsageError,
                  "--log goes with --live"},
        UsageCase{"BadServer", {"--live", "localhost"}, Mode::UsageError,
                  "--live needs HOST:PORT (a name, an IPv4 address or [an IPv6 address], and a "
                  "port 1 to 65535), not \"localhost\""},
        UsageCase{"ConnectOpensTheWindow", {"--connect", "127.0.0.1:8001", "a.kss"}, Mode::Window,
                  ""},
        UsageCase{"VerboseWithExport", {"--export", "csv", "--verbose", "a.kss"}, Mode::Export, ""},
        UsageCase{"VerboseAlone", {"--verbose", "a.kss"}, Mode::UsageError,
                  "--verbose goes with --export"},
        UsageCase{"Chart", {"--chart", "c.svg", "--channels", "9,31", "--time-axis", "--range",
                            "2014-11-17 10:00:00,2014-11-17 11:00:00", "a.kss"},
                  Mode::Chart, ""},
        UsageCase{"ChartChannelOutOfRange", {"--chart", "c.svg", "--channels", "9,37", "a.kss"},
                  Mode::UsageError, "--channels takes channel numbers 0 to 36 or names (see --help), not \"9,37\""},
        UsageCase{"Import", {"--import", "--station", "DK0ABC", "--archive", "a.sqlite", "logs/"},
                  Mode::Import, ""},
        UsageCase{"ImportWithoutLogs", {"--import"}, Mode::UsageError, "--import needs a log or a folder"},
        UsageCase{"ImportWithExport", {"--import", "--export", "csv", "a.kss"}, Mode::UsageError,
                  "--import and --export go one at a time"},
        UsageCase{"ArchiveInfo", {"--archive-info", "--archive", "a.sqlite"}, Mode::ArchiveInfo, ""},
        UsageCase{"ArchiveInfoWithAFile", {"--archive-info", "a.kss"}, Mode::UsageError,
                  "--archive-info reads no FILE"},
        UsageCase{"Query", {"--query", "IMU Temp,9", "--range", "2014-11-17 10:00:00,2014-11-17 11:00:00",
                            "--station", "DK0ABC", "--out", "q.csv"},
                  Mode::Query, ""},
        UsageCase{"QueryTwice", {"--query", "9", "--import", "a.kss"}, Mode::UsageError,
                  "--query and --import go one at a time"},
        UsageCase{"QueryUnknownChannel", {"--query", "9,Volts"}, Mode::UsageError,
                  "--query takes channel numbers 0 to 36 or names (see --help), not \"9,Volts\""},
        UsageCase{"StationThatWouldSplitAField", {"--import", "--station", "A;B", "a.kss"}, Mode::UsageError,
                  "--station needs a name in UTF-8 without \";\", \",\" or control characters"},
        UsageCase{"StationWithANextLine", {"--import", "--station", "DK\xC2\x85X", "a.kss"}, Mode::UsageError,
                  "--station needs a name in UTF-8 without \";\", \",\" or control characters"},
        UsageCase{"StationTurnedAround", {"--import", "--station", "DK\xE2\x80\xAEX", "a.kss"}, Mode::UsageError,
                  "--station needs a name in UTF-8 without \";\", \",\" or control characters"},
        UsageCase{"StationNotInUtf8", {"--import", "--station", "DK\xff\xfe" "BAD", "a.kss"}, Mode::UsageError,
                  "--station needs a name in UTF-8 without \";\", \",\" or control characters"},
        UsageCase{"WindowWithAnArchive", {"--archive", "a.sqlite", "--station", "DK0ABC", "a.kss"}, Mode::Window, ""},
        UsageCase{"ArchiveWithAnExport", {"--export", "csv", "--archive", "a.sqlite", "a.kss"}, Mode::UsageError,
                  "--archive goes with --live, --chart, --import, --archive-info, --query, --position, --passes, --serve-sids, --serve-web, --fetch-satnogs, --check-limits and the window, not with --export"},
        UsageCase{"ChartOfTheArchive", {"--chart", "m.png", "--archive", "a.sqlite", "--channels", "9,31"},
                  Mode::Chart, ""},
        UsageCase{"ChartOfTheArchiveAndALog", {"--chart", "m.png", "--archive", "a.sqlite", "a.kss"},
                  Mode::UsageError, "--chart draws the logs or, with --archive and no FILE, the archive"},
        UsageCase{"ChartWithAStation", {"--chart", "m.png", "--archive", "a.sqlite", "--station", "A"},
                  Mode::UsageError, "--station goes with --live, --import, --query, --serve-web, --check-limits and the window, not with --chart"},
        UsageCase{"OutWithoutQuery", {"--out", "q.csv", "a.kss"}, Mode::UsageError, "--out goes with --query"},
        UsageCase{"LiveIntoTheArchive", {"--live", "localhost:8001", "--archive", "a.sqlite", "--station", "DK0ABC"},
                  Mode::Live, ""},
        UsageCase{"LiveStationWithoutArchive", {"--live", "localhost:8001", "--station", "DK0ABC"},
                  Mode::UsageError, "--station goes with --archive or --sids for --live"},
        UsageCase{"ChartChannelNoSuchName", {"--chart", "c.svg", "--channels", "IMU Temp,Batt Voltage", "a.kss"},
                  Mode::UsageError,
                  "--channels takes channel numbers 0 to 36 or names (see --help), not \"IMU Temp,Batt Voltage\""},
        UsageCase{"ChartRangeBackwards",
                  {"--chart", "c.svg", "--range", "2014-11-17 11:00:00,2014-11-17 10:00:00", "a.kss"},
                  Mode::UsageError,
                  "--range goes from FROM to TO: 2014-11-17 11:00:00 is after 2014-11-17 10:00:00"},
        // Known before the log is read, as a usage error.
        UsageCase{"ChartAsJpeg", {"--chart", "c.jpg", "a.kss"}, Mode::UsageError,
                  "--chart writes PNG, SVG or PDF: the name must end in .png, .svg or .pdf, not \"c.jpg\""},
        UsageCase{"ChartUpperCaseSvg", {"--chart", "C.SVG", "a.kss"}, Mode::Chart, ""},
        UsageCase{"CheckLimitsOfLogs", {"--check-limits", "--limits", "l.ini", "a.kss"}, Mode::CheckLimits, ""},
        UsageCase{"CheckLimitsOfTheArchive",
                  {"--check-limits", "--station", "DK0ABC", "--range", "2014-11-17 10:00:00,2014-11-17 11:00:00"},
                  Mode::CheckLimits, ""},
        UsageCase{"CheckLimitsArchiveOptionsWithLogs", {"--check-limits", "--archive", "a.sqlite", "a.kss"},
                  Mode::UsageError,
                  "--check-limits reads the logs or, without FILE, the archive: --archive, --station and --range go "
                  "with the archive"},
        UsageCase{"LimitsWithoutACommandThatJudges", {"--export", "csv", "--limits", "l.ini", "a.kss"},
                  Mode::UsageError, "--limits goes with --live, --query, --serve-sids, --serve-web and --check-limits, not with --export"},
        UsageCase{"ChartRangeLeadingBlank",
                  {"--chart", "c.svg", "--range", " 2014-11-17 10:00:00,2014-11-17 11:00:00", "a.kss"},
                  Mode::UsageError,
                  "--range needs FROM,TO as YYYY-MM-DD HH:MM:SS (UTC), not \" 2014-11-17 10:00:00,2014-11-17 11:00:00\""},
        UsageCase{"ChartRangeTrailingJunk",
                  {"--chart", "c.svg", "--range", "2014-11-17 10:00:00,2014-11-17 11:00:00x", "a.kss"},
                  Mode::UsageError,
                  "--range needs FROM,TO as YYYY-MM-DD HH:MM:SS (UTC), not \"2014-11-17 10:00:00,2014-11-17 11:00:00x\""},
        UsageCase{"ChartRangeNoSuchDay",
                  {"--chart", "c.svg", "--range", "2014-02-31 10:00:00,2014-03-01 10:00:00", "a.kss"},
                  Mode::UsageError,
                  "--range needs FROM,TO as YYYY-MM-DD HH:MM:SS (UTC), not \"2014-02-31 10:00:00,2014-03-01 10:00:00\""},
        UsageCase{"ChartRangeNotALeapYear",
                  {"--chart", "c.svg", "--range", "2100-02-29 10:00:00,2100-03-01 10:00:00", "a.kss"},
                  Mode::UsageError,
                  "--range needs FROM,TO as YYYY-MM-DD HH:MM:SS (UTC), not \"2100-02-29 10:00:00,2100-03-01 10:00:00\""},
        UsageCase{"ChartRangeThreeParts",
                  {"--chart", "c.svg", "--range", "2014-11-17 10:00:00,2014-11-17 11:00:00,2014-11-17 12:00:00", "a.kss"},
                  Mode::UsageError,
                  "--range needs FROM,TO as YYYY-MM-DD HH:MM:SS (UTC), not \"2014-11-17 10:00:00,2014-11-17 11:00:00,2014-11-17 12:00:00\""},
        UsageCase{"ChartRangeYearZero",
                  {"--chart", "c.svg", "--range", "0000-01-01 00:00:00,2014-11-17 11:00:00", "a.kss"},
                  Mode::UsageError,
                  "--range needs FROM,TO as YYYY-MM-DD HH:MM:SS (UTC), not \"0000-01-01 00:00:00,2014-11-17 11:00:00\""},
        UsageCase{"ChartRangeShortFields",
                  {"--chart", "c.svg", "--range", "2014-1-17 10:00:00,2014-11-17 11:00:00", "a.kss"},
                  Mode::UsageError,
                  "--range needs FROM,TO as YYYY-MM-DD HH:MM:SS (UTC), not \"2014-1-17 10:00:00,2014-11-17 11:00:00\""},
        UsageCase{"ChartRangeSixtySeconds",
                  {"--chart", "c.svg", "--range", "2014-11-17 10:00:60,2014-11-17 11:00:00", "a.kss"},
                  Mode::UsageError,
                  "--range needs FROM,TO as YYYY-MM-DD HH:MM:SS (UTC), not \"2014-11-17 10:00:60,2014-11-17 11:00:00\""},
        UsageCase{"ChartChannelTwice", {"--chart", "c.svg", "--channels", "9,31,9", "a.kss"},
                  Mode::UsageError, "--channels names channel 9 twice"},
        UsageCase{"ChannelsWithoutChart", {"--channels", "9", "a.kss"}, Mode::UsageError,
                  "--channels goes with --chart"},
        // The query's channels are its own value: --channels would have
        // replaced them unsaid.
        UsageCase{"QueryWithChannels", {"--query", "9", "--channels", "31"}, Mode::UsageError,
                  "--channels goes with --chart, not with --query"},
        UsageCase{"OnceWithoutLive", {"--once", "--connect", "localhost:8001"}, Mode::UsageError,
                  "--once goes with --live"},
        UsageCase{"Position", {"--position", "2014-11-17 10:28:45", "--tle", "t.tle", "--norad", "99002",
                               "--location", "JO62qm"}, Mode::Position, ""},
        UsageCase{"Passes", {"--passes", "--from", "2014-11-17 00:00:00", "--days", "2.5", "--min-elevation", "-0.5",
                             "--archive", "a.sqlite", "--location", "52.5,13.4,34"}, Mode::Passes, ""},
        // Numbers outside the Earth are bad input, for the command to name.
        UsageCase{"LatitudeOutsideTheEarth", {"--passes", "--location", "95,13"}, Mode::Passes, ""},
        UsageCase{"LocationNoLocator", {"--passes", "--location", "JZ62"}, Mode::UsageError,
                  "--location: \"JZ62\" is no location: give LAT,LON[,ALT_M] in degrees and metres or a 4- or "
                  "6-character Maidenhead locator"},
        UsageCase{"PositionAndPasses", {"--position", "2014-11-17 10:28:45", "--passes"}, Mode::UsageError,
                  "--position and --passes go one at a time"},
        UsageCase{"PassesWithALog", {"--passes", "a.kss"}, Mode::UsageError,
                  "--passes reads no FILE (elements come with --tle)"},
        UsageCase{"PassesWithAnExport", {"--passes", "--export", "csv"}, Mode::UsageError,
                  "--passes and --export go one at a time"},
        UsageCase{"FromWithoutPasses", {"--position", "2014-11-17 10:28:45", "--from", "2014-11-17 00:00:00"},
                  Mode::UsageError, "--from goes with --passes, not with --position"},
        UsageCase{"DaysNone", {"--passes", "--days", "0"}, Mode::UsageError,
                  "--days needs a number of days above 0 up to 366, not \"0\""},
        UsageCase{"MinElevationAboveTheZenith", {"--passes", "--min-elevation", "91"}, Mode::UsageError,
                  "--min-elevation needs degrees from -90 to 90, not \"91\""},
        UsageCase{"NoradNotANumber", {"--passes", "--norad", "25544x"}, Mode::UsageError,
                  "--norad needs a catalog number 1 to 339999, not \"25544x\""},
        UsageCase{"ComputedPositionsInAnExport", {"--export", "csv", "--computed-position", "--tle", "t.tle", "a.kss"},
                  Mode::Export, ""},
        UsageCase{"ComputedPositionsAlone", {"--computed-position", "a.kss"}, Mode::UsageError,
                  "--computed-position goes with --export"},
        UsageCase{"ElementsInTheWindow", {"--tle", "t.tle", "--location", "JO62", "a.kss"}, Mode::Window, ""},
        UsageCase{"ServeSids", {"--serve-sids", "8080", "--norad", "99002", "--archive", "a.sqlite"}, Mode::ServeSids, ""},
        UsageCase{"ServeSidsOnAnAddress", {"--serve-sids", "127.0.0.1:8080"}, Mode::ServeSids, ""},
        UsageCase{"ServeSidsNoPort", {"--serve-sids", "127.0.0.1:"}, Mode::UsageError,
                  "--serve-sids needs [HOST:]PORT (a port 1 to 65535), not \"127.0.0.1:\""},
        UsageCase{"ServeSidsWithALog", {"--serve-sids", "8080", "a.kss"}, Mode::UsageError, "--serve-sids reads no FILE"},
        UsageCase{"ServeSidsWithTheDashboard", {"--serve-sids", "8080", "--web", "--limits", "l.ini"}, Mode::ServeSids, ""},
        UsageCase{"ServeWeb", {"--serve-web", "8080", "--archive", "a.sqlite", "--limits", "l.ini"}, Mode::ServeWeb, ""},
        UsageCase{"ServeWebNoPort", {"--serve-web", "any"}, Mode::UsageError,
                  "--serve-web needs [HOST:]PORT (a port 1 to 65535), not \"any\""},
        UsageCase{"WebWithoutTheReceiver", {"--serve-web", "8080", "--web"}, Mode::UsageError,
                  "--web goes with --serve-sids, not with --serve-web"},
        UsageCase{"ServeSidsWithAStation", {"--serve-sids", "8080", "--station", "A"}, Mode::UsageError,
                  "--station goes with --live, --import, --query, --serve-web, --check-limits and the window, not with --serve-sids"},
        UsageCase{"ElementsWithAnImport", {"--import", "--tle", "t.tle", "a.kss"}, Mode::UsageError,
                  "--tle goes with --export, --chart, --position, --passes, --serve-web and the window, not with --import"},
        UsageCase{"LiveSendsToSids", {"--live", "localhost:8001", "--sids", "https://db.satnogs.org/api/telemetry/",
                                      "--sids", "http://team:8080/", "--location", "JO62qm", "--norad", "99002",
                                      "--station", "DK0ABC"}, Mode::Live, ""},
        UsageCase{"SidsNotAUrl", {"--live", "localhost:8001", "--sids", "db.satnogs.org"}, Mode::UsageError,
                  "--sids needs an http:// or https:// URL, not \"db.satnogs.org\""},
        UsageCase{"SidsWithAnExport", {"--export", "csv", "--sids", "http://team:8080/", "a.kss"}, Mode::UsageError,
                  "--sids goes with --live and the window, not with --export"},
        UsageCase{"LocationWithLiveAlone", {"--live", "localhost:8001", "--location", "JO62"}, Mode::UsageError,
                  "--norad and --location go with --live only with --sids"}),
    [](const auto& info) { return info.param.name; });

// The dashboard listens on loopback unless told otherwise; the receiver
// on every address.
TEST(CommandLine, WhereTheServersListen) {
  const auto web = Parse({"--serve-web", "8080"});
  // The lines below reach through serveWeb, so the test must stop here if the parser left it
  // unset.
  ASSERT_TRUE(web.serveWeb);
  EXPECT_EQ(web.serveWeb->host, "127.0.0.1");
  EXPECT_EQ(web.serveWeb->port, 8080);
  const auto wide = Parse({"--serve-web", "0.0.0.0:8081"});
  EXPECT_EQ(wide.serveWeb->host, "0.0.0.0");
  const auto both = Parse({"--serve-sids", "8080", "--web"});
  EXPECT_TRUE(both.web);
  // The empty host stands for every address. Adding --web does not bring the dashboard's loopback
  // default along: with both on one port, the receiver's default holds for both.
  EXPECT_EQ(both.serveSids->host, "");
}

// The list is split at commas, and each item may be a number or a name. Blanks around an item are
// dropped and names match in any case, so "imu temp, 9 ,12v Currrent" gives 31, 9 and 19. The
// typed order is kept, unlike that of the export kinds. The spellings Currrent and Azimut are ones
// the parser has to recognise, so they must not be corrected here.
TEST(CommandLine, ChannelsByNumberOrName) {
  const struct {
    std::vector<std::string> args;
    std::vector<int> channels;
  } cases[] = {
      {{"--channels", "IMU Temp,Raw Batt Voltage"}, {31, 8}},
      {{"--channels", "imu temp, 9 ,12v Currrent"}, {31, 9, 19}},
      {{"--channels", "Azimut"}, {34}},
  };
  for (const auto& c : cases) {
    // Each row gives only the --channels part. It is put behind --chart, without which --channels
    // is a usage error, and followed by a log for the chart to draw.
    std::vector<std::string> args{"--chart", "c.svg"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("a.kss");
    const CommandLine cl = ParseCommandLine(args);
    EXPECT_EQ(cl.mode, CommandLine::Mode::Chart) << cl.error;
    // The first element of each row is --channels itself, so the second, the typed list, is what
    // tells the rows apart in a failure.
    EXPECT_EQ(cl.channels, c.channels) << c.args[1];
  }
  // Repeats are looked for after names have been turned into numbers: 9 and Nice Batt Voltage are
  // the same channel, though the two texts differ. The message gives the number, whichever way the
  // channel was written.
  EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--chart", "c.svg", "--channels", "9,Nice Batt Voltage", "a.kss"}).error,
            "--channels names channel 9 twice");
  // The single --channel of a snapshot takes a name just as the list does, here 31 for IMU Temp,
  // and the .png ending may be in upper case.
  EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--snapshot", "w.PNG", "--channel", "IMU Temp", "a.kss"}).channel, 31);
  // --help lists every channel by number and name.
  const std::string help = UsageText();
  // The blanks are part of the check: a two-digit number has two in front and a one-digit number
  // three, which keeps the column aligned to the right. Channels 0 and 36 are the ends of the
  // range, so a list cut short at either end fails.
  EXPECT_NE(help.find("  31  IMU Temp (C)"), std::string::npos);
  EXPECT_NE(help.find("   0  uptime"), std::string::npos);
  EXPECT_NE(help.find("  36  Illumination (%)"), std::string::npos);
}

// A server as typed and the host and port it must be read as, or nothing where the text has to be
// refused.
struct ServerCase {
  std::string text;
  std::optional<HostPort> server;
};

class Servers : public ::testing::TestWithParam<ServerCase> {};

// Checks reading and writing together. Parsing takes the brackets off an IPv6 host, and text() has
// to put them back: [::1]:8001 is held as ::1 and 8001 and must come out as [::1]:8001 again, or
// the written form could not be parsed a second time.
TEST_P(Servers, Parse) {
  // These rows have no names, and GoogleTest only numbers them, so the text is printed to tell
  // which one failed.
  EXPECT_EQ(ParseHostPort(GetParam().text), GetParam().server) << GetParam().text;
  // Refused rows have nothing to write back. The expected server is used here, which the check
  // above has just compared with the parsed one.
  if (const auto& server = GetParam().server) {
    EXPECT_EQ(server->text(), GetParam().text);
  }
}

// Ports run from 1 to 65535: 65535 is taken, while 0, 65536 and the digits with a letter behind
// them in 80x are refused. Brackets alone are not enough: [::1] lacks a port, and what stands
// inside must be an address, which "bad host" is not. The host may not be empty here, although
// --serve-web and --serve-sids accept a port by itself.
INSTANTIATE_TEST_SUITE_P(
    HostPort, Servers,
    ::testing::Values(ServerCase{"localhost:8001", HostPort{"localhost", 8001}},
                      ServerCase{"192.168.1.20:8100", HostPort{"192.168.1.20", 8100}},
                      ServerCase{"[::1]:8001", HostPort{"::1", 8001}},
                      ServerCase{"[fe80::1]:65535", HostPort{"fe80::1", 65535}},
                      ServerCase{"::1:8001", std::nullopt},  // IPv6 needs its brackets
                      ServerCase{"[::1]", std::nullopt},
                      ServerCase{"localhost:0", std::nullopt},
                      ServerCase{"localhost:65536", std::nullopt},
                      ServerCase{"localhost:80x", std::nullopt},
                      ServerCase{":8001", std::nullopt},
                      ServerCase{"[bad host]:1", std::nullopt}));

}  // namespace
}  // namespace tirvane

namespace tirvane {
namespace {

// The result is the number of seconds since the start of 1970 in UTC, or nothing for a text that
// is no such time. The expected numbers can be worked out by hand as days times 86400 plus the
// time of day.
TEST(CommandLine, TimesAreDatesOfTheCalendar) {
  EXPECT_EQ(ParseCommandLineTime("1970-01-01 00:00:00"), 0.0);
  // One second before 1 March 2016, which is day 16861: 16861 * 86400 is 1456790400, less 1.
  // Without the leap day the result would be a whole day off.
  EXPECT_EQ(ParseCommandLineTime("2016-02-29 23:59:59"), 1456790399.0);  // a leap day
  // The first of January 2000 is day 10957, and 59 days later is 29 February: 11016 * 86400 =
  // 951782400.
  EXPECT_EQ(ParseCommandLineTime("2000-02-29 00:00:00"), 951782400.0);   // every 400 years
  // The last second that a four-digit year can express. It is far beyond 32 bits, so the count
  // must not pass through a 32-bit integer on its way.
  EXPECT_EQ(ParseCommandLineTime("9999-12-31 23:59:59"), 253402300799.0);
  // Times before 1970 are negative: 719162 days lie between the two dates, and 719162 * 86400 is
  // 62135596800. Year 1 is the earliest taken, as the table above refuses the year 0000.
  EXPECT_EQ(ParseCommandLineTime("0001-01-01 00:00:00"), -62135596800.0);
  // Each text breaks one rule: no leap day in 1900, no 31 April, no month 13, no hour 24, no
  // minute 60, a T for the blank, missing seconds, text behind the time, a sign among the year's
  // digits, and nothing at all. The sign matters because common number readers would take +014 as
  // 14.
  for (const char* bad : {"1900-02-29 00:00:00", "2014-04-31 00:00:00", "2014-13-01 00:00:00",
                          "2014-11-17 24:00:00", "2014-11-17 10:60:00", "2014-11-17T10:00:00",
                          "2014-11-17 10:00", "2014-11-17 10:00:00 UTC", "+014-11-17 10:00:00", ""})
    EXPECT_EQ(ParseCommandLineTime(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace tirvane

namespace tirvane {
namespace {

// Every mode the parser can give has one row, which runs it either in the
// program or in a module, and every command named by an option is a row.
TEST(CommandTable, EachModeOneRowThatRunsIt) {
  using Mode = CommandLine::Mode;
  // Walks the modes by their numbers, from 0 up to and including UsageError. That one has to stay
  // the last of the enum, without gaps before it: a mode added behind it would not be checked
  // here.
  for (int m = 0; m <= static_cast<int>(Mode::UsageError); ++m) {
    const auto mode = static_cast<Mode>(m);
    // Counts the rows instead of looking for one, so that a mode without a row and a mode with two
    // both fail.
    const auto rows = std::count_if(Commands().begin(), Commands().end(), [&](const Command& c) { return c.mode == mode; });
    EXPECT_EQ(rows, 1) << m;
    // The two comparisons must differ, which makes this an exclusive or: a row that has both run
    // and module fails, and so does one that has neither.
    EXPECT_NE(CommandOf(mode).run == nullptr, CommandOf(mode).module == nullptr) << m;
  }
  for (const auto& [name, value] : CommandLineOptions()) {
    // The same two words follow whichever option is tried, whether or not it takes a value; they
    // only have to let enough options through to a mode of their own.
    const std::vector<std::string> args{std::string(name), "x", "y"};
    const CommandLine cl = ParseCommandLine(args);
    // An option that is refused with these words, or that leaves the mode at Window, says nothing
    // about the table and is passed over. For the others the mode must lead back to the option:
    // --import x y gives Import, so the row for Import has to be named --import.
    if (cl.mode != Mode::UsageError && cl.mode != Mode::Window) {
      EXPECT_EQ(CommandOf(cl.mode).name, name);
    }
  }
}

}  // namespace
}  // namespace tirvane
