// Replacing a file: no name appears before the file is whole, nothing is
// left behind, and what the user set up (rights, links) and the run's own
// logs stay as they were.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "export/atomic_file.h"
#include "temp_dir.h"

namespace tirvane {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, NoNameAppearsInTheFolderUntilTheFileIsWhole) {
  // Whatever ends the program while an export is written (a signal, a
  // crash, a power cut) finds nothing of it in the folder.
  TempDir dir;
  WriteFile(dir / "pass.csv", "old");
  {
    AtomicFileWriter writer(dir / "pass.csv");
    writer.write(std::string(1 << 20, 'x'));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pass.csv"});
    EXPECT_EQ(ReadFile(dir / "pass.csv"), "old");
  }  // dropped without commit
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pass.csv"});
  EXPECT_EQ(ReadFile(dir / "pass.csv"), "old");
}

// What follows holds for the unnamed temporary file and for the named one
// that file systems without unnamed files (vfat, some network shares) get.
class AtomicFileEitherWay : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { UseNamedTemporaryFiles(GetParam()); }
  void TearDown() override { UseNamedTemporaryFiles(false); }
};
INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileEitherWay, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

TEST(AtomicFile, NamedTemporaryIsOursAndGoesWhateverHappens) {
  // Without unnamed files the bytes go to a hidden file of our own beside
  // the target, which is gone after a commit, a failure and a discard.
  UseNamedTemporaryFiles(true);
  TempDir dir;
  WriteFile(dir / "pass.csv", "old");
  {
    AtomicFileWriter writer(dir / "pass.csv");
    writer.write("new");
    const auto names = Names(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].starts_with(".tirvane-") && names[0].ends_with(".tmp")) << names[0];
    EXPECT_EQ(ReadFile(dir / "pass.csv"), "old");
    EXPECT_TRUE(writer.commit().ok);
  }
  { AtomicFileWriter dropped(dir / "pass.csv"); dropped.write("half"); }
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pass.csv"});
  EXPECT_EQ(ReadFile(dir / "pass.csv"), "new");
  UseNamedTemporaryFiles(false);
}

TEST(AtomicFile, ASignalWhileWritingLeavesNoNamedTemporary) {
  // SIGINT, SIGTERM and SIGHUP in the middle of an export: the program ends
  // as the signal says, the old file stays, no temporary file stays.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    WriteFile(dir / "pass.csv", "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      UseNamedTemporaryFiles(true);
      RemoveTemporaryFilesOnSignals();
      AtomicFileWriter writer(dir / "pass.csv");
      writer.write(std::string(1 << 20, 'x'));
      if (Names(dir.path()).size() != 2) ::_exit(3);  // no named temporary to remove
      ::raise(signal);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ": exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pass.csv"}) << "signal " << signal;
    EXPECT_EQ(ReadFile(dir / "pass.csv"), "old");
  }
}

TEST_P(AtomicFileEitherWay, KeepsTheReplacedFilesRights) {
  TempDir dir;
  const std::string path = dir / "pass.csv";
  WriteFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  AtomicFileWriter writer(path);
  writer.write("new");
  ASSERT_TRUE(writer.commit().ok);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(path), "new");
}

TEST_P(AtomicFileEitherWay, NewFileGetsTheUsualRights) {
  TempDir dir;
  const mode_t mask = ::umask(022);
  AtomicFileWriter writer(dir / "new.csv");
  writer.write("x");
  ASSERT_TRUE(writer.commit().ok);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "new.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_P(AtomicFileEitherWay, WritesThroughASymlinkToItsTarget) {
  TempDir dir;
  std::filesystem::create_directory(dir / "store");
  WriteFile(dir / "store/pass.csv", "old");
  std::filesystem::create_symlink("store/pass.csv", dir / "pass.csv");
  std::filesystem::create_symlink(dir / "nowhere.csv", dir / "dangling.csv");
  for (const std::string name : {"pass.csv", "dangling.csv"}) {
    AtomicFileWriter writer(dir / name);
    writer.write("new");
    EXPECT_TRUE(writer.commit().ok) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name)) << name;
    EXPECT_EQ(ReadFile(dir / name), "new") << name;
  }
  EXPECT_EQ(ReadFile(dir / "store/pass.csv"), "new");
  EXPECT_EQ(ReadFile(dir / "nowhere.csv"), "new");
}

TEST_P(AtomicFileEitherWay, NamesAsLongAsTheFileSystemAllowsWork) {
  TempDir dir;
  for (const std::size_t length : {243u, 255u}) {
    const std::string name = std::string(length - 4, 'p') + ".csv";
    for (int round = 0; round < 2; ++round) {  // new, then replaced
      AtomicFileWriter writer(dir / name);
      writer.write("x");
      const auto outcome = writer.commit();
      EXPECT_TRUE(outcome.ok) << length << ": " << outcome.reason;
    }
  }
  EXPECT_EQ(Names(dir.path()).size(), 2u);
}

TEST_P(AtomicFileEitherWay, NeverReplacesAnInputWhateverItsSpelling) {
  TempDir dir;
  const std::string log = dir / "x.csv";  // a log with an export's name
  WriteFile(log, "log bytes");
  std::filesystem::create_symlink(log, dir / "link.csv");
  InputFiles inputs;
  inputs.add(log);
  const std::string spellings[] = {log, (dir.path() / "." / "x.csv").string(), dir / "link.csv"};
  for (const auto& spelling : spellings) {
    AtomicFileWriter writer(spelling, &inputs);
    writer.write("export");
    const auto outcome = writer.commit();
    EXPECT_FALSE(outcome.ok) << spelling;
    EXPECT_EQ(outcome.message(), spelling + " could not be written: it is a log read in this run");
  }
  EXPECT_EQ(ReadFile(log), "log bytes");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"link.csv", "x.csv"}));

  // Another file of the same name elsewhere is no input.
  AtomicFileWriter other(dir / "y.csv", &inputs);
  other.write("export");
  EXPECT_TRUE(other.commit().ok);
}

TEST_P(AtomicFileEitherWay, FailuresAreReportedAndLeaveNothing) {
  TempDir dir;
  const std::string missingFolder = dir / "gone/pass.csv";
  AtomicFileWriter missing(missingFolder);
  missing.write("x");
  EXPECT_EQ(missing.commit().message(),
            missingFolder + " could not be written: No such file or directory");

  std::filesystem::create_directory(dir / "taken.csv");  // a folder in the way
  AtomicFileWriter blocked(dir / "taken.csv");
  blocked.write("x");
  EXPECT_EQ(blocked.commit().reason, "Is a directory");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"taken.csv"});
}

}  // namespace
}  // namespace tirvane
