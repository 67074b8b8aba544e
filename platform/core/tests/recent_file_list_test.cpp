/*
 * Checks the recent-file list: its order, its fixed size, its layout in the profile and the names
 * shown for its entries. A static initializer points XDG_CONFIG_HOME at a temporary folder before
 * the tests run, so WriteList and ReadList work on a private registry. Tests that use the profile
 * first assert that this setup succeeded. Stored lists are read back through a second list object,
 * so the result comes from the profile and not from memory.
 */
#include "platform/core/recent_file_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/profile.h"
#include "platform/core/tests/working_folder.h"

namespace {

// A private registry for this binary, set before the first profile call.
const bool kIsolated = [] {
  char pattern[] = "/tmp/recent_file_list_test_XXXXXX";
  if (!mkdtemp(pattern)) return false;
  setenv("XDG_CONFIG_HOME", pattern, 1);
  // The exit handler cannot capture anything, so it reads the path from a static. That string is
  // constructed before atexit is called and is therefore destroyed after the handler has run.
  static const std::string folder = pattern;
  std::atexit([] { std::filesystem::remove_all(folder); });
  pelmaris::core::SetProfileName(u"RecentTest");
  return true;
}();

// Empty slots are included: a list made for 3 files gives 3 entries even before the first Add.
std::vector<CString> Entries(const CRecentFileList& list) {
  std::vector<CString> entries;
  for (int index = 0; index < list.GetSize(); ++index) entries.push_back(list[index]);
  return entries;
}

TEST(RecentFileList, AddMovesToTheFrontAndDropsTheOldest) {
  ASSERT_TRUE(kIsolated);
  CRecentFileList list(0, u"Recent File List", u"File%d", 3);
  EXPECT_EQ(Entries(list), (std::vector<CString>{u"", u"", u""}));
  // After a, b and c the list is c, b, a. Adding b again moves it to give b, c, a, and d then
  // pushes out a, which leaves d, b, c.
  for (const char16_t* path : {u"/p/a.cubproj", u"/p/b.cubproj", u"/p/c.cubproj", u"/p/b.cubproj", u"/p/d.cubproj"}) {
    list.Add(path);
  }
  EXPECT_EQ(Entries(list), (std::vector<CString>{u"/p/d.cubproj", u"/p/b.cubproj", u"/p/c.cubproj"}));
  list.Add(u"/p/B.cubproj");  // another file here
  EXPECT_EQ(Entries(list), (std::vector<CString>{u"/p/B.cubproj", u"/p/d.cubproj", u"/p/b.cubproj"}));
  // Removing index 1 takes out d, moves b up and leaves an empty last slot. Index 7 is out of
  // range and changes nothing.
  list.Remove(1);
  list.Remove(7);
  EXPECT_EQ(Entries(list), (std::vector<CString>{u"/p/B.cubproj", u"/p/b.cubproj", u""}));
}

TEST(RecentFileList, KeepsMfcsProfileLayout) {
  ASSERT_TRUE(kIsolated);
  // A leftover in the sixth slot: with two entries in a list of six, WriteList has to delete the
  // unused names too. The default "none" below shows that the value is gone.
  pelmaris::core::WriteProfileString(u"Recent File List", u"File6", u"/old/stale.cubproj");
  CRecentFileList list(0, u"Recent File List", u"File%d", 6);
  list.Add(u"/p/one.cubproj");
  list.Add(u"/p/two.cubproj");
  list.WriteList();
  EXPECT_EQ(pelmaris::core::GetProfileString(u"Recent File List", u"File1"), u"/p/two.cubproj");
  EXPECT_EQ(pelmaris::core::GetProfileString(u"Recent File List", u"File2"), u"/p/one.cubproj");
  EXPECT_EQ(pelmaris::core::GetProfileString(u"Recent File List", u"File6", u"none"), u"none");

  pelmaris::core::WriteProfileString(u"Recent File List", u"File3", u"relative/bad.cubproj");
  CRecentFileList read(0, u"Recent File List", u"File%d", 6);
  read.ReadList();
  EXPECT_EQ(Entries(read), (std::vector<CString>{u"/p/two.cubproj", u"/p/one.cubproj", u"", u"", u"", u""}));
}

TEST(RecentFileList, DisplayNames) {
  CRecentFileList list(0, u"Recent File List", u"File%d", 4);
  list.Add(u"/home/u/sub/deep.cubproj");
  list.Add(u"/home/u/here.cubproj");
  EXPECT_EQ(list.GetDisplayName(0, u"/home/u"), CString(u"here.cubproj"));
  EXPECT_EQ(list.GetDisplayName(1, u"/home/u/"), CString(u"/home/u/sub/deep.cubproj"));
  // "/home/u" is a text prefix of "/home/u2" but a different folder, so the full path is shown. A
  // file in a subfolder also keeps its full path, while an empty slot or a negative index gives no
  // name.
  EXPECT_EQ(list.GetDisplayName(0, u"/home/u2"), CString(u"/home/u/here.cubproj"));
  EXPECT_EQ(list.GetDisplayName(2, u"/home/u"), std::nullopt);
  EXPECT_EQ(list.GetDisplayName(-1, u"/home/u"), std::nullopt);
}

// An entry added by a relative name is the file it names from this working folder, and it
// survives the next start (which drops entries that are not whole).
TEST(RecentFileList, ARelativeEntryIsStoredWhole) {
  ASSERT_TRUE(kIsolated);
  char pattern[] = "/tmp/recent_whole_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::vector<CString> whole{CString(folder + "/sub/foodmart.cub"), u"", u""};
  {
    // The block limits the changed working folder to the adding and writing; the read below must
    // not need it.
    const pelmaris::core::testing::WorkingFolder work(folder);
    CRecentFileList list(0, u"Whole List", u"File%d", 3);
    list.Add(u"sub/foodmart.cub");
    EXPECT_EQ(Entries(list), whole);
    list.Add(whole[0]);  // the same file: still one entry
    EXPECT_EQ(Entries(list), whole);
    list.WriteList();
  }
  CRecentFileList read(0, u"Whole List", u"File%d", 3);
  read.ReadList();
  EXPECT_EQ(Entries(read), whole);
  std::filesystem::remove_all(folder);
}

}  // namespace
