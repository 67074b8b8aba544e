#include "platform/olap/mdx/leaf_flags_query.h"

#include <gtest/gtest.h>

#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/tests/mdx_test_cube.h"

namespace pelmaris::olap::mdx {
namespace {

TEST(LeafFlagsQuery, TheDimensionNameIsTheFirstPartStillEscaped) {
  const std::pair<const char16_t*, const char16_t*> rows[] = {
      {u"[Time].[2004]", u"Time"}, {u"[Time]", u"Time"},   {u"[A]]B].[x]", u"A]]B"},
      {u"[A]]]]].[x]", u"A]]]]"},  {u"[Time", u""},         {u"Time", u""},
  };
  for (const auto& [unique_name, dimension] : rows) {
    EXPECT_EQ(DimensionNameOfUniqueName(unique_name), CString(dimension)) << CString(unique_name).ToUtf8();
  }
}

TEST(LeafFlagsQuery, TheDimensionPartAndTheCubeNameKeepTheirBrackets) {
  struct Row {
    const char16_t* member;
    const char16_t* cube;
    const char16_t* is_leaf_of;  // the text inside IsLeaf( ... .CurrentMember)
    const char16_t* from;
  };
  const Row rows[] = {
      {u"[Time]", u"Sales", u"[Time]", u"[Sales]"},
      {u"[Time].[All Time].[1997]", u"Sales", u"[Time]", u"[Sales]"},
      {u"[A]]B].[x]", u"Sa]les", u"[A]]B]", u"[Sa]]les]"},
      {u"[A]]]]].[x]", u"C", u"[A]]]]]", u"[C]"},
      {u"Time", u"Sales", u"Time", u"[Sales]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.member).ToUtf8());
    EXPECT_EQ(LeafFlagsQuery(row.member, row.cube),
              u"With Member [Measures].[__ISLEAF__] AS 'IsLeaf(" + CString(row.is_leaf_of) + u".CurrentMember)'  Select {" +
                  row.member + u".Children} ON 0 From " + row.from + u" Where (Measures.[__ISLEAF__])");
  }
}

TEST(LeafFlagsQuery, TheEngineFlagsEachChild) {
  olap::testing::TempFolder folder;
  const auto cube = testing::BuildSalesCube(folder);
  const Cellset drinks = ExecuteQuery(*cube, LeafFlagsQuery(u"[Product].[All Products].[Drink]", u"Sales").ToUtf8());
  ASSERT_EQ(drinks.Axes().size(), 1u);
  ASSERT_EQ(drinks.CellCount(), 2u);
  EXPECT_EQ(drinks.Item(0)->value.GetI4(), 1);
  EXPECT_EQ(drinks.Item(1)->value.GetI4(), 1);
  const Cellset families = ExecuteQuery(*cube, LeafFlagsQuery(u"[Product].[All Products]", u"Sales").ToUtf8());
  ASSERT_EQ(families.CellCount(), 2u);
  EXPECT_EQ(families.Item(0)->value.GetI4(), 0);
}

}  // namespace
}  // namespace pelmaris::olap::mdx
