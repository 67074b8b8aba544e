#include "platform/core/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/program_folder.h"

namespace pelmaris::core {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/folders_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  CString PathOf(const std::string& relative) const { return CString((folder_ / relative).string()); }

  fs::path folder_;
};

TEST_F(FoldersTest, CreateRecursiveGivesTheWindowsResults) {
  std::ofstream(folder_ / "file.txt") << "x";
  const struct {
    const char* name;
    CString path;
    int expected;
  } kRows[] = {
      {"new nested folders", PathOf("a/b/c"), ERROR_SUCCESS},
      {"existing folder", PathOf("a/b/c"), ERROR_ALREADY_EXISTS},
      {"existing, trailing slash", PathOf("a/b/"), ERROR_ALREADY_EXISTS},
      {"a file at the path", PathOf("file.txt"), ERROR_FILE_EXISTS},
      {"a file on the way", PathOf("file.txt/sub"), ERROR_PATH_NOT_FOUND},
      {"relative path", u"Temp/ABCDEFGH", ERROR_BAD_PATHNAME},
      {"empty path", u"", ERROR_BAD_PATHNAME},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CreateDirectoryRecursive(row.path), row.expected);
  }
  EXPECT_EQ(ModeOf(folder_ / "a"), 0700u);
  EXPECT_EQ(ModeOf(folder_ / "a/b/c"), 0700u);
}

TEST_F(FoldersTest, DeleteRecursiveRemovesLinksNotTheirTargets) {
  fs::create_directories(folder_ / "work/sub");
  fs::create_directories(folder_ / "keep");
  std::ofstream(folder_ / "work/sub/cube.txt") << "rows";
  std::ofstream(folder_ / "keep/precious.txt") << "data";
  fs::create_directory_symlink(folder_ / "keep", folder_ / "work/link");
  EXPECT_TRUE(DeleteDirectoryRecursive(PathOf("work")));
  EXPECT_FALSE(fs::exists(folder_ / "work"));
  EXPECT_TRUE(fs::exists(folder_ / "keep/precious.txt"));
  EXPECT_TRUE(DeleteDirectoryRecursive(PathOf("work")));  // already gone
  EXPECT_FALSE(DeleteDirectoryRecursive(u""));
}

TEST_F(FoldersTest, ApplicationDataFollowsTheUsersSetting) {
  ScopedEnv home("HOME", (folder_ / "home").c_str());
  {
    ScopedEnv data("XDG_DATA_HOME", (folder_ / "data").c_str());
    EXPECT_EQ(GetLocalAppDataFolder(), PathOf("data"));
    EXPECT_EQ(GetCommonAppDataFolder(), PathOf("data"));
    EXPECT_EQ(GetProductFolder(), PathOf("data/Pelmaris"));
    EXPECT_EQ(ModeOf(folder_ / "data/Pelmaris"), 0700u);
  }
  ScopedEnv relative("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
  EXPECT_EQ(GetProductFolder(), PathOf("home/.local/share/Pelmaris"));
  EXPECT_TRUE(fs::is_directory(folder_ / "home/.local/share/Pelmaris"));
}

// A folder named in bytes that are not UTF-8 would come back from UTF-16 text as another name:
// such a setting is refused, said once, and no twin of it is ever made.
TEST_F(FoldersTest, FolderSettingsNotInUtf8AreRefusedWithoutATwin) {
  ScopedEnv home("HOME", (folder_ / "home").c_str());
  fs::create_directories(folder_ / "dat\xe9");
  ScopedEnv data("XDG_DATA_HOME", (folder_ / "dat\xe9").c_str());
  ScopedEnv config("XDG_CONFIG_HOME", (folder_ / "conf\xe9").c_str());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(GetProductFolder(), PathOf("home/.local/share/Pelmaris"));
  EXPECT_EQ(GetLocalAppDataFolder(), PathOf("home/.local/share"));
  EXPECT_EQ(GetUserConfigFolder(), PathOf("home/.config"));
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(folder_ / "dat\xc3\xa9"));
  EXPECT_FALSE(fs::exists(folder_ / "conf\xc3\xa9"));
  EXPECT_TRUE(fs::is_empty(folder_ / "dat\xe9"));
  const std::string data_message = "The folder in XDG_DATA_HOME (" + (folder_ / "dat").string() +
                                   "\\xe9) is not named in UTF-8, which the programs cannot keep; they use "
                                   "~/.local/share instead.\n";
  EXPECT_NE(told.find(data_message), std::string::npos) << told;
  EXPECT_EQ(told.find(data_message), told.rfind(data_message)) << "said once: " << told;
  EXPECT_NE(told.find("XDG_CONFIG_HOME"), std::string::npos) << told;
}

// A German desktop names its documents folder in user-dirs.dirs; a folder named there but not
// made, or no such line, falls back to ~/Documents, and without that to the home folder.
TEST_F(FoldersTest, DocumentsFolderIsTheOneTheDesktopNames) {
  ScopedEnv home("HOME", (folder_ / "home").c_str());
  ScopedEnv config("XDG_CONFIG_HOME", (folder_ / "config").c_str());
  fs::create_directories(folder_ / "config");
  fs::create_directories(folder_ / "home/Dokumente");
  const auto user_dirs = [&](const std::string& text) { std::ofstream(folder_ / "config/user-dirs.dirs") << text; };
  EXPECT_EQ(GetDocumentsFolder(), PathOf("home"));
  fs::create_directories(folder_ / "home/Documents");
  EXPECT_EQ(GetDocumentsFolder(), PathOf("home/Documents"));
  user_dirs("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(GetDocumentsFolder(), PathOf("home/Dokumente"));
  user_dirs("XDG_DOCUMENTS_DIR=\"" + (folder_ / "elsewhere/").string() + "\"\n");
  EXPECT_EQ(GetDocumentsFolder(), PathOf("home/Documents"));  // not made
  fs::create_directories(folder_ / "elsewhere");
  EXPECT_EQ(GetDocumentsFolder(), PathOf("elsewhere"));
}

TEST(SystemMessageTest, TextsForWindowsCodesHresultsAndErrno) {
  const struct {
    int64_t code;
    std::string expected;
  } kRows[] = {
      {ERROR_FILE_EXISTS, "The file exists."},
      {0x80070050, "The file exists."},  // an HRESULT: only the low 16 bits count
      {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
      {ErrorCodeFromErrno(EACCES), "Access is denied."},
      {ErrorCodeFromErrno(ENOENT), "The system cannot find the path specified."},
      {ErrorCodeFromErrno(EXDEV), std::strerror(EXDEV)},
      {0x1234, ""},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(FormatSystemMessage(row.code).ToUtf8(), row.expected);
  }
}

TEST(RandomCapitalsTest, UsesTheCRandomGenerator) {
  std::srand(7);
  CString first = RandomCapitals(8);
  std::srand(7);
  EXPECT_EQ(RandomCapitals(8), first);
  ASSERT_EQ(first.GetLength(), 8);
  for (char16_t ch : first.Str()) EXPECT_TRUE(ch >= u'A' && ch <= u'Z');
}

TEST(ProgramFolderTest, FindsProgramsBesideThisOne) {
  CString path = GetProgramPath();
  EXPECT_EQ(GetProgramFolder() + u"/core_tests", path);
  EXPECT_EQ(FindSiblingProgram(u"core_test_child"), GetSiblingProgramPath(u"core_test_child"));
  EXPECT_FALSE(FindSiblingProgram(u"no-such-program"));
}

}  // namespace
}  // namespace pelmaris::core
