#include "platform/core/whole_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/tests/working_folder.h"

namespace {

namespace fs = std::filesystem;

class WholePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/whole_path_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fs::create_directories(folder_ / "work" / "sub");
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(WholePathTest, RelativeNamesJoinTheWorkingFolderAndDropTheirSteps) {
  const pelmaris::core::testing::WorkingFolder work(folder_ / "work");
  const std::string here = (folder_ / "work").string();
  const std::pair<const char*, std::string> cases[] = {
      {"r.dashboard", here + "/r.dashboard"},
      {"sub/foodmart.cub", here + "/sub/foodmart.cub"},
      {"./sub//./x.cub", here + "/sub/x.cub"},
      {"../gone/x.cub", folder_.string() + "/gone/x.cub"},  // need not exist
      {"sub/", here + "/sub"},
      {"/a/./b//c/../d.cub", "/a/b/d.cub"},
      {"/", "/"},
      {"", ""},
  };
  for (const auto& [path, whole] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(pelmaris::core::WholePath(std::string(path)), whole);
    EXPECT_EQ(pelmaris::core::WholePath(CString(path)), CString(whole));
  }
}

// Steps are taken out by their text, as the user wrote them: a link in the path is not
// replaced by its target.
TEST_F(WholePathTest, LinksStayAndOtherBytesStayAsTheyAre) {
  fs::create_directory_symlink(folder_ / "work" / "sub", folder_ / "work" / "link");
  const pelmaris::core::testing::WorkingFolder work(folder_ / "work");
  const std::string here = (folder_ / "work").string();
  EXPECT_EQ(pelmaris::core::WholePath(std::string("link/x.cub")), here + "/link/x.cub");
  EXPECT_EQ(pelmaris::core::WholePath(std::string("caf\xe9/x.cub")), here + "/caf\xe9/x.cub");
  EXPECT_EQ(pelmaris::core::WholePath(CString(u"Łódź ☃/r.dashboard")), CString(here) + u"/Łódź ☃/r.dashboard");
}

// A name that is not UTF-8 is named in the message, its stray bytes escaped, the rest of the
// path kept readable; a UTF-8 path (Polish letters, an emoji) gives none.
TEST(NonUtf8PathMessage, NamesTheFirstNameThatIsNotText) {
  const std::pair<const char*, const char16_t*> cases[] = {
      {"/tmp/\xe9/p.cubproj", u"The path \"/tmp/\\xE9/p.cubproj\" cannot be used: the folder name \"\\xE9\" is not UTF-8 text."},
      {"/tmp/Łódź/caf\xe9 \xff.cub",
       u"The path \"/tmp/Łódź/caf\\xE9 \\xFF.cub\" cannot be used: the file name \"caf\\xE9 \\xFF.cub\" is not UTF-8 text."},
      {"rel/\xc3/\xe9x/a", u"The path \"rel/\\xC3/\\xE9x/a\" cannot be used: the folder name \"\\xC3\" is not UTF-8 text."},
      {"/tmp/Łódź 😀/p.cubproj", u""},
      {"", u""},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(pelmaris::core::NonUtf8PathMessage(path), CString(message));
  }
}

}  // namespace
