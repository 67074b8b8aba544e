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

// Twelve dimensions of 40 members need more than 64 bits of key: coordinates that differ only
// in the last dimensions must stay apart, unconstrained dimensions must sum, and a cache that
// grows past what was reserved must keep what it holds.
TEST(CellCache, WideKeysKeepEveryDimensionApart) {
  constexpr int kDimensions = 12;
  constexpr int kRows = 40;
  std::u16string ddl = u"CREATE CUBE [c] ( ";
  std::u16string targets, columns;
  for (int d = 0; d < kDimensions; ++d) {
    const std::u16string name = u"D" + FromUtf8(std::to_string(d));
    ddl += u"DIMENSION [" + name + u"],LEVEL [L] ,";
    targets += u"[" + name + u"].[L],";
    columns += u"n,";
  }
  ddl += u"MEASURE [m] FUNCTION SUM)";
  std::vector<std::vector<std::u16string>> rows;
  for (int i = 0; i < kRows; ++i) rows.push_back({FromUtf8(std::to_string(i))});
  olap::testing::TempFolder folder;
  olap::testing::VectorSource source({u"n"}, std::move(rows));
  const auto cube = olap::testing::BuildAndOpen(
      folder, ddl, u"INSERT INTO [c](" + targets + u"Measures.[m]) SELECT " + columns + u"n FROM [t]", source);

  // Every dimension orders the same values alike: row i sits on member id(i) of each.
  CellCache cache(*cube);
  cache.Reserve(4);
  for (MemberId id = 0; id < kRows; ++id) {
    CellKey diagonal(kDimensions, id), off_by_last = diagonal, last_free = diagonal;
    off_by_last.back() = (id + 1) % kRows;
    last_free.back() = kNoMember;
    for (const CellKey& key : {diagonal, off_by_last, last_free}) cache.Request(key, 0);
  }
  cache.Request(CellKey(kDimensions, kNoMember), 0);
  cache.FetchPending();
  double diagonal_sum = 0;
  for (MemberId id = 0; id < kRows; ++id) {
    SCOPED_TRACE(id);
    CellKey diagonal(kDimensions, id), off_by_last = diagonal, last_free = diagonal;
    off_by_last.back() = (id + 1) % kRows;
    last_free.back() = kNoMember;
    const CellGroup* on = cache.Find(diagonal, 0);
    const CellGroup* off = cache.Find(off_by_last, 0);
    const CellGroup* free = cache.Find(last_free, 0);
    ASSERT_TRUE(on && off && free);
    EXPECT_EQ(on->fact_count, 1u);
    EXPECT_EQ(off->fact_count, 0u);
    EXPECT_EQ(free->fact_count, 1u);
    EXPECT_EQ(free->values[0], on->values[0]);
    diagonal_sum += on->values[0];
  }
  const CellGroup* all = cache.Find(CellKey(kDimensions, kNoMember), 0);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->fact_count, static_cast<std::uint64_t>(kRows));
  EXPECT_EQ(all->values[0], kRows * (kRows - 1) / 2);
  EXPECT_EQ(diagonal_sum, all->values[0]);
  EXPECT_THROW(cache.Request(CellKey(kDimensions, kRows), 0), CubeError);
  EXPECT_THROW(cache.Request(CellKey(kDimensions - 1, 0), 0), CubeError);
  EXPECT_EQ(cache.Find(CellKey(kDimensions, kRows), 0), nullptr);
}

}  // namespace
}  // namespace pelmaris::olap::mdx
