// A cell is one number: the same Double whether its members stand on an axis, under their
// totals or in the slicer, on any number of threads. The facts mix magnitudes, so that any
// other order of summing them gives another Double.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/olap_text.h"
#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap::mdx {
namespace {

constexpr int kGroups = 4, kAccountsPerGroup = 8, kCities = 14;
// More facts than one chunk of the scan holds.
constexpr int kFacts = 300'000;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::shared_ptr<const Cube> BuildBankCube(const olap::testing::TempFolder& folder) {
  std::vector<std::vector<std::u16string>> rows;
  rows.reserve(kFacts);
  std::uint64_t state = 20261217;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  for (int i = 0; i < kFacts; ++i) {
    const auto account = static_cast<int>(next() % (kGroups * kAccountsPerGroup));
    const auto city = static_cast<int>(next() % kCities);
    // Large transfers in and out beside small fees: the low digits of a sum depend on its order.
    const double scale[] = {1e15, -1e15, 1e9, 0.01};
    const double value = scale[next() % 4] * (1 + static_cast<double>(next() % 1000003) / 7);
    char text[32];
    const std::string number(text, std::to_chars(text, text + sizeof text, value).ptr);
    rows.push_back({Wide("G" + std::to_string(account / kAccountsPerGroup)), Wide("A" + std::to_string(account)),
                    Wide("C" + std::to_string(city)), Wide(number)});
  }
  olap::testing::VectorSource source({u"g", u"a", u"c", u"v"}, std::move(rows));
  return olap::testing::BuildAndOpen(
      folder,
      u"CREATE CUBE [Bank] ( DIMENSION [Account],LEVEL [All Account] TYPE ALL ,LEVEL [Group] ,LEVEL [Account] "
      u",DIMENSION [City],LEVEL [All City] TYPE ALL ,LEVEL [City] "
      u",MEASURE [Amount] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8);",
      u"INSERT INTO [Bank]([Account].[Group],[Account].[Account],[City].[City],Measures.[Amount]) "
      u"SELECT Cube.[g],Cube.[a],Cube.[c],Cube.[v] FROM [cube.txt] as Cube",
      source, "bank.cub");
}

double Value(const Cellset& result, std::size_t cell) {
  const CellsetCell* found = result.Item(static_cast<int>(cell));
  EXPECT_NE(found, nullptr);
  return found ? found->value.GetR8() : 0;
}

std::string Member(const Cellset& result, std::size_t axis, std::size_t position) {
  return result.Axes()[axis].positions[position].members[0].unique_name.ToUtf8();
}

double SlicerValue(const Cube& cube, const std::string& where) {
  return Value(ExecuteQuery(cube, "SELECT {[Measures].[Amount]} ON 0 FROM [Bank] WHERE (" + where + ")", NumberSymbols{}), 0);
}

// Built once for every test of the file.
const Cube& BankCube() {
  static const olap::testing::TempFolder folder;
  static const std::shared_ptr<const Cube> cube = BuildBankCube(folder);
  return *cube;
}

class OneNumberPerCell : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override { SetAggregateThreads(GetParam()); }
  void TearDown() override { SetAggregateThreads(0); }
};

// Accounts on rows, alone and among their groups and the total; each cell again with its
// member in the slicer.
TEST_P(OneNumberPerCell, AxisAndSlicerAgree) {
  const Cube& cube = BankCube();
  for (const char* rows : {"[Account].[Account].Members", "[Account].Members"}) {
    SCOPED_TRACE(rows);
    const Cellset result = ExecuteQuery(cube, std::string("SELECT {[Measures].[Amount]} ON 0, {") + rows + "} ON 1 FROM [Bank]",
                                        NumberSymbols{});
    ASSERT_GE(result.CellCount(), static_cast<std::size_t>(kGroups * kAccountsPerGroup));
    for (std::size_t row = 0; row < result.CellCount(); ++row) {
      SCOPED_TRACE(Member(result, 1, row));
      EXPECT_EQ(Value(result, row), SlicerValue(cube, Member(result, 1, row)));
    }
  }
}

// Groups and accounts by cities with the total on the columns: each cell with both members in
// the slicer, and with its city on an axis and its account in the slicer.
TEST_P(OneNumberPerCell, CrossTabAndSlicerAgree) {
  const Cube& cube = BankCube();
  const Cellset grid = ExecuteQuery(cube,
                                    "SELECT {[City].[City].Members, [City].[All City]} ON 0, "
                                    "{[Account].[Group].Members, [Account].[Account].Members} ON 1 "
                                    "FROM [Bank] WHERE ([Measures].[Amount])",
                                    NumberSymbols{});
  const std::size_t columns = grid.Axes()[0].positions.size();
  const std::size_t rows = grid.Axes()[1].positions.size();
  ASSERT_EQ(columns, static_cast<std::size_t>(kCities + 1));
  ASSERT_EQ(rows, static_cast<std::size_t>(kGroups + kGroups * kAccountsPerGroup));
  for (std::size_t row = 0; row < rows; ++row) {
    const std::string account = Member(grid, 1, row);
    SCOPED_TRACE(account);
    const Cellset by_city = ExecuteQuery(
        cube, "SELECT {[City].[City].Members} ON 0 FROM [Bank] WHERE ([Measures].[Amount], " + account + ")", NumberSymbols{});
    for (std::size_t column = 0; column < columns; ++column) {
      const std::string city = Member(grid, 0, column);
      SCOPED_TRACE(city);
      const double sliced = SlicerValue(cube, account + ", " + city);
      EXPECT_EQ(Value(grid, row * columns + column), sliced);
      if (column < by_city.CellCount()) {
        EXPECT_EQ(Value(by_city, column), sliced);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, OneNumberPerCell, ::testing::Values(1u, 3u, 8u));

// The same cells on one thread and on many are the same Doubles.
TEST(OneNumberPerCellThreads, AnyThreadCountGivesTheSameBits) {
  const Cube& cube = BankCube();
  const std::string query = "SELECT {[City].Members} ON 0, {[Account].Members} ON 1 FROM [Bank]";
  SetAggregateThreads(1);
  const Cellset one = ExecuteQuery(cube, query, NumberSymbols{});
  SetAggregateThreads(5);
  const Cellset many = ExecuteQuery(cube, query, NumberSymbols{});
  SetAggregateThreads(0);
  ASSERT_EQ(one.CellCount(), many.CellCount());
  for (std::size_t cell = 0; cell < one.CellCount(); ++cell) {
    EXPECT_EQ(Value(one, cell), Value(many, cell)) << cell;
  }
}

}  // namespace
}  // namespace pelmaris::olap::mdx
