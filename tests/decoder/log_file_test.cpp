// Reading a log from disk: only regular files, and only as far as they
// reached when reading began, so that no input can hang the decoder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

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
  const FileOutcome outcome = session.DecodeLogFile(path);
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
  const FileOutcome outcome = session.DecodeLogFile(path, [&](const DecodeProgress&) {
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return ++appended < 1000;
  });
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(session.RecordCount(), 2);
  EXPECT_EQ(appended, 2);  // one call per frame read, none for the appended ones
}

}  // namespace
}  // namespace tirvane
