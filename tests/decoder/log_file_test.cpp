// Reading a log from disk: only regular files, and only as far as they
// reached when reading began, so that no input can hang the decoder.
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "decode_helpers.h"
#include "temp_dir.h"

namespace tirvane {
namespace {

struct RefusedInput {
  std::string name;
  std::string path;  // "@fifo" is made in a fresh folder
  std::string reason;
};

class RefusedInputs : public ::testing::TestWithParam<RefusedInput> {};

TEST_P(RefusedInputs, AreNamedWithoutReadingOrWaiting) {
  testing::TempDir dir;
  std::string path = GetParam().path;
  if (path == "@fifo") {
    path = dir / "pass.kss";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // no writer: open() would wait forever
  }
  DecoderSession session;
  session.beginRun();
  const FileOutcome outcome = session.decodeLogFile(path);
  EXPECT_EQ(outcome.status, FileOutcome::Status::CannotOpen);
  EXPECT_EQ(outcome.reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedInputs,
    ::testing::Values(RefusedInput{"Missing", "/nonexistent/pass.kss", "No such file or directory"},
                      RefusedInput{"Folder", "/", "Is a directory"},
                      RefusedInput{"EndlessDevice", "/dev/zero", "is not a regular file"},
                      RefusedInput{"FifoWithoutWriter", "@fifo", "is not a regular file"}),
    [](const auto& info) { return info.param.name; });

TEST(LogFile, IsReadOnlyAsFarAsItReachedWhenReadingBegan) {
  // A log still being recorded: frames appended while it is decoded are
  // left for the next open, so decoding ends.
  testing::TempDir dir;
  const std::string path = dir / "growing.kss";
  logkit::LogBuilder log;
  log.frame(testing::TelemetryFrame({.uptime = 1})).frame(testing::TelemetryFrame({.uptime = 2}));
  const auto& bytes = log.bytes();
  testing::WriteFile(path, std::string(bytes.begin(), bytes.end()));

  DecoderSession session;
  session.beginRun();
  int appended = 0;
  ASSERT_TRUE(session.beginLogFile(path).ok());
  std::optional<FileOutcome> outcome;
  while (!(outcome = session.decodeLogStep()) && appended < 1000) {
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++appended;
  }
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->ok());
  EXPECT_EQ(session.recordCount(), 2);
  EXPECT_EQ(appended, 1);  // one step read the log as it was; the next found its end
}

}  // namespace
}  // namespace tirvane

namespace tirvane {
namespace {

TEST(LogFile, InStepsGivesWhatOneCallGives) {
  // The window decodes in steps between its events; --export in one call.
  testing::TempDir dir;
  logkit::LogBuilder log;
  for (int i = 0; i < 3000; ++i)
    log.timestamp("2014-11-17 10:23:45.120 UTC;1;2;3")
        .frame(testing::TelemetryFrame({.uptime = static_cast<std::uint32_t>(i)}))
        .frame(logkit::Ax25Frame{.info = logkit::BeaconInfo("M " + std::string(300, 'b'))});
  log.raw({0xC0, 0x00, 0x01});  // cut off by the end
  testing::WriteFile(dir / "pass.kss", std::string(log.bytes().begin(), log.bytes().end()));
  ASSERT_GT(log.size(), 1u << 20);  // more than one block

  testing::DecodeFixture once, stepped;
  once.session.beginRun();
  ASSERT_TRUE(once.session.decodeLogFile(dir / "pass.kss").ok());
  stepped.session.beginRun();
  ASSERT_TRUE(stepped.session.beginLogFile(dir / "pass.kss").ok());
  int steps = 0;
  std::optional<FileOutcome> outcome;
  while (!(outcome = stepped.session.decodeLogStep())) ++steps;
  EXPECT_TRUE(outcome->ok());
  EXPECT_GE(steps, 2);
  EXPECT_EQ(stepped.session.recordCount(), 3000);
  EXPECT_EQ(stepped.record(3000).values, once.record(3000).values);
  EXPECT_EQ(stepped.panes.lines, once.panes.lines);
  EXPECT_EQ(stepped.session.fileReport(), once.session.fileReport());
  EXPECT_EQ(stepped.session.fileReport().cutOffAtEnd, 1u);

  EXPECT_EQ(stepped.session.beginLogFile("/dev/zero").reason, "is not a regular file");
}

}  // namespace
}  // namespace tirvane
