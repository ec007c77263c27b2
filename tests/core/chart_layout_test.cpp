// Chart layouts good and bad, each fault said with its line and nothing of
// a faulty text taken; a layout written and read back is the same; the
// plots' rules: where a channel added goes, what moving, clearing and
// removing leave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/chart_layout.h"
#include "core/charted_channels.h"
#include "temp_dir.h"

namespace tirvane {
namespace {

constexpr ChannelIndex kNiceBattery = 9, kBatteryCurrent = 10, kBattTemperature = 20, kMagX = 25, kMagY = 26,
                       kImuTemp = 31, kIllumination = 36;

struct BadLayout {
  const char* name;
  const char* text;
  const char* error;
};

class LayoutFaults : public ::testing::TestWithParam<BadLayout> {};

TEST_P(LayoutFaults, AreNamedWithTheirLine) {
  const ChartLayoutRead read = ReadChartLayout(GetParam().text);
  EXPECT_FALSE(read.layout);
  EXPECT_EQ(read.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutFaults,
    ::testing::Values(
        BadLayout{"NoPlot", "[chart]\nstyle = line\n", "no [plot]: a layout has one plot at least"},
        BadLayout{"Empty", "", "no [plot]: a layout has one plot at least"},
        BadLayout{"FirstPlotEmpty", "[plot]\nsize = 2\n[plot]\nchannel = 9\n",
                  "line 1: the first [plot] names no channel"},
        BadLayout{"UnknownSection", "[plot]\nchannel = 9\n[plots]\n", "line 3: no section \"plots\" ([chart] or [plot])"},
        BadLayout{"ChartTwice", "[chart]\n[plot]\nchannel = 9\n[chart]\n",
                  "line 4: [chart] is given twice (first on line 1)"},
        BadLayout{"KeyBeforeSection", "# mine\nchannel = 9\n", "line 2: channel comes before any [chart] or [plot]"},
        BadLayout{"UnknownChartKey", "[chart]\ncolour = red\n",
                  "line 2: no key \"colour\" in [chart] (style, axis, mission)"},
        BadLayout{"UnknownPlotKey", "[plot]\nchannels = 9, 10\n", "line 2: no key \"channels\" in [plot] (channel, size, beside)"},
        BadLayout{"KeyWithAnEscape", "[chart]\nsty\x1B[2Jle = bars\n",
                  "line 2: no key \"sty\\x1B[2Jle\" in [chart] (style, axis, mission)"},
        BadLayout{"SeventeenPlots",
                  "[plot]\nchannel = 9\n"
                  "[plot]\n[plot]\n[plot]\n[plot]\n[plot]\n[plot]\n[plot]\n[plot]\n"
                  "[plot]\n[plot]\n[plot]\n[plot]\n[plot]\n[plot]\n[plot]\n[plot]\n",
                  "line 18: a layout holds at most 16 plots"},
        BadLayout{"StyleTwice", "[chart]\nstyle = bars\nstyle = line\n", "line 3: [chart] gives style twice"},
        BadLayout{"SizeTwice", "[plot]\nsize = 1\nchannel = 9\nsize = 2\n", "line 4: [plot] gives size twice"},
        BadLayout{"BadStyle", "[chart]\nstyle = dots\n", "line 2: style takes bars or line, not \"dots\""},
        BadLayout{"BadAxis", "[chart]\naxis = seconds\n", "line 2: axis takes records or time, not \"seconds\""},
        BadLayout{"BadMission", "[chart]\nmission = yes\n", "line 2: mission takes on or off, not \"yes\""},
        BadLayout{"SizeNotWhole", "[plot]\nsize = 1.5\n", "line 2: size takes a whole number from 1 to 100, not \"1.5\""},
        BadLayout{"SizeZero", "[plot]\nsize = 0\n", "line 2: size takes a whole number from 1 to 100, not \"0\""},
        BadLayout{"SizeTooLarge", "[plot]\nsize = 101\n", "line 2: size takes a whole number from 1 to 100, not \"101\""},
        BadLayout{"UnknownChannel", "[plot]\nchannel = Batt Voltage\n",
                  "line 2: no channel \"Batt Voltage\" (a channel is named as the panel names it, or by its number 0 "
                  "to 36)"},
        BadLayout{"ChannelTwice", "[plot]\nchannel = 9\n[plot]\nchannel = nice batt voltage\n",
                  "line 4: \"Nice Batt Voltage\" is on a plot already (line 2)"},
        BadLayout{"BesideNone", "[plot]\nchannel = 9\nbeside = on\n",
                  "line 3: the first [plot] has none before it to stand beside"},
        BadLayout{"BadBeside", "[plot]\nchannel = 9\n[plot]\nbeside = right\n",
                  "line 4: beside takes on or off, not \"right\""},
        BadLayout{"Unclosed", "[plot\n", "line 1: \"[plot\" opens a section without closing it with ]"},
        BadLayout{"Neither", "[plot]\nchannel 9\n", "line 2: \"channel 9\" is neither a [section] nor key = value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartLayout, ReadsNamesNumbersCommentsAndAnyCase) {
  const ChartLayoutRead read = ReadChartLayout(
      "\xEF\xBB\xBF# the power plots\r\n[chart]\r\nstyle = Line ; a comment\r\naxis = TIME\r\nmission = on\r\n"
      "[plot]\r\nsize = 3\r\nchannel = nice batt voltage\r\nchannel = 10 # current\r\n\r\n[plot]\r\n"
      "; nothing on it yet\r\n[plot]\r\nchannel =   IMU Temp  \r\nbeside = ON\r\n");
  ASSERT_TRUE(read.layout) << read.error;
  const ChartLayout expected{{{{kNiceBattery, kBatteryCurrent}, 3}, {{}, 1}, {{kImuTemp}, 1, true}}, false, true, true};
  EXPECT_EQ(*read.layout, expected);
}

TEST(ChartLayout, WrittenAndReadBackIsTheSame) {
  const ChartLayout layout{
      {{{kImuTemp, kBattTemperature}, 2}, {{kMagX, kMagY}, 1, true}, {{}, 5}, {{kIllumination}, 100}}, true, false,
      true};
  const std::string text = ChartLayoutText(layout);
  EXPECT_NE(text.find("channel = Magnetometer X\n"), std::string::npos) << text;
  const ChartLayoutRead read = ReadChartLayout(text);
  ASSERT_TRUE(read.layout) << read.error;
  EXPECT_EQ(*read.layout, layout);
}

TEST(ChartLayout, AFileThatCannotBeReadIsNamed) {
  const ChartLayoutRead read = ReadChartLayoutFile("/nonexistent/chart.layout");
  EXPECT_FALSE(read.layout);
  EXPECT_EQ(read.error, "/nonexistent/chart.layout could not be read: No such file or directory");
}

// A FIFO would wait for a writer for ever, a folder is no layout: only a
// file is read. (The limits are read by the same reader.)
TEST(ChartLayout, OnlyAFileIsRead) {
  testing::TempDir dir;
  const std::string fifo = dir / "fifo.layout";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadChartLayoutFile(fifo).error, fifo + " could not be read: it is a FIFO, not a file");
  EXPECT_EQ(ReadChartLayoutFile(dir.path().string()).error, dir.path().string() + " could not be read: it is a folder, not a file");
}

// Ctrl+click adds: to the plot with the unit, else beside the selected one
// while its plot has room for a second axis, else on a plot of its own.
TEST(ChartedPlots, AChannelAddedGoesWhereItsUnitIs) {
  ChartedChannels charted;
  charted.select(kNiceBattery);                 // V
  EXPECT_TRUE(charted.toggle(kBatteryCurrent));  // mA: the right axis
  EXPECT_TRUE(charted.toggle(kImuTemp));         // C: a plot of its own
  EXPECT_TRUE(charted.toggle(kBattTemperature));  // C: with the IMU's
  EXPECT_TRUE(charted.toggle(8));                // V: with the battery
  EXPECT_EQ(charted.plotCount(), 2u);
  EXPECT_EQ(charted.plot(0), (std::vector<ChannelIndex>{kNiceBattery, kBatteryCurrent, 8}));
  EXPECT_EQ(charted.plot(1), (std::vector<ChannelIndex>{kImuTemp, kBattTemperature}));
  EXPECT_EQ(charted.plotOf(kBattTemperature), 1u);
  EXPECT_EQ(charted.plotOf(kMagX), charted.plotCount());
  // Colours stay with their channels, and a colour set free is the next's.
  EXPECT_EQ(charted.colourSlot(kImuTemp), 1);
  EXPECT_TRUE(charted.toggle(kBatteryCurrent));  // off
  EXPECT_TRUE(charted.toggle(kMagX));           // nT: the first plot has room again
  EXPECT_EQ(charted.plot(0), (std::vector<ChannelIndex>{kNiceBattery, 8, kMagX}));
  EXPECT_EQ(charted.colourSlot(kMagX), 0);
  EXPECT_EQ(charted.colourSlot(kImuTemp), 1);
  EXPECT_FALSE(charted.toggle(kNiceBattery));  // the selected one stays
  // The plot a channel came with goes with the last of its channels.
  EXPECT_TRUE(charted.toggle(kImuTemp));
  EXPECT_TRUE(charted.toggle(kBattTemperature));
  EXPECT_EQ(charted.plotCount(), 1u);
}

TEST(ChartedPlots, PutClearRemoveAndSelect) {
  ChartedChannels charted;
  charted.select(kImuTemp);
  EXPECT_TRUE(charted.put(kMagX, 1));  // a new plot
  EXPECT_TRUE(charted.put(kMagY, 1));
  EXPECT_TRUE(charted.put(kBattTemperature, 0));
  const int colour = charted.colourSlot(kMagY);
  EXPECT_TRUE(charted.put(kMagY, 2));  // moved: its colour goes with it
  EXPECT_EQ(charted.colourSlot(kMagY), colour);
  EXPECT_EQ(charted.plot(1), (std::vector<ChannelIndex>{kMagX}));
  EXPECT_EQ(charted.plot(2), (std::vector<ChannelIndex>{kMagY}));
  EXPECT_FALSE(charted.put(kImuTemp, 1));  // the selected one leads the first plot
  EXPECT_FALSE(charted.put(kMagX, 7));     // no such plot
  EXPECT_EQ(charted.all(), (std::vector<ChannelIndex>{kImuTemp, kBattTemperature, kMagX, kMagY}));
  charted.clearPlot(1);
  EXPECT_TRUE(charted.plot(1).empty());
  EXPECT_EQ(charted.colourSlot(kMagX), -1);
  EXPECT_FALSE(charted.removePlot(0));
  EXPECT_TRUE(charted.removePlot(1));
  EXPECT_EQ(charted.plotCount(), 2u);
  EXPECT_EQ(charted.plot(1), (std::vector<ChannelIndex>{kMagY}));
  EXPECT_EQ(charted.sizes().size(), 2u);
  // A plain click charts the channel alone on the first plot, taking it
  // from the plot it stood on; the other plots stay.
  charted.select(kMagY);
  EXPECT_EQ(charted.plot(0), (std::vector<ChannelIndex>{kMagY}));
  EXPECT_TRUE(charted.plot(1).empty());
  EXPECT_EQ(charted.plotCount(), 2u);
  charted.clearPlot(0);
  EXPECT_EQ(charted.plot(0), (std::vector<ChannelIndex>{kMagY}));
}

TEST(ChartedPlots, TakeALayoutsPlotsAndShares) {
  ChartedChannels charted;
  charted.select(kMagX);
  charted.setPlots({{kImuTemp, kBattTemperature}, {kMagX}, {}}, {3, 1, 0});
  EXPECT_EQ(charted.selected(), kImuTemp);
  EXPECT_EQ(charted.plotCount(), 3u);
  EXPECT_EQ(charted.plot(1), (std::vector<ChannelIndex>{kMagX}));
  EXPECT_TRUE(charted.plot(2).empty());
  EXPECT_EQ(charted.sizes(), (std::vector<int>{3, 1, 1}));  // a share is 1 at least
  charted.setBeside(0, true);  // the first stands beside none
  charted.setBeside(2, true);
  EXPECT_FALSE(charted.beside(0));
  EXPECT_TRUE(charted.beside(2));
  EXPECT_TRUE(charted.removePlot(1));
  EXPECT_TRUE(charted.beside(1));  // the plot that was third
}

}  // namespace
}  // namespace tirvane
