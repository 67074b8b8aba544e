#include "platform/core/temp_folders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/program_folder.h"

namespace pelmaris::core {
namespace temp_folders_test {
namespace {

namespace fs = std::filesystem;

// The test's own data folder for the time of one test.
class TempFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/temp_folders_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) old_data_home_ = old;
    ::setenv("XDG_DATA_HOME", home_.c_str(), 1);
    temp_ = home_ / "Pelmaris/Temp";
    const std::optional<CString> child = FindSiblingProgram(u"core_test_child");
    ASSERT_TRUE(child.has_value());
    child_ = *child;
  }
  void TearDown() override {
    old_data_home_ ? ::setenv("XDG_DATA_HOME", old_data_home_->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(home_);
  }

  ProcessOptions Child(std::vector<CString> steps) const {
    ProcessOptions options;
    options.argv = {child_};
    options.argv.insert(options.argv.end(), steps.begin(), steps.end());
    options.environment = {{u"XDG_DATA_HOME", CString(home_.string())}};
    return options;
  }
  // A folder made by a program that has ended since.
  void MakeLeftover(const fs::path& folder) const {
    Process maker;
    ASSERT_TRUE(maker.Start(Child({u"folder", CString(folder.string())})));
    ASSERT_EQ(maker.Wait(), 0);
  }

  fs::path home_;
  fs::path temp_;
  CString child_;
  std::optional<std::string> old_data_home_;
};

TEST_F(TempFoldersTest, FoldersOfEndedProgramsGoOthersStay) {
  MakeLeftover(temp_ / "ENDED/inner");
  std::ofstream(temp_ / "ENDED/inner/cube.txt") << "partial data";
  ASSERT_EQ(CreateDirectoryRecursive(CString((temp_ / "MINE").string())), ERROR_SUCCESS);  // this process lives
  fs::create_directories(temp_ / "UNRECORDED");
  // A link to an ended program's folder elsewhere is neither followed nor removed.
  MakeLeftover(temp_ / "MOVED");
  std::ofstream(temp_ / "MOVED/keep.txt") << "keep";
  fs::rename(temp_ / "MOVED", home_ / "outside");
  fs::create_directory_symlink(home_ / "outside", temp_ / "LINK");
  // An ended program's folder that a running program was given a path in.
  MakeLeftover(temp_ / "HANDED");
  Process reader;
  ASSERT_TRUE(reader.Start(Child({u"pid", CString((temp_ / "HANDED/request.pid").string()), u"sleep", u"60000"})));
  for (int tries = 0; tries < 500 && !fs::exists(temp_ / "HANDED/request.pid"); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  RemoveAbandonedTempFolders();
  EXPECT_FALSE(fs::exists(temp_ / "ENDED"));
  EXPECT_TRUE(fs::exists(temp_ / "MINE"));
  EXPECT_TRUE(fs::exists(temp_ / "UNRECORDED"));
  EXPECT_TRUE(fs::is_symlink(temp_ / "LINK"));
  EXPECT_TRUE(fs::exists(home_ / "outside/keep.txt"));
  EXPECT_TRUE(fs::exists(temp_ / "HANDED/request.pid"));

  reader.Terminate();
  RemoveAbandonedTempFolders();
  EXPECT_FALSE(fs::exists(temp_ / "HANDED"));
  EXPECT_TRUE(fs::exists(temp_ / "MINE"));
}

}  // namespace
}  // namespace temp_folders_test
}  // namespace pelmaris::core
