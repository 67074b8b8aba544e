// MDX report benchmark: a year-to-date report over 120 months and the rank of 1,000
// customers by sales, on a cube of 1,000,000 facts (or the count given), measured against
// DuckDB computing the same with window functions, the two taking turns on one core.
//
//   mdx_report_bench [facts] [--duckdb <folder with duckdb_query.mjs and node_modules>]
//
// Target: each query faster than DuckDB on one core, at 1,000,000 and 10,000,000 facts.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench/common/bench_support.h"
#include "platform/olap/cube_file.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/olap_text.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmaris::olap;
using pelmaris::bench::Clock;
using pelmaris::bench::MillisecondsSince;

// Ten years of twelve months make the 120 months that main's cross-check and the printed texts
// spell out as literals, 108 and 119 among them, so a change here has to reach those too.
constexpr int kYears = 10;
constexpr int kCustomers = 1000;

using DimensionContent = CubeContent::DimensionContent;

// Time: All > 10 years (2000..2009) > 4 quarters > 3 months; the levels carry their time types.
DimensionContent MakeTime(std::vector<MemberId>& months) {
  DimensionContent dim;
  dim.name = u"Time";
  dim.type = DimensionType::kTime;
  dim.has_all_level = true;
  dim.levels = {{u"(All)", LevelType::kAll, false, {}},
                {u"Year", LevelType::kYear, false, {}},
                {u"Quarter", LevelType::kQuarter, false, {}},
                {u"Month", LevelType::kMonth, false, {}}};
  // A member's id is its index in dim.members, so a parent has to be added before its children can
  // name it. The position counts along the whole level and does not restart under each parent: the
  // third quarter of 2001 gets 1 * 4 + 2 = 6.
  auto add = [&](const std::u16string& name, MemberId parent, std::uint16_t level, std::uint32_t position) {
    const auto id = static_cast<MemberId>(dim.members.size());
    dim.members.push_back({name, name, parent, level, position, id + 1, {}});  // a leaf until children follow
    return id;
  };
  const MemberId all = add(u"All Time", kNoMember, 0, 0);
  for (int year = 0; year < kYears; ++year) {
    const MemberId y = add(FromUtf8(std::to_string(2000 + year)), all, 1, year);
    for (int quarter = 0; quarter < 4; ++quarter) {
      const MemberId q = add(FromUtf8("Q" + std::to_string(quarter + 1)), y, 2, year * 4 + quarter);
      for (int month = 0; month < 3; ++month) {
        const int number = quarter * 3 + month + 1;
        // months.size() is read before push_back grows the vector, so the first month gets
        // position 0 and the last 119. WriteCsv derives year and month from this running position.
        months.push_back(add(FromUtf8(std::to_string(2000 + year) + "-" + std::to_string(number)), q, 3,
                             static_cast<std::uint32_t>(months.size())));
      }
      // One past the last descendant, known only once the children are in. All is 0, 2000 is 1,
      // its Q1 is 2 and the months are 3 to 5, so Q1 ends at 6; the whole year ends at 18. The
      // member is reached by index because the push_back calls in between may have moved the
      // vector's storage.
      dim.members[q].subtree_end = static_cast<std::uint32_t>(dim.members.size());
    }
    dim.members[y].subtree_end = static_cast<std::uint32_t>(dim.members.size());
  }
  dim.members[all].subtree_end = static_cast<std::uint32_t>(dim.members.size());
  return dim;
}

// A flat dimension: All > count members.
DimensionContent MakeFlat(const std::u16string& name, int count, std::vector<MemberId>& leaves) {
  DimensionContent dim;
  dim.name = name;
  dim.has_all_level = true;
  // The leaf level takes the dimension's own name, which is what lets kRankQuery say
  // [Customer].[Customer].Members.
  dim.levels = {{u"(All)", LevelType::kAll, false, {}}, {name, LevelType::kRegular, false, {}}};
  // The root is id 0 and its subtree is the whole dimension: with 50 products there are 51
  // members, so it ends at 51.
  dim.members.push_back({u"All " + name, u"All " + name, kNoMember, 0, 0, static_cast<std::uint32_t>(count + 1), {}});
  for (int i = 0; i < count; ++i) {
    const std::u16string member = name.substr(0, 1) + FromUtf8(std::to_string(i));
    // Leaf i sits at id i + 1, after the root, and has no children, so its subtree ends at i + 2.
    // The first customer is C0 with id 1 and end 2.
    dim.members.push_back({member, member, 0, 1, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 2), {}});
    leaves.push_back(static_cast<MemberId>(i + 1));
  }
  return dim;
}

// The id lists hold leaves only, so that facts are drawn at the lowest level of each dimension.
struct Bench {
  CubeContent content;
  std::vector<MemberId> months, customers, products;
};

// The order in which the dimensions are pushed fixes the column numbers: 0 is time, 1 customer, 2
// product. WriteCsv reads the columns by these numbers, and the column counts assigned below have
// to match the dimensions and measures.
void BuildContent(Bench& bench, std::size_t facts) {
  auto& content = bench.content;
  content.name = u"Bench";
  content.dimensions.push_back(MakeTime(bench.months));
  content.dimensions.push_back(MakeFlat(u"Customer", kCustomers, bench.customers));
  content.dimensions.push_back(MakeFlat(u"Product", 50, bench.products));
  content.measures = {{u"Sales", AggregateFunction::kSum, MeasureType::kR8, u"#,##0.00", false},
                      {u"Units", AggregateFunction::kSum, MeasureType::kR8, u"#,##0", false}};
  content.member_columns.assign(3, std::vector<MemberId>(facts));
  content.measure_columns.assign(2, std::vector<double>(facts));
  pelmaris::bench::Random random(7);
  for (std::size_t row = 0; row < facts; ++row) {
    content.member_columns[0][row] = bench.months[random.Next() % bench.months.size()];
    content.member_columns[1][row] = bench.customers[random.Next() % bench.customers.size()];
    content.member_columns[2][row] = bench.products[random.Next() % bench.products.size()];
    const double units = 1 + random.Next() % 5;
    // The unit price runs from 1.00 to 10.99: 3 units and a draw of 250 give 3 * (1 + 2.5) = 10.5.
    content.measure_columns[0][row] = units * (1 + (random.Next() % 1000) / 100.0);
    content.measure_columns[1][row] = units;
  }
}

// year, month (1..12), customer (0..999), sales.
void WriteCsv(const Bench& bench, const fs::path& path) {
  std::ofstream out(path);
  out << "year,month,customer,sales\n";
  const auto& time = bench.content.dimensions[0].members;
  const auto& columns = bench.content.member_columns;
  char line[96];
  for (std::size_t row = 0; row < columns[0].size(); ++row) {
    // Position 14 becomes 14 / 12 = 1, so 2001, and 14 % 12 + 1 = 3, so March.
    const std::uint32_t month = time[columns[0][row]].level_position;
    // Customer ids start at 1 because 0 is the All member, hence the subtraction. Seventeen
    // significant digits bring a double back unchanged, so DuckDB sums the same values as the
    // cube.
    std::snprintf(line, sizeof line, "%u,%u,%u,%.17g\n", 2000 + month / 12, month % 12 + 1, columns[1][row] - 1,
                  bench.content.measure_columns[0][row]);
    out << line;
  }
}

// Two measures across and one row per month, without NON EMPTY, so the row count stays at 120 even
// if a month has no facts. Cells run row by row: month r has its sales at 2r and its running total
// at 2r + 1, which main's cross-check relies on.
constexpr const char* kYtdQuery =
    "WITH MEMBER [Measures].[YTD Sales] AS 'Sum(YTD(), [Measures].[Sales])'\n"
    "SELECT {[Measures].[Sales], [Measures].[YTD Sales]} ON COLUMNS,\n"
    "[Time].[Month].Members ON ROWS FROM [Bench]";
// The third argument of Rank makes it rank by sales instead of by place in the set. The cells are
// laid out as in kYtdQuery, with the rank at the odd indexes.
constexpr const char* kRankQuery =
    "WITH MEMBER [Measures].[Sales Rank] AS 'Rank([Customer].CurrentMember, [Customer].[Customer].Members, "
    "[Measures].[Sales])'\n"
    "SELECT {[Measures].[Sales], [Measures].[Sales Rank]} ON COLUMNS,\n"
    "[Customer].[Customer].Members ON ROWS FROM [Bench]";

// The result is that of the latest run, kept for Report's cell count and main's cross-checks.
struct Timing {
  double first = 0;
  double best = 1e300;
  double duck = -1;  // DuckDB's best, negative when it did not run
  pelmaris::olap::mdx::Cellset result;
};

// The first run, then ten in turns with DuckDB's query of the same report.
Timing TimeQuery(const Cube& cube, const char* mdx, const pelmaris::bench::DuckDbBenchArgs& args, const fs::path& csv,
                 const char* duck_query) {
  Timing timing;
  const auto start = Clock::now();
  timing.result = pelmaris::olap::mdx::ExecuteQuery(cube, mdx);
  timing.first = MillisecondsSince(start);
  // The session is created after the first run has been timed, so setting it up does not count in
  // that figure.
  pelmaris::bench::DuckDbSession duck(args.duckdb_folder, csv, duck_query);
  std::tie(timing.best, timing.duck) =
      pelmaris::bench::BestOfInTurns(10, [&] { timing.result = pelmaris::olap::mdx::ExecuteQuery(cube, mdx); }, duck);
  return timing;
}

// DuckDB computes the same reports with window functions.
// Monthly sales and their running total within each year.
constexpr const char* kDuckYtd =
    "SELECT year, month, s, SUM(s) OVER (PARTITION BY year ORDER BY month) FROM "
    "(SELECT year, month, SUM(sales) AS s FROM facts GROUP BY year, month) ORDER BY year, month";
// Each customer's sales and rank, ties sharing a rank.
constexpr const char* kDuckRank =
    "SELECT customer, SUM(sales) AS s, RANK() OVER (ORDER BY SUM(sales) DESC) FROM facts "
    "GROUP BY customer ORDER BY customer";

void Report(const char* what, const Timing& timing) {
  std::printf("  %s: %zu cells; first run %.2f ms, best of 10 in turns with DuckDB %.2f ms\n", what,
              timing.result.CellCount(), timing.first, timing.best);
  pelmaris::bench::PrintAgainstDuckDb("    ", "", "MDX", timing.best, timing.duck, "mdx_report_bench");
}

}  // namespace

// The cube and the CSV have to be on disk before the queries are timed. Pinning and the single
// aggregate thread come after the data is generated and before both TimeQuery calls, so both
// reports are measured under the same limits. A failed cross-check prints a line but leaves the
// exit status at 0.
int main(int argc, char** argv) {
  const auto args = pelmaris::bench::ParseDuckDbBenchArgs(argc, argv, 1'000'000, PELMARIS_BENCH_NODE_DIR);
  const pelmaris::bench::ScratchFolder scratch("mdx_report_bench");
  const fs::path& folder = scratch.Path();
  Bench bench;
  BuildContent(bench, args.count);
  WriteCubeFile(bench.content, folder / "bench.cub");
  const auto cube = Cube::Open(folder / "bench.cub");
  WriteCsv(bench, folder / "facts.csv");
  pelmaris::bench::PinToOneCore();
  SetAggregateThreads(1);
  std::printf("MDX report benchmark: %zu facts, 120 months, %d customers, one core (DuckDB too)\n", args.count,
              kCustomers);
  const Timing ytd = TimeQuery(*cube, kYtdQuery, args, folder / "facts.csv", kDuckYtd);
  const Timing rank = TimeQuery(*cube, kRankQuery, args, folder / "facts.csv", kDuckRank);

  // Cross-checks: the last month's YTD is its year's total; the best customer ranks 1.
  double last_year = 0;
  // Rows 108 to 119 are the months of 2009, the tenth year, with their sales at cells 216, 218 and
  // so on up to 238; the last running total is cell 239.
  for (int month = 108; month < 120; ++month) last_year += ytd.result.Item(month * 2)->value.GetR8();
  const double last_ytd = ytd.result.Item(119 * 2 + 1)->value.GetR8();
  // The tolerance is relative, because adding doubles in a different order can change the last
  // digits.
  if (std::fabs(last_ytd - last_year) > 1e-6 * last_year) std::printf("  MISMATCH: YTD %.4f, year %.4f\n", last_ytd, last_year);
  int firsts = 0;
  // Exactly one customer has to hold rank 1: a count of 0 is reported, and so is a tie for first
  // place.
  for (int customer = 0; customer < kCustomers; ++customer) firsts += rank.result.Item(customer * 2 + 1)->value.GetI4() == 1;
  if (firsts != 1) std::printf("  MISMATCH: %d customers rank first\n", firsts);

  Report("YTD report, 120 months", ytd);
  Report("rank of 1,000 customers", rank);
  return 0;
}
