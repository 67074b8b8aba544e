#include "platform/core/private_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class PrivateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("private_file_test_" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  static unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  fs::path folder_;
};

TEST_F(PrivateFileTest, NewAndOlderWiderFilesEndPrivateWithExactlyTheBytes) {
  const std::string fresh = PathOf("fresh.vbs");
  const std::string bytes("a\0b\r\n", 5);
  ASSERT_TRUE(pelmaris::core::WritePrivateFile(CString(fresh), bytes));
  EXPECT_EQ(Read(fresh), bytes);
  EXPECT_EQ(ModeOf(fresh), 0600u);

  const std::string older = PathOf("older.txt");
  std::ofstream(older, std::ios::binary) << "an older copy, longer than the new one";
  ::chmod(older.c_str(), 0666);
  ASSERT_TRUE(pelmaris::core::WritePrivateFile(CString(older), "new"));
  EXPECT_EQ(Read(older), "new");
  EXPECT_EQ(ModeOf(older), 0600u);

  ASSERT_TRUE(pelmaris::core::WritePrivateFile(CString(older), {}));
  EXPECT_EQ(Read(older), "");
}

TEST_F(PrivateFileTest, FailuresReturnFalseWithTheCause) {
  errno = 0;
  EXPECT_FALSE(pelmaris::core::WritePrivateFile(CString(PathOf("missing/x.txt")), "x"));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_FALSE(pelmaris::core::WritePrivateFile(CString(folder_.string()), "x"));
  EXPECT_EQ(errno, EISDIR);
}

TEST_F(PrivateFileTest, NewFileIsCreatedPrivateButNothingAlreadyThereIsFollowedOrTouched) {
  const std::string fresh = PathOf("task.vbs");
  ASSERT_TRUE(pelmaris::core::WriteNewPrivateFile(CString(fresh), "script"));
  EXPECT_EQ(Read(fresh), "script");
  EXPECT_EQ(ModeOf(fresh), 0600u);

  const std::string older = PathOf("older.txt");
  std::ofstream(older, std::ios::binary) << "someone else's";
  ::chmod(older.c_str(), 0644);
  // A link planted under the name, to an existing file and to one not yet there.
  const std::string to_older = PathOf("to_older.vbs");
  const std::string dangling = PathOf("dangling.vbs");
  fs::create_symlink(older, to_older);
  fs::create_symlink(PathOf("planted.txt"), dangling);
  for (const std::string& taken : {fresh, older, to_older, dangling}) {
    SCOPED_TRACE(taken);
    errno = 0;
    EXPECT_FALSE(pelmaris::core::WriteNewPrivateFile(CString(taken), "new"));
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_EQ(Read(fresh), "script");
  EXPECT_EQ(Read(older), "someone else's");
  EXPECT_EQ(ModeOf(older), 0644u);
  EXPECT_FALSE(fs::exists(PathOf("planted.txt")));
}

}  // namespace
