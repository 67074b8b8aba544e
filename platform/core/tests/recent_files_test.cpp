// The recent-file list given one of its own entries, as a recent-file command gives it.
#include <gtest/gtest.h>

#include "platform/core/recent_file_list.h"

namespace {

std::vector<CString> Entries(const CRecentFileList& list) {
  std::vector<CString> entries;
  for (int index = 0; index < list.GetSize(); ++index) entries.push_back(list[index]);
  return entries;
}

TEST(RecentFiles, AddingAnEntryOfTheListItselfMovesThatEntry) {
  struct Case {
    int pick;
    std::vector<CString> expected;
  };
  // Adding a, b and c gives c, b, a. Picking index 2 therefore takes a to the front and leaves c
  // and b in their order.
  const std::vector<Case> cases{
      {0, {u"/p/c.cub", u"/p/b.cub", u"/p/a.cub"}},
      {1, {u"/p/b.cub", u"/p/c.cub", u"/p/a.cub"}},
      {2, {u"/p/a.cub", u"/p/c.cub", u"/p/b.cub"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.pick);
    CRecentFileList list(0, u"Recent File List", u"File%d", 3);
    for (const char16_t* path : {u"/p/a.cub", u"/p/b.cub", u"/p/c.cub"}) list.Add(path);
    // The argument comes from the list itself, so Add must still have the right path after it
    // starts moving entries, even if the argument refers to one of the slots being shifted.
    list.Add(list[row.pick]);
    EXPECT_EQ(Entries(list), row.expected);
  }
}

}  // namespace
