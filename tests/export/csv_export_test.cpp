// CSV and magnetometer files, the export-name rule, and writing that never
// leaves a half-written file.
#include <cmath>
#include <gtest/gtest.h>

#include "export/csv_export.h"
#include "temp_dir.h"

namespace tirvane {
namespace {

using testing::ReadFile;
using testing::TempDir;

// Checks how an export's path is derived from its input, the exact text of the CSV and
// magnetometer exports, and what is on disk after a write. The text tests start from TwoRecords,
// whose first record has a different value in nearly every channel and whose second is almost all
// zeros, so a shifted column shows. The write tests compare the file with the text function's own
// result and count the folder's entries to find leftovers.
struct NameCase {
  std::string name;
  std::string input;
  std::string suffix;
  std::string expected;
};

#ifdef _WIN32
// Decides where the file name starts. With the backslash as separator, "D:\sat.data\pass1.kss" is
// cut at the dot after pass1; elsewhere the whole string is one name and is cut after "sat".
constexpr bool kBackslashIsSeparator = true;
#else
constexpr bool kBackslashIsSeparator = false;
#endif

class ExportNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExportNames, OutputPathFor) {
  EXPECT_EQ(OutputPathFor(GetParam().input, GetParam().suffix), GetParam().expected);
}

// The lambda makes each case's name part of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNames,
    ::testing::Values(
        NameCase{"Plain", "/logs/pass1.kss", ".csv", "/logs/pass1.csv"},
        NameCase{"CutAtFirstDotOfName", "/logs/pass.2014-05-01.kss", ".csv", "/logs/pass.csv"},
        NameCase{"DotInFolderIsNoCut", "/sat.data/pass1.kss", "_mag.csv",
                 "/sat.data/pass1_mag.csv"},
        NameCase{"NameWithoutDot", "/sat.data/pass1", ".tlm", "/sat.data/pass1.tlm"},
        NameCase{"RelativeName", "pass.kss", "_dump.txt", "pass_dump.txt"},
        NameCase{"BackslashSeparatesOnlyOnWindows", "D:\\sat.data\\pass1.kss", ".csv",
                 kBackslashIsSeparator ? "D:\\sat.data\\pass1.csv" : "D:\\sat.csv"}),
    [](const auto& info) { return info.param.name; });

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  while (times-- > 0) text += piece;
  return text;
}

// Channel i of the first record holds i + 0.5, so an expected 31.50 points to channel 31. The
// second record has no timestamp, which the exports show as an empty field.
TelemetryStore TwoRecords() {
  TelemetryStore store;
  auto& a = store.record(*store.takeNextPosition());
  a.timestamp = "2014-11-17 10:23:45 UTC";
  for (int i = 0; i < kChannelCount; ++i) a.values[static_cast<std::size_t>(i)] = i + 0.5;
  a.values[channel::kMagX] = -234.5;
  a.values[channel::kHeading] = 90;
  auto& b = store.record(*store.takeNextPosition());
  b.values[0] = 12.5;
  b.values[1] = -0.126;
  return store;
}

TEST(CsvFile, HeaderAndTwoDecimalRows) {
  const std::string text = CsvText(TwoRecords(), ',');
  const auto firstEnd = text.find("\r\n");
  const std::string header = text.substr(0, firstEnd);
  EXPECT_EQ(header.substr(0, 20), "uptime             ;");
  EXPECT_EQ(header.substr(header.size() - 20), "Illumination       ;");
  // One semicolon for each of the 37 channels: the last column is closed by one too.
  EXPECT_EQ(std::count(header.begin(), header.end(), ';'), 37);
  const std::string rows = text.substr(firstEnd + 2);
  EXPECT_EQ(rows.substr(0, 22), "0,50;1,50;2,50;3,50;4,");
  const auto second = rows.substr(rows.find("\r\n") + 2);
  EXPECT_EQ(second.substr(0, 12), "12,50;-0,13;");
  EXPECT_EQ(second.substr(second.size() - 8), ";0,00;\r\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST(CsvFile, NoValueIsAnEmptyField) {
  TelemetryStore store = TwoRecords();
  // Records are counted from 1, so this is the second one.
  store.record(2).values[channel::kImuTemperature] = std::nan("");
  const std::string text = CsvText(store, '.');
  const std::string second = text.substr(text.find("\r\n", text.find("\r\n") + 2) + 2);
  // Two values and 29 zeros fill channels 0 to 30, the empty field is channel 31, and five zeros
  // complete the 37. The station channels are among those zeros: CsvText writes them even when not
  // given.
  EXPECT_EQ(second, "12.50;-0.13;" + Repeat("0.00;", 29) + ";" + Repeat("0.00;", 5) + "\r\n");
  // Export Range leaves out the station's view where the log gave none.
  store.record(1).stationGiven = 0b001;
  // Rows follow the order of the list, record 2 before record 1. Record 1 has only the azimuth bit
  // set, so its elevation stays empty.
  EXPECT_EQ(RangeCsvText(store, {channel::kImuTemperature, channel::kAzimuth, channel::kElevation}, {2, 1}, '.'),
            "timestamp;IMU Temp           ;Azimut             ;Elevation          ;\r\n"
            ";;;;\r\n"
            "2014-11-17 10:23:45 UTC;31.50;34.50;;\r\n");
}

TEST(CsvFile, OnlyRecordsOfTheCurrentRun) {
  TelemetryStore store = TwoRecords();
  store.reset();
  // The first line end is also the end of the text: after a reset only the header is left.
  EXPECT_EQ(CsvText(store, '.').find("\r\n") + 2, CsvText(store, '.').size());
  EXPECT_EQ(MagText(store, '.'), "timestamp;mag_x;mag_y;mag_z;f;dir\r\n");
}

TEST(MagFile, ValuesInMicroteslaAndHeadingInDegrees) {
  // Field values are divided by 1000, so -234.5 becomes -0.2345, while the heading stays as it is.
  // Unlike the CSV rows, these have no closing semicolon and no padded decimals.
  EXPECT_EQ(MagText(TwoRecords(), '.'),
            "timestamp;mag_x;mag_y;mag_z;f;dir\r\n"
            "2014-11-17 10:23:45 UTC;-0.2345;0.0265;0.0275;0.0325;90\r\n"
            ";0;0;0;0;0\r\n");
  EXPECT_NE(MagText(TwoRecords(), ',').find(";-0,2345;0,0265;"), std::string::npos);
}

TEST(Writing, ReplacesAnExistingFileWhole) {
  TempDir dir;
  const std::string path = dir / "pass.csv";
  // The old content is far longer than the new, so a file overwritten in place without being cut
  // would keep a tail of x.
  testing::WriteFile(path, std::string(100000, 'x'));
  const auto outcome = WriteCsvFile(path, TwoRecords(), '.');
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.message(), path + " has been written");
  EXPECT_EQ(ReadFile(path), CsvText(TwoRecords(), '.'));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Writing, FailureIsReportedAndLeavesNothing) {
  TempDir dir;
  const std::string missingFolder = dir / "gone/pass.csv";
  const auto outcome = WriteCsvFile(missingFolder, TwoRecords(), '.');
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.message(), missingFolder + " could not be written: No such file or directory");

  // A folder in the way: the rename fails and the temporary file goes.
  std::filesystem::create_directory(dir / "taken.csv");
  const auto blocked = WriteMagFile(dir / "taken.csv", TwoRecords(), '.');
  EXPECT_FALSE(blocked.ok);
  EXPECT_FALSE(blocked.reason.empty());
  // The one entry is the folder that blocked the write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace tirvane
