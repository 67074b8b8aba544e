#include <gtest/gtest.h>

#include "browser/document/UniqueNames.h"
#include "browser/document/tests/browser_test_support.h"

namespace {

TEST(UniqueNamesTest, PartsOfUniqueNames) {
  struct Case {
    const char16_t* member;
    const char16_t* dimension;
    const char16_t* parent;
    const char16_t* short_name;
    int depth;
  };
  const Case cases[] = {
      {u"[Time].[All Time].[1997]", u"Time", u"[Time].[All Time]", u"1997", 2},
      {u"[Time].[All Time]", u"Time", u"[Time]", u"All Time", 1},
      {u"[Time]", u"Time", u"", u"Time", 0},
      {u"[a]]b].[c]]d]", u"a]]b", u"[a]]b]", u"c]d", 1},
      {u"[Product].&[12]", u"Product", u"[Product]", u"12", 1},
      {u"[x]]]", u"x]]", u"", u"x]", 0},
      // A name ending in "]": its "]]" and the part's closing "]" read from the start.
      {u"[Sklep [\u0141]]].[All Sklep [\u0141]]]", u"Sklep [\u0141]]", u"[Sklep [\u0141]]]", u"All Sklep [\u0141]", 1},
      {u"[x]]].[y]]].[z]", u"x]]", u"[x]]].[y]]]", u"z", 2},
      {u"[a].[b]]]", u"a", u"[a]", u"b]", 1},
      {u"[a].&[]]]", u"a", u"[a]", u"]", 1},
      {u"", u"", u"", u"", 0},
      {u"##empty##", u"", u"", u"", -1},
      {u"##measures##", u"", u"", u"", -1},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(CString(each.member).ToUtf8());
    EXPECT_EQ(GetDimensionNameOfMember(each.member), CString(each.dimension));
    EXPECT_EQ(GetParentMember(each.member), CString(each.parent));
    EXPECT_EQ(GetMemberShortName(each.member), CString(each.short_name));
    EXPECT_EQ(GetMemberDepth(each.member), each.depth);
  }
}

TEST(UniqueNamesTest, WellFormedNamesOnly) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"[Store]", true},
      {u"[Store].[All Stores].[USA]", true},
      {u"[Product].&[12]", true},
      {u"[a]]b].[c]]d]", true},
      {u"[Store]} ON 0 FROM [x]", false},
      {u"[Store].[USA]) ON 0", false},
      {u"[Store]..[x]", false},
      {u"[Store].", false},
      {u"[Sto", false},
      {u"Store", false},
      {u"", false},
      {u"[a]b]", false},
      {u"[Sklep [\u0141]]].[All Sklep [\u0141]]]", true},
      {u"[a]]]", true},
      {u"[a]]]]", false},
      {u"[a]]]]]", true},
  };
  for (const auto& [member, valid] : cases) {
    SCOPED_TRACE(CString(member).ToUtf8());
    EXPECT_EQ(IsWellFormedUniqueName(member), valid);
  }
}

}  // namespace
