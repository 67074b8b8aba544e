/*
 * Checks how many neighbouring header cells SpanCount merges into one. Position builds an axis
 * position from pairs of caption and unique name, outermost member first, and the tests ask for
 * the span at each index and depth.
 */
#include <gtest/gtest.h>

#include "dashboard/engine/TableReport.h"
#include "dashboard/engine/tests/test_printers.h"

namespace {

using pelmaris::olap::mdx::CellsetMember;

CellsetPosition Position(std::initializer_list<std::pair<const char16_t*, const char16_t*>> members) {
  CellsetPosition position;
  for (const auto& [caption, unique_name] : members) {
    CellsetMember member;
    member.caption = caption;
    member.unique_name = unique_name;
    position.members.push_back(member);
  }
  return position;
}

}  // namespace

TEST(TableReport, SpansMergeEqualOuterMembers) {
  const std::vector<CellsetPosition> quarters = {
      Position({{u"2023", u"[T].[2023]"}, {u"Q1", u"[T].[2023].[Q1]"}}),
      Position({{u"2023", u"[T].[2023]"}, {u"Q2", u"[T].[2023].[Q2]"}}),
      Position({{u"2024", u"[T].[2024]"}, {u"Q1", u"[T].[2024].[Q1]"}}),
  };
  struct Case {
    int depth;
    std::vector<int> spans;
  };
  // At depth 0 the two 2023 positions merge: index 0 gets 2, index 1 is already covered and gets
  // 0, and 2024 stands alone with 1. Depth 2 lies past the last member and gives 1 everywhere.
  const Case cases[] = {{0, {2, 0, 1}}, {1, {1, 1, 1}}, {2, {1, 1, 1}}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.depth);
    for (int index = 0; index < 3; ++index) EXPECT_EQ(SpanCount(quarters, index, test.depth), test.spans[index]) << index;
  }
  // Same captions, different members: two cells.
  const std::vector<CellsetPosition> twins = {Position({{u"Portland", u"[S].[OR].[Portland]"}}),
                                              Position({{u"Portland", u"[S].[ME].[Portland]"}})};
  EXPECT_EQ(SpanCount(twins, 0, 0), 1);
  EXPECT_EQ(SpanCount(twins, 1, 0), 1);
  // An index past the end gives 0.
  EXPECT_EQ(SpanCount(twins, 2, 0), 0);
}
