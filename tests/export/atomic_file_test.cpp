// Replacing a file: no name appears before the file is whole, nothing is
// left behind, and what the user set up (rights, links) and the run's own
// logs stay as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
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

TEST(AtomicFile, KeepsTheReplacedFilesRights) {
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

TEST(AtomicFile, NewFileGetsTheUsualRights) {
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

TEST(AtomicFile, WritesThroughASymlinkToItsTarget) {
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

TEST(AtomicFile, NamesAsLongAsTheFileSystemAllowsWork) {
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

TEST(AtomicFile, NeverReplacesAnInputWhateverItsSpelling) {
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

TEST(AtomicFile, FailuresAreReportedAndLeaveNothing) {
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
