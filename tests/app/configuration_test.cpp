// conf.ini lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/configuration.h"
#include "app/station_settings.h"
#include "archive/archive.h"
#include <unistd.h>
#include "temp_dir.h"

namespace tirvane {
namespace {

// A text in the manner of conf.ini and the two settings it must leave behind. What the text does
// not set keeps its earlier value, so the Empty row expects the preset folder and a button that is
// on by default.
struct ConfigCase {
  std::string name;
  std::string text;
  std::string imageDirectory;
  bool screenshotButton;
};

class ConfLines : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfLines, Apply) {
  Configuration config;
  // Set beforehand so that each row shows whether IMAGE_PATH took effect: this folder still there
  // means it did not, while an empty string means it was given without a value.
  config.imageDirectory = "/opt/decoder/";
  ApplyConfigurationText(GetParam().text, config);
  EXPECT_EQ(config.imageDirectory, GetParam().imageDirectory);
  EXPECT_EQ(config.screenshotButton, GetParam().screenshotButton);
}

// The value is everything behind the first equals sign, with blanks trimmed but tabs kept. Only
// yes, in any case, turns the button on: "YES # note" is a different value and turns it off, as
// does an empty one. CR, LF and the two together each end a line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfLines,
    ::testing::Values(
        ConfigCase{"Empty", "", "/opt/decoder/", true},
        ConfigCase{"PathKeptAsWrittenAndTrimmed", "IMAGE_PATH = /home/Me/Shots/ \r\n",
                   "/home/Me/Shots/", true},
        ConfigCase{"KeyInAnyCase", "image_path=/data/Shots", "/data/Shots", true},
        ConfigCase{"EmptyPath", "IMAGE_PATH=", "", true},
        ConfigCase{"TabsAreNotTrimmed", "IMAGE_PATH=\t/x/ ", "\t/x/", true},
        ConfigCase{"FurtherEqualsBelongToValue", "IMAGE_PATH=/a=b/", "/a=b/", true},
        ConfigCase{"ScreenshotNo", "SCREENSHOT=no", "/opt/decoder/", false},
        ConfigCase{"ScreenshotEmpty", "SCREENSHOT=", "/opt/decoder/", false},
        ConfigCase{"NoTrailingComments", "SCREENSHOT=YES # note", "/opt/decoder/", false},
        ConfigCase{"ScreenshotYesAnyCase", "screenshot = Yes", "/opt/decoder/", true},
        ConfigCase{"LaterLineWins", "SCREENSHOT=NO\nSCREENSHOT=YES\r\n", "/opt/decoder/", true},
        ConfigCase{"LoneCrEndsLine", "SCREENSHOT=NO\rIMAGE_PATH=/x/", "/x/", false},
        ConfigCase{"LineWithoutEqualsSkipped", "SCREENSHOT\r\nSCREENSHOT NO", "/opt/decoder/",
                   true},
        ConfigCase{"CommentInFirstColumn", "#SCREENSHOT=NO\r\n#IMAGE_PATH=/y/", "/opt/decoder/",
                   true},
        ConfigCase{"IndentedHashIsNoCommentButUnknownKey", " #SCREENSHOT=NO", "/opt/decoder/",
                   true},
        ConfigCase{"HexfileHasNoEffect", "HEXFILE=YES\nHEXFILE=NO", "/opt/decoder/", true},
        ConfigCase{"UnknownKeyIgnored", "COLOUR=red\nIMAGE_PATH=/z/", "/z/", true},
        ConfigCase{"ByteOrderMarkIsNothing", "\xEF\xBB\xBFSCREENSHOT=NO", "/opt/decoder/", false},
        ConfigCase{"PathNeedNotBeUtf8", "IMAGE_PATH=/home/me/Aufnahmen \xE4/", "/home/me/Aufnahmen \xE4/",
                   true}),
    [](const auto& info) { return info.param.name; });

struct FileCase {
  std::string name;
  std::string path;  // "@name" is made in a fresh folder: "@small", "@large", "@fifo"
  // Nothing where the file must be refused, which the caller sees in the same way as a missing
  // one.
  std::optional<std::string> text;
};

class ConfFiles : public ::testing::TestWithParam<FileCase> {};

// The reader must return for each path, not only give the right answer: /dev/zero has no end, and
// opening a FIFO that has no writer normally blocks. A mistake there may show as a test that
// hangs.
TEST_P(ConfFiles, OnlyASmallRegularFileIsRead) {
  testing::TempDir dir;
  std::string path = GetParam().path;
  if (path == "@small") testing::WriteFile(path = dir / "conf.ini", "SCREENSHOT=NO\r\n");
  // One byte over the limit is the smallest size to be refused, and the file is refused whole
  // instead of being cut.
  if (path == "@large")
    testing::WriteFile(path = dir / "conf.ini", std::string(kConfigurationMaxBytes + 1, '#'));
  if (path == "@fifo") {
    // Without this check a FIFO that could not be made would leave a path to nothing, and the row
    // would pass as a missing file.
    ASSERT_EQ(::mkfifo((path = dir / "conf.ini").c_str(), 0600), 0);
  }
  EXPECT_EQ(ReadConfigurationFile(path), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfFiles,
    ::testing::Values(FileCase{"Small", "@small", "SCREENSHOT=NO\r\n"},
                      FileCase{"Missing", "/nonexistent/conf.ini", std::nullopt},
                      FileCase{"OverTheLimit", "@large", std::nullopt},
                      FileCase{"EndlessDevice", "/dev/zero", std::nullopt},
                      FileCase{"FifoWithoutWriter", "@fifo", std::nullopt},
                      FileCase{"Folder", "/", std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tirvane

namespace tirvane {
namespace {

TEST(Configuration, StationNamesTheArchivesReceptions) {
  Configuration config;
  ApplyConfigurationText("station =  DK0ABC Berlin  \r\n", config);
  // The outer blanks go and the one inside the name stays.
  EXPECT_EQ(config.station, "DK0ABC Berlin");
  EXPECT_EQ(StationName(config.station), "DK0ABC Berlin");
  // A name that would split a CSV field or a list is no name: the
  // computer's is taken.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  for (const std::string bad : {"", "A;B", "A,B", "A\tB"}) EXPECT_EQ(StationName(bad), host) << bad;
}

}  // namespace
}  // namespace tirvane

namespace tirvane {
namespace {

// --norad wins; conf.ini's NORAD= is a catalog number or an error that says
// where it stands, never passed over as none.
TEST(Configuration, NoradIsACatalogNumberOrAnError) {
  struct Case {
    // The value of --norad, if any; written is the text behind NORAD= in the file.
    std::optional<int> given;
    std::string written;
    std::optional<int> norad;
    bool error;
  };
  // The last number taken is 339999, and 340000 is refused. The number of twenty digits must be
  // refused too, not wrap round into the range. With 7 given, the unreadable text in the file is
  // not even an error.
  const Case cases[] = {
      {std::nullopt, "", std::nullopt, false},      {std::nullopt, "99002", 99002, false},
      {7, "not a number", 7, false},                {std::nullopt, "339999", 339999, false},
      {std::nullopt, "0", std::nullopt, true},      {std::nullopt, "340000", std::nullopt, true},
      {std::nullopt, "99002x", std::nullopt, true}, {std::nullopt, "-5", std::nullopt, true},
      {std::nullopt, "twelve", std::nullopt, true}, {std::nullopt, "99999999999999999999", std::nullopt, true},
  };
  for (const Case& c : cases) {
    Configuration config;
    ApplyConfigurationLine("NORAD = " + c.written, config);
    const NoradRead read = NoradOf(c.given, config, "conf.ini (/x/conf.ini)");
    EXPECT_EQ(read.norad, c.norad) << c.written;
    if (c.error)
      EXPECT_EQ(read.error, "conf.ini (/x/conf.ini): NORAD: \"" + c.written + "\" is no catalog number");
    else
      EXPECT_EQ(read.error, "") << c.written;
  }
}

}  // namespace
}  // namespace tirvane

namespace tirvane {
namespace {

// The station's place and name come from the first that gives them: the
// command line, the window's own setting, conf.ini; a bad one is an error
// naming where it came from, never passed over for the next.
TEST(StationSettings, TheFirstThatGivesAValueDecidesAndABadOneIsNamed) {
  // The first three are the sources in order of precedence; placeText and origin tell which one
  // was chosen, and read whether its text became a place.
  struct Case {
    std::string given, window, written;
    std::string placeText, origin;
    bool read;
  };
  const std::string conf = ConfigurationFileName() + ": LOCATION";
  // Choosing and reading are separate steps: 95,13 has a latitude beyond 90, so its text and
  // origin are reported although there is no place.
  const Case cases[] = {
      {"", "", "", "", "", false},
      {"", "", "JO62qm", "JO62qm", conf, true},
      {"", "52.5,13.4", "JO62qm", "52.5,13.4", "Station Location", true},
      {"JN58", "52.5,13.4", "JO62qm", "JN58", "--location", true},
      {"", "", "95,13", "95,13", conf, false},           // bad, and nothing taken instead
      {"", "nowhere", "JO62qm", "nowhere", "Station Location", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given + "|" + c.window + "|" + c.written);
    CommandLine cl;
    cl.location = c.given;
    Configuration config;
    ApplyConfigurationLine("LOCATION = " + c.written, config);
    ApplyConfigurationLine("STATION = DK0ABC", config);
    const StationSettings s = ResolveStation(cl, config, {c.window});
    EXPECT_EQ(s.placeText, c.placeText);
    EXPECT_EQ(s.placeOrigin, c.origin);
    EXPECT_EQ(s.place.has_value(), c.read);
    if (!c.placeText.empty() && !c.read) {
      // Searching backwards from position 0 can match only at the start, so the message must begin
      // with the origin.
      EXPECT_EQ(s.placeError.rfind(c.origin + ": ", 0), 0u) << s.placeError;
    }
    // Checked for every row, so a bad place must not cost the station its name.
    EXPECT_EQ(s.name, "DK0ABC");
  }
  CommandLine named;
  named.station = "OE1XYZ";
  EXPECT_EQ(ResolveStation(named, Configuration{}).name, "OE1XYZ");
  // The commands take the window's place only where conf.ini has none.
  Configuration written;
  ApplyConfigurationLine("LOCATION = JO62qm", written);
  EXPECT_EQ(ResolveStation(CommandLine{}, written, {"52.5,13.4", false}).placeText, "JO62qm");
  EXPECT_EQ(ResolveStation(CommandLine{}, Configuration{}, {"52.5,13.4", false}).placeText, "52.5,13.4");
}

// The window's settings as Qt writes them: one key of one section, its
// quotes gone; escapes no place needs give none.
TEST(WindowSettings, OneKeyOfOneSection) {
  // An empty value stands both for a key that is not there and for one with an escape that is not
  // understood. Escaped quotes are resolved; the \x escape is not.
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"[orbit]\nlocation=\"52.52,13.41,34\"\n", "52.52,13.41,34"},
      {"[orbit]\r\nlocation = JO62qm\r\n", "JO62qm"},
      {"[General]\nlocation=a\n[orbit]\nother=b\n", ""},
      {"[orbit]\nlocation=a\n[open]\nlocation=b\n", "a"},
      {"[orbit]\nlocation=\"say \\\"here\\\"\"\n", "say \"here\""},
      {"[orbit]\nlocation=\"K\\xf6ln\"\n", ""},
      {"[orbitx]\nlocation=a\n", ""},
      // What follows a value is the value's: Qt writes no comments.
      {"[orbit]\nlocation=Berlin ; roof # 2\n", "Berlin ; roof # 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The section name has to match in full, so [orbitx] does not count as orbit, and a location
    // in another section is not taken.
    EXPECT_EQ(WindowSetting(c.text, "orbit", "location"), c.value);
  }
}

}  // namespace
}  // namespace tirvane
