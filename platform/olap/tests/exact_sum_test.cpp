// Every sum of the engine is the Double nearest the exact sum of its Doubles, as python's
// math.fsum gives it: the exact accumulator itself, the scan (a cell on an axis, under a total,
// in a filter, with other measures, on one thread and on many), and the build, which folds rows
// of the same members into one fact. Each against python on generated lists that are hard to
// sum, and on ordinary amounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "platform/core/tests/missing_peer.h"
#include "platform/olap/cube_file.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/exact_sum.h"
#include "platform/olap/tests/fsum_oracle.h"
#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap {
namespace {

using testing::HexOf;
using testing::ListFamily;
using testing::SameDouble;
using testing::TempFolder;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();

double SumOf(const std::vector<double>& values) {
  ExactSum sum;
  for (double value : values) sum.Add(value);
  return sum.Value();
}

using testing::ListsCube;

std::vector<double> OracleSums(const TempFolder& folder, const std::vector<std::vector<double>>& lists) {
  const auto sums = testing::PythonSums(folder.Path(), lists);
  if (!sums) ADD_FAILURE() << "python3 could not sum the lists";
  return sums.value_or(std::vector<double>(lists.size(), std::nan("")));
}

TEST(ExactSum, GivesTheNearestDoubleToTheExactSum) {
  struct Case {
    const char* what;
    std::vector<double> values;
    double expected;
  };
  const double two53 = 9007199254740992.0;
  const Case cases[] = {
      {"a tie broken by a tiny amount", {1e16, 1, 1e-16}, 1.0000000000000002e16},
      {"huge amounts that cancel beside 1", {1e300, 1e200, 1e100, 1, -1e300, -1e200, -1e100}, 1},
      {"1e308 pairs", {1e308, -1e308, 1e308, -1e308}, 0},
      {"past the largest Double on the way", {1e308, 1e308, -1e308}, 1e308},
      {"past the largest Double at the end", {kLargest, kLargest}, kInf},
      {"a tie to even, down", {two53, 1}, two53},
      {"a tie to even, up", {two53 + 2, 1}, two53 + 4},
      {"subnormals", {5e-324, 5e-324, -1e-323, 5e-324}, 5e-324},
      {"the smallest normal from subnormals", {2.225073858507201e-308, 5e-324}, 2.2250738585072014e-308},
      {"negative zeros", {-0.0, -0.0}, 0.0},
      {"nothing", {}, 0.0},
      {"an infinity", {1, kInf, -1e308}, kInf},
      {"both infinities", {kInf, 1, -kInf}, std::nan("")},
      {"a NaN", {1, std::nan("")}, std::nan("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameDouble(SumOf(c.values), c.expected)) << HexOf(SumOf(c.values)) << " for " << HexOf(c.expected);
  }
}

// In any order.
TEST(ExactSum, AgreesWithPythonOnGeneratedLists) {
  if (!std::filesystem::exists("/usr/bin/python3")) PELMARIS_MISSING_PEER("/usr/bin/python3");
  TempFolder folder;
  testing::ListMaker maker(20261218);
  std::vector<std::vector<double>> lists;
  for (ListFamily family :
       {ListFamily::kMoney, ListFamily::kWhole, ListFamily::kProducts, ListFamily::kTies, ListFamily::kAdversarial,
        ListFamily::kEverything}) {
    for (auto& list : maker.Lists(family, 150)) lists.push_back(std::move(list));
  }
  // Long lists: the accumulator moves its carries along every thousand adds.
  for (int at = 0; at < 4; ++at) {
    std::vector<double> list;
    for (int k = 0; k < 5000; ++k) list.push_back(maker.List(ListFamily::kAdversarial)[0]);
    lists.push_back(std::move(list));
  }
  const std::vector<double> expected = OracleSums(folder, lists);
  int wrong = 0;
  for (std::size_t at = 0; at < lists.size(); ++at) {
    std::vector<double> list = lists[at];
    std::reverse(list.begin(), list.end());
    for (double got : {SumOf(lists[at]), SumOf(list)}) {
      if (SameDouble(got, expected[at])) continue;
      if (++wrong <= 5) ADD_FAILURE() << "list " << at << ": " << HexOf(got) << " instead of " << HexOf(expected[at]);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// ---- The scan ----

class ExactScan : public ::testing::TestWithParam<ListFamily> {
 protected:
  void TearDown() override { SetAggregateThreads(0); }
};

TEST_P(ExactScan, EveryCellAgreesWithPython) {
  if (!std::filesystem::exists("/usr/bin/python3")) PELMARIS_MISSING_PEER("/usr/bin/python3");
  TempFolder folder;
  testing::ListMaker maker(static_cast<std::uint64_t>(GetParam()) + 89);
  // Ordinary amounts fill more than one scan chunk, which threads merge cell by cell through
  // the cells each chunk reached (a grid of more than 16,384 cells).
  const bool many = GetParam() == ListFamily::kMoney;
  const std::vector<std::vector<double>> lists = maker.Lists(GetParam(), many ? 17'000 : 300, 64);
  std::vector<std::vector<double>> oracle_lists = lists;
  oracle_lists.emplace_back();
  for (const auto& list : lists) oracle_lists.back().insert(oracle_lists.back().end(), list.begin(), list.end());
  const std::vector<double> expected = OracleSums(folder, oracle_lists);
  WriteCubeFile(ListsCube(lists, maker), folder / "sums.cub");
  const auto cube = Cube::Open(folder / "sums.cub");
  SCOPED_TRACE(std::to_string(cube->FactCount()) + " facts");
  if (many) {
    EXPECT_GT(cube->FactCount(), 256u * 1024);  // more than one of the scan's chunks of facts
  }

  const std::vector<MemberId>& leaves = cube->GetDimension(0).GetLevel(1).members;
  std::vector<MemberId> with_total = leaves;
  with_total.push_back(0);
  for (unsigned threads : {1u, 8u}) {
    SetAggregateThreads(threads);
    for (const std::vector<int>& measures : {std::vector<int>{0}, std::vector<int>{2, 0, 1}}) {
      const std::size_t v = measures.size() == 1 ? 0 : 1;
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(measures.size()) + " measures");
      // The leaves alone (each fact in one cell), and with their total (each fact in two).
      const AggregateResult direct = cube->Aggregate({{{0, leaves}}, {}, measures});
      const AggregateResult totals = cube->Aggregate({{{0, with_total}}, {}, measures});
      int wrong = 0;
      for (std::size_t at = 0; at <= lists.size(); ++at) {
        const double want = expected[at];
        const double got_total = totals.Value(at, v);
        const bool right = SameDouble(got_total, want) && (at == lists.size() || SameDouble(direct.Value(at, v), want));
        if (!right && ++wrong <= 5) {
          ADD_FAILURE() << "list " << at << ": " << HexOf(at < lists.size() ? direct.Value(at, v) : got_total) << " / "
                        << HexOf(got_total) << " instead of " << HexOf(want);
        }
        if (measures.size() > 1 && at < lists.size()) {
          EXPECT_EQ(direct.Value(at, 2), static_cast<double>(lists[at].size()));
        }
      }
      EXPECT_EQ(wrong, 0);
    }
    // In a filter, alone or beside other members.
    for (std::size_t at = 0; at < lists.size(); at += std::max<std::size_t>(1, lists.size() / 8)) {
      const AggregateResult alone = cube->Aggregate({{}, {{0, {leaves[at]}}}, {0}});
      EXPECT_TRUE(SameDouble(alone.Value(0, 0), expected[at])) << "list " << at << " in a filter";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, ExactScan,
                         ::testing::Values(ListFamily::kMoney, ListFamily::kWhole, ListFamily::kProducts,
                                           ListFamily::kTies, ListFamily::kAdversarial, ListFamily::kEverything));

// One large fact makes the grid coarse: the small facts go whole into the rests, whose plain
// sums round, and the scan must not take them for exact.
TEST(ExactScanRests, SmallFactsBesideALargeOneAreSummedExactly) {
  if (!std::filesystem::exists("/usr/bin/python3")) PELMARIS_MISSING_PEER("/usr/bin/python3");
  TempFolder folder;
  testing::ListMaker maker(48);
  std::vector<std::vector<double>> lists = {{0x1p48}};
  for (int at = 0; at < 40; ++at) {
    std::vector<double> list;
    for (int k = 0; k < 6; ++k) list.push_back(0.25 + static_cast<double>(maker.Next() % (std::uint64_t{1} << 52)) * 0x1p-54);
    lists.push_back(std::move(list));
  }
  const std::vector<double> expected = OracleSums(folder, lists);
  WriteCubeFile(ListsCube(lists, maker), folder / "rests.cub");
  const auto cube = Cube::Open(folder / "rests.cub");
  const AggregateResult result = cube->Aggregate({{{0, cube->GetDimension(0).GetLevel(1).members}}, {}, {0}});
  for (std::size_t at = 0; at < lists.size(); ++at) {
    EXPECT_TRUE(SameDouble(result.Value(at, 0), expected[at])) << "list " << at << ": " << HexOf(result.Value(at, 0));
  }
}

// ---- The build and the cube file ----

std::u16string TextOf(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return FromUtf8(text);
}

// Rows of list k and part p share their members and fold into one fact: its value is the
// Double nearest the exact sum of its rows, and a list's cell the one nearest the exact sum of
// its facts' Doubles. The file holds one fact per tuple of members, nothing more.
TEST(ExactBuild, AFactIsTheNearestDoubleToItsRowsSum) {
  if (!std::filesystem::exists("/usr/bin/python3")) PELMARIS_MISSING_PEER("/usr/bin/python3");
  TempFolder folder;
  testing::ListMaker maker(1997);
  constexpr std::size_t kParts = 3;
  std::vector<std::vector<double>> lists = maker.Lists(ListFamily::kMoney, 40);
  for (auto& list : maker.Lists(ListFamily::kAdversarial, 80)) lists.push_back(std::move(list));
  lists.push_back({1e308, 1e308, -1e308});  // past the largest Double while folding
  std::vector<std::vector<double>> fact_rows(lists.size() * kParts);
  std::vector<std::vector<std::u16string>> rows;
  for (std::size_t at = 0; at < lists.size(); ++at) {
    for (std::size_t k = 0; k < lists[at].size(); ++k) {
      const std::size_t part = at + 1 == lists.size() ? 0 : maker.Next() % kParts;  // the last in one fact
      fact_rows[at * kParts + part].push_back(lists[at][k]);
      rows.push_back({u"L" + FromUtf8(std::to_string(at)), u"P" + FromUtf8(std::to_string(part)), TextOf(lists[at][k])});
    }
  }
  testing::VectorSource source({u"l", u"p", u"v"}, std::move(rows));
  const auto cube = testing::BuildAndOpen(
      folder,
      u"CREATE CUBE [Sums] ( DIMENSION [List],LEVEL [All List] TYPE ALL ,LEVEL [List] ,DIMENSION [Part],LEVEL [Part] "
      u",MEASURE [V] FUNCTION SUM FORMAT 'General Number' TYPE DBTYPE_R8)",
      u"INSERT INTO [Sums]([List].[List],[Part].[Part],Measures.[V]) SELECT l,p,v FROM [t]", source);
  std::size_t tuples = 0;
  for (const auto& rows_of_fact : fact_rows) tuples += !rows_of_fact.empty();
  EXPECT_EQ(cube->FactCount(), tuples);

  const std::vector<double> fact_sums = OracleSums(folder, fact_rows);
  std::vector<std::vector<double>> per_list(lists.size() + 1);
  for (std::size_t fact = 0; fact < fact_rows.size(); ++fact) {
    if (fact_rows[fact].empty()) continue;
    per_list[fact / kParts].push_back(fact_sums[fact]);
    per_list.back().push_back(fact_sums[fact]);
  }
  const std::vector<double> expected = OracleSums(folder, per_list);
  const Dimension& list_dim = cube->GetDimension(0);
  std::vector<MemberId> listed;
  for (std::size_t at = 0; at < lists.size(); ++at) listed.push_back(list_dim.FindMemberByName(u"L" + FromUtf8(std::to_string(at))));
  listed.push_back(list_dim.AllMember());
  const AggregateResult result = cube->Aggregate({{{0, listed}}, {}, {0}});
  int wrong = 0;
  for (std::size_t at = 0; at < listed.size(); ++at) {
    if (SameDouble(result.Value(at, 0), expected[at])) continue;
    if (++wrong <= 5) ADD_FAILURE() << "list " << at << ": " << HexOf(result.Value(at, 0)) << " instead of " << HexOf(expected[at]);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(result.Value(lists.size() - 1, 0), 1e308);
}

// The last version wrote what a fact's sum rounded away as further facts of the same members
// (COUNT 0, MIN and MAX again). Such a file still reads to the totals of its rows; a file built
// now holds one fact per tuple of members, the Double nearest its rows' sum, and its totals
// sum those Doubles.
TEST(ExactBuild, AFileWithRoundedAwayFactsReadsToItsRowsTotals) {
  TempFolder folder;
  const std::vector<std::vector<std::u16string>> rows = {
      {u"a", u"1e16"}, {u"a", u"1"}, {u"a", u"1e-16"}, {u"b", u"0.1"}, {u"b", u"0.2"}, {u"c", u"7"}};
  testing::VectorSource source({u"k", u"v"}, rows);
  const auto now = testing::BuildAndOpen(
      folder,
      u"CREATE CUBE [c] ( DIMENSION [K],LEVEL [All K] TYPE ALL ,LEVEL [K] ,MEASURE [V] FUNCTION SUM"
      u",MEASURE [N] FUNCTION COUNT,MEASURE [Top] FUNCTION MAX)",
      u"INSERT INTO [c]([K].[K],Measures.[V],Measures.[N],Measures.[Top]) SELECT k,v,v,v FROM [t]", source, "now.cub");
  EXPECT_EQ(now->FactCount(), 3u);

  // The same cube as the last version laid it out: a, b and c, then a's and b's rounded-away parts.
  CubeContent old_content;
  old_content.name = u"c";
  CubeContent::DimensionContent dim;
  dim.name = u"K";
  dim.has_all_level = true;
  dim.levels = {{u"All K", LevelType::kAll, false, {}}, {u"K", LevelType::kRegular, false, {}}};
  dim.members = {{u"All K", u"", kNoMember, 0, 0, 4, {}},
                 {u"a", u"a", 0, 1, 0, 2, {}},
                 {u"b", u"b", 0, 1, 1, 3, {}},
                 {u"c", u"c", 0, 1, 2, 4, {}}};
  old_content.dimensions.push_back(dim);
  old_content.measures = {{u"V", AggregateFunction::kSum, MeasureType::kR8, u"", false},
                          {u"N", AggregateFunction::kCount, MeasureType::kI4, u"", false},
                          {u"Top", AggregateFunction::kMax, MeasureType::kR8, u"", false}};
  const double b_sum = 0.1 + 0.2;
  const double b_lost = (0.1 - (b_sum - (b_sum - 0.1))) + (0.2 - (b_sum - 0.1));
  old_content.member_columns = {{1, 2, 3, 1, 1, 2}};
  old_content.measure_columns = {{1e16, b_sum, 7, 1, 1e-16, b_lost}, {3, 2, 1, 0, 0, 0}, {1e16, 0.2, 7, 1e16, 1e16, 0.2}};
  WriteCubeFile(old_content, folder / "old.cub");
  const auto old = Cube::Open(folder / "old.cub");

  const std::vector<MemberId> listed = {1, 2, 3, 0};
  const AggregateResult from_now = now->Aggregate({{{0, listed}}, {}, {0, 1, 2}});
  const AggregateResult from_old = old->Aggregate({{{0, listed}}, {}, {0, 1, 2}});
  // V, N and Top of a, b, c and all, as python's fsum gives V of the rows, or of the facts.
  const std::vector<double> of_rows = {1.0000000000000002e16, 3, 1e16, 0.30000000000000004, 2, 0.2, 7, 1, 7,
                                       1.0000000000000008e16, 6, 1e16};
  std::vector<double> of_facts = of_rows;
  of_facts[9] = 1.000000000000001e16;
  EXPECT_EQ(from_old.values, of_rows);
  EXPECT_EQ(from_now.values, of_facts);
}

}  // namespace
}  // namespace pelmaris::olap
