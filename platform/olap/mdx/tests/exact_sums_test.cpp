// A cell's value is the Double nearest the exact sum of its facts' Doubles, python's math.fsum
// of them: 3,500 amounts of 13 and 14 digits in twelve branches, each branch and the total on
// an axis and in the slicer, on one thread and on several; and a sum of huge transfers in and
// out beside cents, where the plain running sum loses the cents.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/process.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/olap_text.h"
#include "platform/olap/tests/fsum_oracle.h"
#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap::mdx {
namespace exact_sums {

namespace fs = std::filesystem;

constexpr int kBranches = 12;
constexpr int kAmounts = 3500;

struct Fact {
  std::string branch;
  std::string amount;  // as the source holds it
};

std::vector<Fact> BankFacts() {
  std::vector<Fact> facts;
  std::uint64_t state = 84;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 20;
  };
  for (int i = 0; i < kAmounts; ++i) {
    // 11 or 12 digits before the point and cents: 13 or 14 significant digits.
    const std::uint64_t units = 10'000'000'000ull + next() % 990'000'000'000ull;
    std::string amount = std::to_string(units) + "." + std::to_string(10 + next() % 90);
    if (next() % 5 == 0) amount.insert(0, "-");
    facts.push_back({"B" + std::to_string(1 + next() % kBranches), amount});
  }
  return facts;
}

std::shared_ptr<const Cube> BuildCube(const olap::testing::TempFolder& folder, const std::vector<Fact>& facts) {
  std::vector<std::vector<std::u16string>> rows;
  for (const Fact& fact : facts) rows.push_back({FromUtf8(fact.branch), FromUtf8(fact.amount)});
  olap::testing::VectorSource source({u"b", u"v"}, std::move(rows));
  return olap::testing::BuildAndOpen(
      folder,
      u"CREATE CUBE [Bank] ( DIMENSION [Branch],LEVEL [All Branch] TYPE ALL ,LEVEL [Branch] "
      u",MEASURE [Amount] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8);",
      u"INSERT INTO [Bank]([Branch].[Branch],Measures.[Amount]) SELECT Cube.[b],Cube.[v] FROM [cube.txt] as Cube", source,
      "bank.cub");
}

double Parse(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// math.fsum per branch and of all, keyed by the branch ("" for all); empty when python fails.
std::map<std::string, double> PythonSums(const fs::path& folder, const std::vector<Fact>& facts) {
  {
    std::ofstream list(folder / "facts.txt");
    for (const Fact& fact : facts) list << fact.branch << " " << fact.amount << "\n";
  }
  std::ofstream(folder / "fsum.py") << "import math, sys\n"
                                       "groups = {'': []}\n"
                                       "for line in open(sys.argv[1]):\n"
                                       "    branch, amount = line.split()\n"
                                       "    groups.setdefault(branch, []).append(float(amount))\n"
                                       "    groups[''].append(float(amount))\n"
                                       "for branch, values in groups.items():\n"
                                       "    print(branch or '-', repr(math.fsum(values)))\n";
  core::ProcessOptions options;
  options.argv = {u"/usr/bin/python3", CString((folder / "fsum.py").string()), CString((folder / "facts.txt").string())};
  options.stdout_file = CString((folder / "fsum.out").string());
  core::Process python;
  if (!python.Start(options)) return {};
  if (!python.Wait(std::chrono::seconds(60))) {
    python.Terminate();
    return {};
  }
  if (python.GetExitCode() != 0) return {};
  std::map<std::string, double> sums;
  std::ifstream out(folder / "fsum.out");
  for (std::string branch, value; out >> branch >> value;) sums[branch == "-" ? "" : branch] = Parse(value);
  return sums;
}

double CellValue(const Cellset& result, std::size_t cell) { return result.Item(static_cast<int>(cell))->value.GetR8(); }

class ExactSums : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override { SetAggregateThreads(GetParam()); }
  void TearDown() override { SetAggregateThreads(0); }
};

TEST_P(ExactSums, EveryCellIsTheNearestDoubleToItsFactsExactSum) {
  if (!fs::exists("/usr/bin/python3")) PELMARIS_MISSING_PEER("/usr/bin/python3");
  olap::testing::TempFolder folder;
  const std::vector<Fact> facts = BankFacts();
  const auto cube = BuildCube(folder, facts);
  const std::map<std::string, double> fsum = PythonSums(folder.Path(), facts);
  ASSERT_EQ(fsum.size(), static_cast<std::size_t>(kBranches + 1));
  // The sums in the order the facts come, rounded at each add, miss some of them: the test
  // would tell a plain running sum.
  std::map<std::string, double> running;
  for (const Fact& fact : facts) {
    running[fact.branch] += Parse(fact.amount);
    running[""] += Parse(fact.amount);
  }
  int missed = 0;
  for (const auto& [branch, sum] : fsum) missed += running[branch] != sum;
  EXPECT_GT(missed, 0);

  const Cellset grid = ExecuteQuery(*cube, "SELECT {[Branch].[Branch].Members, [Branch].[All Branch]} ON 0 FROM [Bank]",
                                    NumberSymbols{});
  ASSERT_EQ(grid.CellCount(), static_cast<std::size_t>(kBranches + 1));
  for (std::size_t cell = 0; cell < grid.CellCount(); ++cell) {
    const CellsetMember& member = grid.Axes()[0].positions[cell].members[0];
    const std::string branch = cell + 1 == grid.CellCount() ? "" : member.caption.ToUtf8();
    SCOPED_TRACE(member.unique_name.ToUtf8());
    EXPECT_EQ(CellValue(grid, cell), fsum.at(branch)) << CellValue(grid, cell) - fsum.at(branch);
    const Cellset sliced = ExecuteQuery(
        *cube, "SELECT FROM [Bank] WHERE ([Measures].[Amount], " + member.unique_name.ToUtf8() + ")", NumberSymbols{});
    EXPECT_EQ(CellValue(sliced, 0), fsum.at(branch));
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, ExactSums, ::testing::Values(1u, 8u));

// Sums of far more facts than one chunk of the scan, which threads add in pieces: 10^15 in and
// out again beside a cent each time, every row a fact of its own; and the sum of members
// through MDX.
TEST(ExactSumsAcrossChunks, CentsBesideHugeTransfersSurvive) {
  olap::testing::TempFolder folder;
  std::vector<std::vector<std::u16string>> rows;
  for (int i = 0; i < 300'000; ++i) {
    rows.push_back({i % 2 ? u"B2" : u"B1", FromUtf8(std::to_string(i)), i % 3 == 2 ? u"0.01" : i % 3 == 0 ? u"1e15" : u"-1e15"});
  }
  olap::testing::VectorSource source({u"b", u"s", u"v"}, std::move(rows));
  const auto cube = olap::testing::BuildAndOpen(
      folder,
      u"CREATE CUBE [Bank] ( DIMENSION [Branch],LEVEL [All Branch] TYPE ALL ,LEVEL [Branch] "
      u",DIMENSION [Serial],LEVEL [All Serial] TYPE ALL ,LEVEL [Serial] "
      u",MEASURE [Amount] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8);",
      u"INSERT INTO [Bank]([Branch].[Branch],[Serial].[Serial],Measures.[Amount]) SELECT Cube.[b],Cube.[s],Cube.[v] "
      u"FROM [cube.txt] as Cube",
      source, "transfers.cub");
  ASSERT_EQ(cube->FactCount(), 300'000u);
  for (unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    SetAggregateThreads(threads);
    const Cellset grid = ExecuteQuery(*cube, "WITH MEMBER [Measures].[Both] AS 'Sum({[Branch].[B1], [Branch].[B2]}, [Measures].[Amount])' "
                                             "SELECT {[Branch].[B1], [Branch].[B2], [Branch].[All Branch]} ON 0, "
                                             "{[Measures].[Amount], [Measures].[Both]} ON 1 FROM [Bank]",
                                      NumberSymbols{});
    EXPECT_EQ(grid.Item(0)->formatted_value.ToUtf8(), "500.00");
    EXPECT_EQ(grid.Item(1)->formatted_value.ToUtf8(), "500.00");
    EXPECT_EQ(CellValue(grid, 2), 1000.0);  // math.fsum of 100,000 times the Double 0.01
    EXPECT_EQ(CellValue(grid, 5), 1000.0);
  }
  SetAggregateThreads(0);
}

// Cells on an axis and in the slicer, and Sum and Aggregate of a set of them (the Double
// nearest the exact sum of the cells' Doubles), against python on lists hard to sum.
class ExactMdxSums : public ::testing::TestWithParam<olap::testing::ListFamily> {
 protected:
  void TearDown() override { SetAggregateThreads(0); }
};

TEST_P(ExactMdxSums, CellsSumAndAggregateAgreeWithPython) {
  if (!fs::exists("/usr/bin/python3")) PELMARIS_MISSING_PEER("/usr/bin/python3");
  olap::testing::TempFolder folder;
  olap::testing::ListMaker maker(static_cast<std::uint64_t>(GetParam()) + 2026);
  const std::vector<std::vector<double>> lists = maker.Lists(GetParam(), 60);
  std::vector<std::vector<double>> oracle_lists = lists;
  oracle_lists.emplace_back();
  for (const auto& list : lists) oracle_lists.back().insert(oracle_lists.back().end(), list.begin(), list.end());
  const auto sums = olap::testing::PythonSums(folder.Path(), oracle_lists);
  ASSERT_TRUE(sums);
  const auto cells = olap::testing::PythonSums(folder.Path(), {std::vector<double>(sums->begin(), sums->end() - 1)});
  ASSERT_TRUE(cells);
  WriteCubeFile(olap::testing::ListsCube(lists, maker), folder / "sums.cub");
  const auto cube = Cube::Open(folder / "sums.cub");
  using olap::testing::HexOf;
  using olap::testing::SameDouble;
  for (unsigned threads : {1u, 8u}) {
    SetAggregateThreads(threads);
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const Cellset grid = ExecuteQuery(*cube,
                                      "WITH MEMBER [Measures].[S] AS 'Sum([List].[List].Members, [Measures].[V])' "
                                      "MEMBER [Measures].[A] AS 'Aggregate([List].[List].Members, [Measures].[V])' "
                                      "SELECT {[List].[List].Members, [List].[All List]} ON 0, "
                                      "{[Measures].[V], [Measures].[S], [Measures].[A]} ON 1 FROM [Sums]",
                                      NumberSymbols{});
    const std::size_t columns = lists.size() + 1;
    ASSERT_EQ(grid.CellCount(), 3 * columns);
    for (std::size_t at = 0; at < columns; ++at) {
      EXPECT_TRUE(SameDouble(CellValue(grid, at), (*sums)[at])) << "list " << at << ": " << HexOf(CellValue(grid, at))
                                                                 << " instead of " << HexOf((*sums)[at]);
    }
    EXPECT_TRUE(SameDouble(CellValue(grid, columns), (*cells)[0])) << HexOf(CellValue(grid, columns));
    EXPECT_TRUE(SameDouble(CellValue(grid, 2 * columns), (*cells)[0])) << HexOf(CellValue(grid, 2 * columns));
    for (std::size_t at = 0; at < lists.size(); at += 13) {
      const Cellset sliced = ExecuteQuery(
          *cube, "SELECT FROM [Sums] WHERE ([Measures].[V], [List].[L" + std::to_string(at) + "])", NumberSymbols{});
      EXPECT_TRUE(SameDouble(CellValue(sliced, 0), (*sums)[at])) << "list " << at << " in the slicer";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, ExactMdxSums,
                         ::testing::Values(olap::testing::ListFamily::kMoney, olap::testing::ListFamily::kProducts,
                                           olap::testing::ListFamily::kTies,
                                           olap::testing::ListFamily::kAdversarial,
                                           olap::testing::ListFamily::kEverything));

}  // namespace exact_sums
}  // namespace pelmaris::olap::mdx
