// Paths written with Windows' "\" against a real tree whose Linux names hold "\": a name that
// exists keeps its backslash, any other "\" separates.
#include "platform/core/file_system_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/tests/working_folder.h"

namespace {

namespace fs = std::filesystem;
using pelmaris::core::FileSystemPath;

TEST(FileSystemPath, ABackslashSeparatesOnlyWhereNoNameHoldsIt) {
  char pattern[] = "/tmp/file_system_path_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  for (const char* folder : {"bs\\dir", "out", "x", "p\\q", "p/q", "lone\\"}) fs::create_directories(root + "/" + folder);
  for (const char* file : {"a\\b", "x/y\\z"}) std::ofstream(root + "/" + file).close();
  fs::create_symlink("nowhere", root + "/link\\name");
  const struct {
    const char* written;
    const char* used;
  } rows[] = {
      {"bs\\dir", "bs\\dir"},
      {"bs\\dir/sales.cub.tmp", "bs\\dir/sales.cub.tmp"},
      {"bs\\dir\\new.txt", "bs\\dir/new.txt"},
      {"out\\new.txt", "out/new.txt"},
      {"out\\sub\\new.txt", "out/sub/new.txt"},
      {"a\\b", "a\\b"},
      {"x\\y\\z", "x/y\\z"},
      {"p\\q", "p\\q"},  // the longer name wins over the folder p holding q
      {"p\\q\\r.txt", "p\\q/r.txt"},
      {"link\\name", "link\\name"},  // a link is a name too, wherever it points
      {"lone\\\\x", "lone\\/x"},
      {"none\\at\\all", "none/at/all"},
      {"plain/path", "plain/path"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.written);
    EXPECT_EQ(FileSystemPath(root + "/" + row.written).string(), root + "/" + row.used);
  }
  {
    pelmaris::core::testing::WorkingFolder inside(root);
    EXPECT_EQ(FileSystemPath("bs\\dir\\new.txt").string(), "bs\\dir/new.txt");
    EXPECT_EQ(FileSystemPath(u"out\\new.txt").string(), "out/new.txt");
  }
  EXPECT_EQ(FileSystemPath("\\\\server\\share\\f.txt").string(), "//server/share/f.txt");
  fs::remove_all(root);
}

}  // namespace
