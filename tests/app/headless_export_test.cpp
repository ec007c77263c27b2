// --export end to end, in process: what is written, what is reported, and
// the exit status.
#include <gtest/gtest.h>
#include <sstream>

#include "app/headless_export.h"
#include "decode_helpers.h"
#include "decoder/value_text.h"
#include "export/csv_export.h"
#include "export/tlm_report.h"
#include "temp_dir.h"

namespace tirvane {
namespace {

using logkit::Ax25Frame;
using logkit::LogBuilder;
using testing::ReadFile;
using testing::TempDir;

// A test can demand an empty err from a good run even though the decode summary goes to the same
// stream, because Export files those lines under report instead.
struct Run {
  int status;
  std::string out, err;
  std::string report;  // the decode report's lines, taken out of err
};

// Runs the arguments through the real parser and then the real export, with string streams in
// place of the terminal. A command line that is not an export is reported with the parser's own
// message, but the run still goes on. The decimal mark is passed in, so a test can ask for a comma
// without touching the locale.
Run Export(std::vector<std::string> args, char decimalMark = '.') {
  const CommandLine cl = ParseCommandLine(args);
  EXPECT_EQ(cl.mode, CommandLine::Mode::Export) << cl.error;
  std::ostringstream out, err;
  const int status = RunHeadlessExport(cl, decimalMark, out, err);
  Run run{status, out.str(), {}, {}};
  std::istringstream lines(err.str());
  for (std::string line; std::getline(lines, line);) {
    // Summaries are known by " passed over", which also matches "nothing passed over", and table
    // rows by their two leading spaces. The verbose heading is a bare path, so it is known by
    // having no colon. "tirvane-decoder: x.csv could not be written: ..." meets none of these and
    // lands in err. New wording in the program's messages has to keep these marks, or lines change
    // sides.
    const bool reportLine = line.find(" passed over") != std::string::npos ||
                            line.rfind("  ", 0) == 0 || (cl.verbose && line.find(':') == std::string::npos);
    (reportLine ? run.report : run.err) += line + "\n";
  }
  return run;
}

// Gives each test a directory of its own holding two small logs. Between them they have two
// telemetry records, two beacons, one experiment result and one image fragment, so every kind of
// export has something to show.
class HeadlessExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The time belongs to the frames after it. The beacon comes from SSID 1 and still counts as
    // the satellite's own: the short summary tested below has 1 beacon and 0 other frames.
    first.timestamp("RX asy: 2014-11-17 10:23:45.120 UTC;183.2;12.5;100")
        .frame(Ax25Frame{.sourceSsid = 1, .info = logkit::BeaconInfo("M one")})
        .frame(testing::TelemetryFrame({.uptime = 100, .mode = 4, .mag = {6, 8, 0}}))
        .frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF4, 0x01}});
    // No time comes before these frames. The expected beacons file has a bare "M two", so the time
    // of the first log must not carry over into the second.
    second.frame(testing::TelemetryFrame({.uptime = 200, .mode = 9}))
        .frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF5, 0x02}})
        .frame(Ax25Frame{.info = logkit::BeaconInfo("M two")});
    testing::WriteFile(dir / "a.kss", std::string(first.bytes().begin(), first.bytes().end()));
    // The dot inside the name matters: exports from b.2014.kss are expected as b.csv, b.tlm and so
    // on, not as b.2014.csv.
    testing::WriteFile(dir / "b.2014.kss",
                       std::string(second.bytes().begin(), second.bytes().end()));
  }

  // The same logs decoded by the core, for comparison.
  DecoderSession Decoded() {
    // One beginRun for both logs, in command-line order, numbers the records across them: record 1
    // is from a.kss and record 2 from b.2014.kss.
    DecoderSession session;
    session.beginRun();
    session.decodeLogBytes(first.bytes());
    session.decodeLogBytes(second.bytes());
    return session;
  }

  TempDir dir;
  LogBuilder first, second;
};

TEST_F(HeadlessExport, WritesEveryChosenFileBesideTheLastLog) {
  const auto run = Export({"--export", "all", dir / "a.kss", dir / "b.2014.kss"}, ',');
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string base = dir / "b";
  EXPECT_EQ(run.out, base + ".csv has been written\n" + base + "_mag.csv has been written\n" +
                         base + ".tlm has been written\n" + base +
                         "_beacons.txt has been written\n" + base +
                         "_experiments.txt has been written\n" + base +
                         "_images.txt has been written\n" + base + "_dump.txt has been written\n");

  const DecoderSession session = Decoded();
  EXPECT_EQ(ReadFile(base + ".csv"), CsvText(session.store(), ','));
  EXPECT_EQ(ReadFile(base + "_mag.csv"), MagText(session.store(), ','));
  // Without --record the report describes record 1, although the file is named after the last log.
  EXPECT_EQ(ReadFile(base + ".tlm"), TlmReportText(RecordValueTexts(session.store().record(1), ',')));
  EXPECT_EQ(ReadFile(base + "_beacons.txt"), "10:23:45.120 UTC: M one\r\nM two\r\n");
  // A space follows each byte, the last one too, so there is one before the line end.
  EXPECT_EQ(ReadFile(base + "_experiments.txt"), "FF FF F4 01 \r\n");
  EXPECT_EQ(ReadFile(base + "_images.txt"), "FF FF F5 02 \r\n");
  const std::string dump = ReadFile(base + "_dump.txt");
  const auto& header = TelemetryDumpHeader();
  // The 4 stands for the two line ends of two bytes each.
  EXPECT_EQ(dump.substr(0, header[0].size() + header[1].size() + 4),
            header[0] + "\r\n" + header[1] + "\r\n");
  // The uptimes show which frame is which: 100 is 0x64 and 200 is 0xC8. The leading line end pins
  // the number to the start of a line.
  EXPECT_NE(dump.find("\r\n001: FF FF F0 00 00 00 64 "), std::string::npos);
  EXPECT_NE(dump.find("\r\n002: FF FF F0 00 00 00 C8 "), std::string::npos);
}

TEST_F(HeadlessExport, EachLogIsSummedUpAndTheWholeReportOnRequest) {
  // A log with something of every kind and every reason to pass a frame over.
  LogBuilder log;
  // These five letters come before any frame and are the 5 bytes outside frames in the report.
  log.raw(logkit::ToBytes("noise"))
      .timestamp("2014-11-17 10:23:45.120 UTC")
      .frame(testing::TelemetryFrame())
      .frame(Ax25Frame{.info = logkit::BeaconInfo("M hi")})
      .frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF4}})
      .frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF5}})
      .frame(Ax25Frame{.source = "DL1ABC", .info = logkit::BeaconInfo("M not ours")})
      .frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF0, 0x01}})  // telemetry far too short
      .frame(Ax25Frame{.info = logkit::Bytes(600, 0x41)})   // over 512 bytes
      .raw({0xC0, 0x00, 0xDB, 0x41, 0xC0})                   // a bad escape
      .raw({0xC0, 0x00, 0x01});                              // cut off by the end
  testing::WriteFile(dir / "r.kss", std::string(log.bytes().begin(), log.bytes().end()));
  const auto run = Export({"--export", "csv", "--verbose", dir / "r.kss"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The short summary names just the reasons that occurred, while the table also shows the zero
  // for records beyond the limit. A frame can count twice: the DL1ABC beacon is the one frame of
  // another station without a reason to be passed over, yet 3 other frames are expected.
  EXPECT_EQ(run.report,
            "tirvane-decoder: " + (dir / "r.kss") +
                ": 1 record, 1 beacon, 1 experiment result, 1 image fragment, 1 time frame, "
                "3 other frames; passed over: 1 cut off by the end, 1 too short, 1 over 512 "
                "bytes, 1 bad escape, 5 bytes outside frames\n" +
                (dir / "r.kss") + "\n" +
                "  telemetry frames stored as records                          1\n"
                "  beacons                                                     1\n"
                "  experiment results                                          1\n"
                "  image fragments                                             1\n"
                "  ground-station time frames                                  1\n"
                "  frames of other stations or kinds                           3\n"
                "  passed over:\n"
                "    frames cut off by the end                                 1\n"
                "    telemetry frames too short for their layout               1\n"
                "    telemetry frames beyond the 10,000 records                0\n"
                "    frames over 512 bytes (the rest dropped)                  1\n"
                "    bad escapes (FESC not followed by TFEND/TFESC)            1\n"
                "    bytes outside frames                                      5\n");
  // Without --verbose the path heading and the table are gone. Kinds of frame with a count of zero
  // stay in the line, unlike reasons with a count of zero.
  const auto quiet = Export({"--export", "csv", dir / "a.kss"});
  EXPECT_EQ(quiet.report, "tirvane-decoder: " + (dir / "a.kss") +
                              ": 1 record, 1 beacon, 1 experiment result, 0 image fragments, "
                              "1 time frame, 0 other frames; nothing passed over\n");
}

TEST_F(HeadlessExport, ReportDescribesTheChosenRecordBroughtIntoRange) {
  // Reads the file back before it returns, so two calls can be compared although both write the
  // same b.tlm.
  const auto report = [&](const std::string& record) {
    EXPECT_EQ(Export({"--export", "tlm", "--record", record, dir / "a.kss", dir / "b.2014.kss"})
                  .status,
              0);
    return ReadFile(dir / "b.tlm");
  };
  EXPECT_NE(report("1").find("Mission"), std::string::npos);
  // Mode 9 is set just in the second log, which proves that record 2 was taken from there.
  EXPECT_NE(report("2").find("current mode                    9 "), std::string::npos);
  // With two records, 99 is brought down to 2 and -5 up to 1, and neither is an error.
  EXPECT_EQ(report("99"), report("2"));
  EXPECT_EQ(report("-5"), report("1"));
}

TEST_F(HeadlessExport, NoRecordsGiveHeadersAndAnEmptyPanel) {
  LogBuilder none;
  none.frame(Ax25Frame{.info = logkit::BeaconInfo("M only a beacon")});
  testing::WriteFile(dir / "none.kss", std::string(none.bytes().begin(), none.bytes().end()));
  // Having no telemetry is a success: the table is its header line alone and the panel is the one
  // made from no values.
  EXPECT_EQ(Export({"--export", "csv,mag,tlm", dir / "none.kss"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "none_mag.csv"), "timestamp;mag_x;mag_y;mag_z;f;dir\r\n");
  EXPECT_EQ(ReadFile(dir / "none.tlm"), TlmReportText({}));
}

TEST_F(HeadlessExport, AnyLogNotReadWholeMeansNothingIsWritten) {
  // A good export from an earlier run is not replaced by one made from
  // part of the logs.
  testing::WriteFile(dir / "a.csv", "good");
  const std::string missing = dir / "missing.kss";
  std::filesystem::create_directory(dir / "folder.kss");
  // The good log comes last so that the exports would be named a.csv and so on, right over the
  // earlier file. Reading /dev/zero would not come to an end, so it has to be refused for its
  // kind.
  const auto run = Export({"--export", "all", missing, dir / "folder.kss", "/dev/zero", dir / "a.kss"});
  EXPECT_EQ(run.status, 1);
  // The complaints follow the order of the arguments, and one bad log does not stop the next from
  // being looked at.
  EXPECT_EQ(run.err, "tirvane-decoder: " + missing + ": No such file or directory\n" +
                         "tirvane-decoder: " + (dir / "folder.kss") + ": Is a directory\n" +
                         "tirvane-decoder: /dev/zero: is not a regular file\n" +
                         "tirvane-decoder: nothing was written: 3 of 4 logs were not read whole\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(dir / "a.csv"), "good");
  // The four are a.kss, b.2014.kss, a.csv and folder.kss, so no export and no temporary file was
  // left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4);
}

struct InputCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  std::string name;
  std::string earlier;  // an earlier log, or none
  std::string last;     // the last log, which names the exports
  std::string list;     // --export LIST
  std::string refused;  // the export refused
  std::string written;  // the export still written, or none
};

// Builds on the fixture to have a.kss at hand, whose bytes serve as the content of the oddly named
// logs.
class ExportsOverInputs : public HeadlessExport,
                          public ::testing::WithParamInterface<InputCase> {};

TEST_P(ExportsOverInputs, AreRefusedAndTheOthersWritten) {
  const InputCase& c = GetParam();
  const std::string log = ReadFile(dir / "a.kss");
  std::vector<std::string> args = {"--export", c.list};
  // The order is part of the case: the last argument names the exports. An empty earlier name
  // means the run reads one log.
  for (const auto& name : {c.earlier, c.last}) {
    if (name.empty()) continue;
    testing::WriteFile(dir / name, log);
    args.push_back(dir / name);
  }
  const auto run = Export(args);
  EXPECT_EQ(run.status, 1);
  // Comparing all of err shows that the one export was refused and nothing else went wrong.
  EXPECT_EQ(run.err, "tirvane-decoder: " + (dir / c.refused) +
                         " could not be written: it is a log read in this run\n");
  EXPECT_EQ(run.out, c.written.empty() ? "" : (dir / c.written) + " has been written\n");
  // The log must still hold its own bytes after the refusal.
  EXPECT_EQ(ReadFile(dir / c.refused), log);
}

// In the first case x.csv is the log itself, so its CSV is refused while x.tlm is written. In the
// second, z.kss would write its magnetometer table over z_mag.csv, a log read earlier in the same
// run.
INSTANTIATE_TEST_SUITE_P(
    HeadlessExport, ExportsOverInputs,
    ::testing::Values(
        InputCase{"LogNamedLikeItsCsv", "", "x.csv", "csv,tlm", "x.csv", "x.tlm"},
        InputCase{"EarlierLogNamedLikeTheMagFile", "z_mag.csv", "z.kss", "mag", "z_mag.csv", ""},
        InputCase{"EarlierLogNamedLikeAPaneFile", "p_beacons.txt", "p.kss", "beacons,csv",
                  "p_beacons.txt", "p.csv"}),
    [](const auto& info) { return info.param.name; });

TEST_F(HeadlessExport, TextFromTheAirCannotForgeLinesOrFormulas) {
  LogBuilder hostile;
  // The expected row starts with a quote, so a spreadsheet takes it as text, and the CR and LF
  // have become one space each. The same holds for the beacon, where the escape character turns
  // into a space too and leaves "[2J" as plain letters.
  hostile.timestamp("=A1\r\n10:23:45 UTC")
      .frame(testing::TelemetryFrame())
      .timestamp("2014-11-17 10:23:45.120 UTC")
      .frame(Ax25Frame{.info = logkit::BeaconInfo("M hi\r\n12:00:00.000 UTC: forged\x1b[2J")});
  testing::WriteFile(dir / "h.kss", std::string(hostile.bytes().begin(), hostile.bytes().end()));
  // Stops here on failure, as there would be no files to compare.
  ASSERT_EQ(Export({"--export", "mag,beacons", dir / "h.kss"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "h_mag.csv"),
            "timestamp;mag_x;mag_y;mag_z;f;dir\r\n"
            "'=A1  10:23:45 UTC;0;0;0;0;0\r\n");
  EXPECT_EQ(ReadFile(dir / "h_beacons.txt"),
            "10:23:45.120 UTC: M hi  12:00:00.000 UTC: forged [2J\r\n");
}

TEST_F(HeadlessExport, ExportThatCannotBeWrittenIsNamed) {
  std::filesystem::create_directory(dir / "a.csv");  // in the way
  const auto run = Export({"--export", "csv,beacons", dir / "a.kss"});
  EXPECT_EQ(run.status, 1);
  // Searching backwards from position 0 is a test for the beginning of the text, which leaves the
  // system's own reason after the colon open.
  EXPECT_EQ(run.err.rfind("tirvane-decoder: " + (dir / "a.csv") + " could not be written: ", 0),
            0u)
      << run.err;
  EXPECT_EQ(run.out, (dir / "a_beacons.txt") + " has been written\n");
}

TEST_F(HeadlessExport, FramesBeyondTheStoreAreReported) {
  LogBuilder big;
  // Two frames more than the store holds: 10,002 are sent, 10,000 become records and 2 are
  // reported.
  for (int i = 0; i < TelemetryStore::kCapacity + 2; ++i) big.frame(testing::TelemetryFrame());
  testing::WriteFile(dir / "big.kss", std::string(big.bytes().begin(), big.bytes().end()));
  const auto run = Export({"--export", "csv", dir / "big.kss"});
  EXPECT_EQ(run.status, 3);  // a script can tell that records are missing
  EXPECT_EQ(run.err,
            "tirvane-decoder: 2 telemetry frames were not stored: the decoder holds at most "
            "10000 records\n");
}

}  // namespace
}  // namespace tirvane
