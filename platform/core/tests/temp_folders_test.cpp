#include "platform/core/temp_folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/program_folder.h"
#include "platform/core/tests/missing_peer.h"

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
    for (auto mount = mounts_.rbegin(); mount != mounts_.rend(); ++mount) ::umount2(mount->c_str(), MNT_DETACH);
    std::error_code error;
    fs::remove_all(home_, error);
    if (!error) return;
    // A tree deeper than the library walks, left by a sweep that failed.
    Process remover;
    ProcessOptions options;
    options.argv = {u"rm", u"-rf", CString(home_.string())};
    if (remover.Start(options)) remover.Wait();
  }

  ProcessOptions Child(std::vector<CString> steps) const {
    ProcessOptions options;
    options.argv = {child_};
    options.argv.insert(options.argv.end(), steps.begin(), steps.end());
    options.environment = {{u"XDG_DATA_HOME", CString(home_.string())}};
    return options;
  }
  // The same steps in a process namespace of its own (pid 1 there), as a program on another
  // machine or in a container using the same home folder.
  ProcessOptions InOwnNamespace(std::vector<CString> steps) const {
    ProcessOptions options = Child(std::move(steps));
    options.argv.insert(options.argv.begin(), {u"unshare", u"--pid", u"--fork", u"--mount-proc", u"--kill-child"});
    return options;
  }
  static bool AwaitPath(const fs::path& path) {
    for (int tries = 0; tries < 2000 && !fs::exists(path); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
  }
  static std::string OwnerRecord(const fs::path& folder) {
    char text[512];
    const ssize_t length = ::getxattr(folder.c_str(), "user.pelmaris.owner", text, sizeof text);
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
  }
  static void SetOwnerRecord(const fs::path& folder, const std::string& record) {
    ASSERT_EQ(::setxattr(folder.c_str(), "user.pelmaris.owner", record.data(), record.size(), 0), 0);
  }
  // False where this process may not mount.
  bool Mount(const fs::path& from, const fs::path& onto) {
    if (::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    mounts_.push_back(onto);
    return true;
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
  std::vector<fs::path> mounts_;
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

// The sweep of a program in a process namespace of its own and the sweep outside it: neither can
// see the other's processes, so neither removes the other's folders, live or not.
TEST_F(TempFoldersTest, FoldersOfAnotherProcessNamespaceStay) {
  if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, for a process namespace of its own");
  Process contained;
  // Named by no path on its command line, as a program's own temporary folder is.
  ASSERT_TRUE(contained.Start(
      InOwnNamespace({u"tempfolder", u"CONTAINED", u"pid", CString((home_ / "contained.pid").string()), u"sleep", u"60000"})));
  ASSERT_TRUE(AwaitPath(home_ / "contained.pid"));
  ASSERT_EQ(CreateDirectoryRecursive(CString((temp_ / "MINE").string())), ERROR_SUCCESS);

  RemoveAbandonedTempFolders();
  EXPECT_TRUE(fs::exists(temp_ / "CONTAINED"));
  Process sweeper;
  ASSERT_TRUE(sweeper.Start(InOwnNamespace({u"sweep"})));
  ASSERT_TRUE(sweeper.Wait(std::chrono::seconds(20)));
  EXPECT_EQ(sweeper.GetExitCode(), 0);
  EXPECT_TRUE(fs::exists(temp_ / "MINE"));

  contained.Terminate();
  RemoveAbandonedTempFolders();
  EXPECT_TRUE(fs::exists(temp_ / "CONTAINED"));
}

// An ended owner's record changed where it names its place: a folder of an earlier boot of this
// machine goes; one of another machine stays, as does a record that names no place at all.
TEST_F(TempFoldersTest, EndedOwnersFoldersGoOnlyWhenRecordedOnThisMachine) {
  MakeLeftover(temp_ / "ENDED");
  const std::string record = OwnerRecord(temp_ / "ENDED");
  std::string boot;
  std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), boot);
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  const auto replaced = [&record](const std::string& from, const std::string& to) {
    std::string text = record + " ";
    const size_t at = text.find(" " + from + " ");
    return at == std::string::npos ? std::string() : text.replace(at + 1, from.size(), to);
  };
  std::string pid, start_time, host_field, boot_field, pid_namespace;
  std::istringstream(record) >> pid >> start_time >> host_field >> boot_field >> pid_namespace;
  struct Case {
    const char* name;
    std::string record;
    bool removed;
  };
  const Case cases[] = {
      {"EARLIER_BOOT", replaced(boot, "0b0e1c4a-0000-4000-8000-000000000000"), true},
      {"OTHER_HOST", replaced(host, "other-machine"), false},
      {"OLDER_VERSION", pid + " " + start_time, false},
      // A boot field that names no boot is no sign of an earlier one.
      {"GARBLED_BOOT", replaced(boot, "b\xff\xfe?t"), false},
      {"CUT_BOOT", replaced(boot, boot.substr(0, 20)), false},
      {"NO_BOOT", pid + " " + start_time + " " + host_field + " " + pid_namespace, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.record.empty()) << record;
    fs::create_directory(temp_ / row.name);
    std::ofstream(temp_ / row.name / "data.txt") << "data";
    SetOwnerRecord(temp_ / row.name, row.record);
  }

  RemoveAbandonedTempFolders();
  EXPECT_FALSE(fs::exists(temp_ / "ENDED"));
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fs::exists(temp_ / row.name / "data.txt"), !row.removed);
  }
}

// A name that is not UTF-8 is removed as it was checked, and the user's folder that the same
// name would read as stays with its files.
TEST_F(TempFoldersTest, NamesAreTheirOwnBytes) {
  MakeLeftover(temp_ / "ENDED");
  const fs::path latin = temp_ / "\xe9";
  fs::create_directory(latin);
  std::ofstream(latin / "part.txt") << "partial data";
  SetOwnerRecord(latin, OwnerRecord(temp_ / "ENDED"));
  fs::create_directory(temp_ / "\xc3\xa9");  // é
  std::ofstream(temp_ / "\xc3\xa9" / "mine.txt") << "keep";

  RemoveAbandonedTempFolders();
  EXPECT_FALSE(fs::exists(latin));
  EXPECT_TRUE(fs::exists(temp_ / "\xc3\xa9" / "mine.txt"));
}

// A folder mounted in an ended program's folder (the same file system seen twice, so the device
// numbers agree) keeps its files, and the folders that lead to it stay; so does a mount of
// another folder in the temporary folder itself.
TEST_F(TempFoldersTest, RemovalNeverCrossesAMount) {
  MakeLeftover(temp_ / "ENDED/inner/mounted");
  std::ofstream(temp_ / "ENDED/partial.txt") << "partial";
  fs::create_directories(temp_ / "ENDED/other/deeper");
  fs::create_directory(home_ / "shared");
  std::ofstream(home_ / "shared/keep.txt") << "keep";
  if (!Mount(home_ / "shared", temp_ / "ENDED/inner/mounted")) {
    PELMARIS_MISSING_PEER(std::string("the right to mount a folder: ") + std::strerror(errno));
  }
  fs::create_directory(home_ / "recorded");
  std::ofstream(home_ / "recorded/keep.txt") << "keep";
  SetOwnerRecord(home_ / "recorded", OwnerRecord(temp_ / "ENDED"));
  fs::create_directory(temp_ / "MOUNTED");
  ASSERT_TRUE(Mount(home_ / "recorded", temp_ / "MOUNTED")) << std::strerror(errno);

  RemoveAbandonedTempFolders();
  EXPECT_TRUE(fs::exists(home_ / "shared/keep.txt"));
  EXPECT_TRUE(fs::exists(temp_ / "ENDED/inner/mounted/keep.txt"));
  EXPECT_FALSE(fs::exists(temp_ / "ENDED/partial.txt"));
  EXPECT_FALSE(fs::exists(temp_ / "ENDED/other"));
  EXPECT_TRUE(fs::exists(home_ / "recorded/keep.txt"));
}

// A tree deeper than the files a process may have open goes whole.
TEST_F(TempFoldersTest, TreesDeeperThanTheOpenFileLimitGo) {
  constexpr int kLevels = 3000;
  MakeLeftover(temp_ / "DEEP");
  int folder_fd = ::open((temp_ / "DEEP").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < kLevels && folder_fd >= 0; ++level) {
    ASSERT_EQ(::mkdirat(folder_fd, "d", 0700), 0);
    const int inner_fd = ::openat(folder_fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder_fd);
    folder_fd = inner_fd;
  }
  ASSERT_GE(folder_fd, 0);
  const int file_fd = ::openat(folder_fd, "part.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ::close(file_fd);
  ::close(folder_fd);
  ASSERT_GE(file_fd, 0);

  Process sweeper;
  ASSERT_TRUE(sweeper.Start(Child({u"files", u"1024", u"sweep"})));
  ASSERT_TRUE(sweeper.Wait(std::chrono::seconds(60)));
  EXPECT_EQ(sweeper.GetExitCode(), 0);
  EXPECT_FALSE(fs::exists(temp_ / "DEEP"));
}

}  // namespace
}  // namespace temp_folders_test
}  // namespace pelmaris::core
