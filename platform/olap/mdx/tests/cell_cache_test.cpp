#include "platform/olap/mdx/cell_cache.h"

#include <gtest/gtest.h>

#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap::mdx {
namespace {

// A sparse batch over two wide dimensions asks for a grid just under the batch limit; with
// many measures the grid's values would pass what one Aggregate computes, so the batch is
// split instead of failing as "too large".
TEST(CellCache, ManyMeasuresSplitABatchInsteadOfFailing) {
  constexpr int kMembers = 1000;
  constexpr int kMeasures = 17;
  std::u16string ddl = u"CREATE CUBE [c] ( DIMENSION [A],LEVEL [L] ,DIMENSION [B],LEVEL [L] ";
  std::u16string targets = u"[A].[L],[B].[L]";
  std::u16string columns = u"n,n";
  for (int m = 0; m < kMeasures; ++m) {
    const std::u16string name = u"m" + FromUtf8(std::to_string(m));
    ddl += u",MEASURE [" + name + u"] FUNCTION SUM";
    targets += u",Measures.[" + name + u"]";
    columns += u",n";
  }
  ddl += u")";
  std::vector<std::vector<std::u16string>> rows;
  for (int i = 0; i < kMembers; ++i) rows.push_back({FromUtf8(std::to_string(i))});
  olap::testing::TempFolder folder;
  olap::testing::VectorSource source({u"n"}, std::move(rows));
  const auto cube = olap::testing::BuildAndOpen(
      folder, ddl, u"INSERT INTO [c](" + targets + u") SELECT " + columns + u" FROM [t]", source);

  // Member i of A and of B both have id i: the diagonal holds every fact.
  CellCache cache(*cube);
  for (MemberId i = 0; i < kMembers; ++i) {
    for (int m = 0; m < kMeasures; ++m) cache.Request({i, i}, m);
  }
  cache.FetchPending();
  EXPECT_GT(cache.ScanCount(), 1u);
  for (MemberId i : {0u, 499u, 500u, 999u}) {
    SCOPED_TRACE(i);
    const CellGroup* group = cache.Find({i, i}, kMeasures - 1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->fact_count, 1u);
    EXPECT_DOUBLE_EQ(group->values[kMeasures - 1], i);
  }
  EXPECT_EQ(cache.Get({0, 1}, 0).fact_count, 0u);
}

}  // namespace
}  // namespace pelmaris::olap::mdx
