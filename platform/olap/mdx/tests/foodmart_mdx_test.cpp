// The browser's query texts, exactly as it sends them, on the FoodMart sales of 1997; SQLite
// computes the same figures from the same CSVs.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/olap/mdx/calculated_member_check.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/olap_text.h"
#include "platform/olap/tests/foodmart_data.h"
#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap::mdx {
namespace {

using olap::testing::CsvRow;
using olap::testing::TempFolder;

// Builds FoodMart cubes from CSV sales and compares what MDX queries return with sums that SQLite
// computes over the same rows. The DDL and INSERT INTO texts below define the cube, and CubeRows
// supplies the source rows the INSERT names. FoodMartMdx builds one cube and one flat SQL table
// per suite; its tests run a query, look up the expected figure by member caption and compare both
// value and formatted text. FoodMartFormulaCheck builds a second cube from the same DDL with extra
// calculated members, then runs the name check on them one by one. Both fixtures keep their cube
// in static members, so suite setup has to succeed before a test reads it.
constexpr std::u16string_view kCreateCube =
    u"CREATE CUBE [FoodMart] ( DIMENSION [Product],LEVEL [All Product] TYPE ALL ,LEVEL [Product Family]  "
    u"OPTIONS(SORTBYNAME),LEVEL [Product Department]  OPTIONS(SORTBYNAME)"
    u",DIMENSION [Store],LEVEL [All Store] TYPE ALL ,LEVEL [Store Country]  OPTIONS(SORTBYNAME),LEVEL [Store State]  "
    u"OPTIONS(SORTBYNAME),LEVEL [Store City]  OPTIONS(SORTBYNAME),DIMENSION [Time] TYPE TIME,LEVEL [All Time] TYPE ALL "
    u",LEVEL [Year] TYPE YEAR OPTIONS(SORTBYKEY),LEVEL [Quarter] TYPE QUARTER OPTIONS(SORTBYNAME)"
    u",MEASURE [Unit Sales] FUNCTION SUM FORMAT '#,##0' TYPE DBTYPE_R8,MEASURE [Store Sales] "
    u"FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8,MEASURE [Store Cost] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8"
    u",COMMAND (CREATE MEMBER [FoodMart].Measures.[Profit] AS '[Measures].[Store Sales]-[Measures].[Store Cost]', "
    u"FORMAT_STRING = '#,##0.00')); ";
// The target list and the SELECT list pair up by position: [Product Family] takes f, [Store Cost]
// takes sc. The Cube.[..] names must match the column names that CubeRows gives its source.
constexpr std::u16string_view kInsertInto =
    u"INSERT INTO [FoodMart]([Product].[Product Family],[Product].[Product Department],[Store].[Store Country],"
    u"[Store].[Store State],[Store].[Store City],[Time].[Year],[Time].[Quarter],Measures.[Unit Sales],"
    u"Measures.[Store Sales],Measures.[Store Cost]) SELECT Cube.[f],Cube.[d],Cube.[c],Cube.[s],Cube.[t],Cube.[y],"
    u"Cube.[q],Cube.[u],Cube.[ss],Cube.[sc] FROM [cube.txt] as Cube";

// The rows of kInsertInto, one a sale.
olap::testing::VectorSource CubeRows(const olap::testing::FoodMartCsvs& csvs) {
  // The values go in as text, measures included, and are copied out of the CSV objects, so the
  // source can outlive them. FoodMartFormulaCheck relies on this, passing a temporary
  // FoodMartCsvs.
  std::vector<std::vector<std::u16string>> rows;
  csvs.ForEachSale([&](const CsvRow& fact, const CsvRow& p, const CsvRow& s, const CsvRow& t) {
    // The order here must follow the column names in the return statement below: a value in the
    // wrong place would load under another level or measure without a type error, since all ten
    // are strings.
    rows.push_back({FromUtf8(csvs.product_class.At(p, "product_family")),
                    FromUtf8(csvs.product_class.At(p, "product_department")), FromUtf8(csvs.store.At(s, "store_country")),
                    FromUtf8(csvs.store.At(s, "store_state")), FromUtf8(csvs.store.At(s, "store_city")),
                    FromUtf8(csvs.time.At(t, "the_year")), FromUtf8(csvs.time.At(t, "quarter")),
                    FromUtf8(csvs.sales.At(fact, "unit_sales")), FromUtf8(csvs.sales.At(fact, "store_sales")),
                    FromUtf8(csvs.sales.At(fact, "store_cost"))});
  });
  return olap::testing::VectorSource({u"f", u"d", u"c", u"s", u"t", u"y", u"q", u"u", u"ss", u"sc"}, std::move(rows));
}

// "#,##0.00" and "#,##0" written out independently of the engine's formatter.
std::string Grouped(double value, int decimals) {
  // Formats the absolute value first, so that the minus sign does not count as a digit when the
  // commas go in.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
  std::string text(buffer);
  // With no decimals there is no point in the text and find returns npos; min then makes the end
  // of the text the place to count from.
  const std::size_t point = std::min(text.find('.'), text.size());
  // Works leftwards from the point, so an insertion does not shift the places still to come. For
  // 1234567.89 the point is at 7: a comma goes in at 4, then at 1, and the loop stops at 1, giving
  // 1,234,567.89.
  for (std::size_t at = point; at > 3; at -= 3) text.insert(at - 3, ",");
  // A small negative such as -0.004 prints as 0.00 at two decimals, so it gets no minus sign.
  return (value < -0.005 ? "-" : "") + text;
}

// Holds the cube and the SQLite database that its tests only query. Setup is costly enough in
// steps that it runs once for the suite, not once for a test.
class FoodMartMdx : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    const olap::testing::FoodMartCsvs csvs;
    const std::pair<const char*, const olap::testing::Csv*> tables[] = {
        {"product", &csvs.product}, {"product_class", &csvs.product_class}, {"store", &csvs.store},
        {"time_by_day", &csvs.time}, {"sales_fact_1997", &csvs.sales}};
    // Each CSV becomes a table of the name given above; the join further down reads all five.
    for (const auto& [name, csv] : tables) olap::testing::LoadSqliteTable(db_, name, *csv);
    olap::testing::VectorSource source = CubeRows(csvs);
    cube_ = olap::testing::BuildAndOpen(*folder_, kCreateCube, kInsertInto, source, "FoodMart.cub");
    // One flat table joined as the cube's rows are.
    Exec("CREATE TABLE facts AS SELECT pc.product_family AS family, pc.product_department AS department, "
         "s.store_country AS country, s.store_state AS state, t.quarter AS quarter, f.unit_sales AS units, "
         "f.store_sales AS sales, f.store_cost AS cost FROM sales_fact_1997 f JOIN product p ON p.product_id = f.product_id "
         "JOIN product_class pc ON pc.product_class_id = p.product_class_id JOIN store s ON s.store_id = f.store_id "
         "JOIN time_by_day t ON t.time_id = f.time_id");
  }
  static void TearDownTestSuite() {
    // Drops the fixture's hold on the cube before deleting the folder it was built in.
    cube_.reset();
    sqlite3_close(db_);
    delete folder_;
  }

  static void Exec(const std::string& sql) {
    char* error = nullptr;
    // SQLite leaves the message null on success, and streaming a null char pointer is not allowed,
    // hence the fallback to an empty string.
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  }
  // Key (first column) to value (second column).
  static std::map<std::string, double> Figures(const std::string& sql) {
    std::map<std::string, double> out;
    sqlite3_stmt* statement = nullptr;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    // After a failed prepare the statement is null, the step does not return a row, and the map
    // comes back empty.
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      // A null key is stored as an empty string, and a repeated key keeps the last row's figure.
      // The map sorts by key, so any ORDER BY in the SQL is lost; callers look figures up by key
      // instead.
      out[key ? key : ""] = sqlite3_column_double(statement, 1);
    }
    sqlite3_finalize(statement);
    return out;
  }

  // Default number symbols are used, and the expected texts from Grouped have a comma for
  // thousands and a point for decimals.
  static Cellset Run(const std::string& mdx) { return ExecuteQuery(*cube_, mdx, NumberSymbols{}); }
  // Takes the last member of the position. The axes queried here hold one dimension, so that is
  // the position's only member.
  static std::string Caption(const Cellset& result, std::size_t axis, std::size_t position) {
    return result.Axes()[axis].positions[position].members.back().caption.ToUtf8();
  }
  // Checks a cell against the expected figure, value and formatted text.
  static void ExpectCell(const CellsetCell* cell, double expected, int decimals) {
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->value.Type(), core::VarType::R8);
    // Sums of doubles added in a different order can differ in their last bits, so the value is
    // compared within half a cent; the text on the next line must match exactly.
    EXPECT_NEAR(cell->value.GetR8(), expected, 0.005);
    EXPECT_EQ(cell->formatted_value.ToUtf8(), Grouped(expected, decimals));
  }

  static TempFolder* folder_;
  static std::shared_ptr<const Cube> cube_;
  static sqlite3* db_;
};

TempFolder* FoodMartMdx::folder_ = nullptr;
std::shared_ptr<const Cube> FoodMartMdx::cube_;
sqlite3* FoodMartMdx::db_ = nullptr;

TEST_F(FoodMartMdx, TwoAxesWithTotalsAndFilter) {
  const Cellset result = Run(
      "SELECT\r\nNON EMPTY {[Product].[All Product].Children,[Product].[All Product]} ON 0,\r\n"
      "NON EMPTY {[Time].[All Time].[1997].Children,[Time].[All Time].[1997]} ON 1\r\nFROM [FoodMart]\r\nWHERE\r\n"
      "([Measures].[Store Sales], [Store].[All Store].[USA].[CA])");
  // The keys are built as row caption, slash, column caption, such as Q3/Food or 1997/All Product.
  // Four SELECTs cover the inner cells, the row totals, the column totals and the grand total.
  const auto figures = Figures(
      "SELECT quarter || '/' || family, SUM(sales) FROM facts WHERE state = 'CA' GROUP BY 1 UNION ALL "
      "SELECT quarter || '/All Product', SUM(sales) FROM facts WHERE state = 'CA' GROUP BY 1 UNION ALL "
      "SELECT '1997/' || family, SUM(sales) FROM facts WHERE state = 'CA' GROUP BY 1 UNION ALL "
      "SELECT '1997/All Product', SUM(sales) FROM facts WHERE state = 'CA'");
  const auto& columns = result.Axes()[0].positions;
  const auto& rows = result.Axes()[1].positions;
  ASSERT_EQ(columns.size(), 4u);  // Drink, Food, Non-Consumable, All Product
  ASSERT_EQ(rows.size(), 5u);     // Q1..Q4, 1997
  // The total stands last because the query's set names it after the children.
  EXPECT_EQ(columns.back().members[0].unique_name.ToUtf8(), "[Product].[All Product]");
  EXPECT_EQ(rows[2].members[0].unique_name.ToUtf8(), "[Time].[All Time].[1997].[Q3]");
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (std::size_t col = 0; col < columns.size(); ++col) {
      const std::string key = Caption(result, 1, row) + "/" + Caption(result, 0, col);
      SCOPED_TRACE(key);
      // Coordinates go by axis number: axis 0, the columns, comes first.
      const int at[] = {static_cast<int>(col), static_cast<int>(row)};
      // A caption that SQL did not produce makes at() throw, which fails the test instead of
      // comparing with zero.
      ExpectCell(result.Item(at), figures.at(key), 2);
    }
  }
}

TEST_F(FoodMartMdx, OneAxisMeasuresAndSingleCell) {
  const Cellset states = Run(
      "SELECT\r\nNON EMPTY {[Store].[All Store].[USA].Children,[Store].[All Store].[USA]} ON 0\r\n FROM [FoodMart]"
      "\r\nWHERE\r\n([Measures].[Unit Sales])");
  auto figures = Figures("SELECT state, SUM(units) FROM facts WHERE country = 'USA' GROUP BY 1 UNION ALL "
                         "SELECT 'USA', SUM(units) FROM facts WHERE country = 'USA'");
  // SQL gives one row for each state with sales plus one for USA, so a missing or extra position
  // on the axis shows up here before the loop.
  ASSERT_EQ(states.Axes()[0].positions.size(), figures.size());
  // i is the cell ordinal, which on a single axis equals the position. The figure is found by
  // caption, so the map's own order does not matter.
  for (std::size_t i = 0; i < figures.size(); ++i) {
    SCOPED_TRACE(Caption(states, 0, i));
    ExpectCell(states.Item(static_cast<int>(i)), figures.at(Caption(states, 0, i)), 0);
  }

  const Cellset measures = Run(
      "SELECT\r\n{[Measures].[Unit Sales],[Measures].[Store Sales],[Measures].[Store Cost],[Measures].[Profit]} ON 0"
      "\r\nFROM [FoodMart]");
  // Profit is expected as the difference of the two totals, which is how the calculated member
  // works it out at the cell.
  figures = Figures("SELECT 'u', SUM(units) FROM facts UNION ALL SELECT 's', SUM(sales) FROM facts UNION ALL "
                    "SELECT 'c', SUM(cost) FROM facts UNION ALL SELECT 'p', SUM(sales) - SUM(cost) FROM facts");
  ExpectCell(measures.Item(0), figures.at("u"), 0);
  // A literal text, independent of both SQLite and Grouped, so an error shared by the computed
  // expectations would still be caught.
  EXPECT_EQ(measures.Item(0)->formatted_value.ToUtf8(), "266,773");
  ExpectCell(measures.Item(1), figures.at("s"), 2);
  EXPECT_EQ(measures.Item(1)->formatted_value.ToUtf8(), "565,238.13");
  ExpectCell(measures.Item(2), figures.at("c"), 2);
  ExpectCell(measures.Item(3), figures.at("p"), 2);

  // A query without axes yields one cell, at ordinal 0. SQLite returns the integer key 1 as the
  // text "1", which is what the lookup uses.
  const Cellset single = Run("SELECT FROM [FoodMart]\r\nWHERE\r\n([Measures].[Store Sales], [Time].[All Time].[1997].[Q3], "
                             "[Store].[All Store].[USA].[WA])");
  ExpectCell(single.Item(0), Figures("SELECT 1, SUM(sales) FROM facts WHERE quarter = 'Q3' AND state = 'WA'").at("1"), 2);
}

TEST_F(FoodMartMdx, TopCountWithAggregateTotal) {
  // The set is ranked by Q1 units alone while the columns show all quarters and the year, so the
  // rows need not descend in the other columns.
  const Cellset result = Run(
      "WITH\r\nSET [__MY07AZE458SET__] AS 'TopCount([Product].[All Product].[Food].Children,3,([Measures].[Unit Sales],"
      "[Time].[All Time].[1997].[Q1]))'\r\nMEMBER [Product].[__TOTSD323SF243AL__] as 'Aggregate([__MY07AZE458SET__])'\r\n"
      "SELECT\r\n{[Time].[All Time].[1997].Children,[Time].[All Time].[1997]} ON 0,\r\n"
      "{[__MY07AZE458SET__],[__TOTSD323SF243AL__]} ON 1\r\nFROM [FoodMart]\r\nWHERE\r\n([Measures].[Unit Sales])");
  // The same ranking in SQL: the three Food departments with the highest Q1 units.
  const auto q1 = Figures("SELECT department, SUM(units) FROM facts WHERE family = 'Food' AND quarter = 'Q1' "
                          "GROUP BY 1 ORDER BY 2 DESC LIMIT 3");
  const auto& rows = result.Axes()[1].positions;
  // Three ranked departments and the Aggregate member below them.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].members[0].caption.ToUtf8(), "__TOTSD323SF243AL__");
  std::string in_list;
  for (std::size_t i = 0; i < 3; ++i) {
    // Tests membership only, since the map no longer knows the rank.
    EXPECT_EQ(q1.count(Caption(result, 1, i)), 1u) << Caption(result, 1, i);
    // Collects the captions into a quoted list such as 'A','B','C' for the IN clauses, so that the
    // total is checked against the very rows the query returned.
    in_list += (i ? "," : "") + std::string("'") + Caption(result, 1, i) + "'";
  }
  // Rows come in descending Q1 order.
  EXPECT_GE(result.Item(std::vector<int>{0, 0})->value.GetR8(), result.Item(std::vector<int>{0, 1})->value.GetR8());
  const auto totals = Figures("SELECT quarter, SUM(units) FROM facts WHERE family = 'Food' AND department IN (" + in_list +
                              ") GROUP BY 1 UNION ALL SELECT '1997', SUM(units) FROM facts WHERE family = 'Food' AND "
                              "department IN (" + in_list + ")");
  // Columns are Q1 to Q4 and 1997; row 3 is the Aggregate, which must equal the sum over the three
  // listed departments.
  for (std::size_t col = 0; col < 5; ++col) {
    SCOPED_TRACE(Caption(result, 0, col));
    ExpectCell(result.Item(std::vector<int>{static_cast<int>(col), 3}), totals.at(Caption(result, 0, col)), 0);
  }
}

TEST_F(FoodMartMdx, OrderDescendingKeepsTotalLast) {
  const Cellset result = Run(
      "WITH\r\nSET [__MY07AZE458SET__] AS '\r\nOrder( {[Store].[All Store].[USA].Children},([Measures].[Store Sales]),DESC)'"
      "\r\nSELECT\r\nNON EMPTY {[__MY07AZE458SET__],[Store].[All Store].[USA]} ON 0\r\n FROM [FoodMart]\r\nWHERE\r\n"
      "([Measures].[Store Sales])");
  sqlite3_stmt* statement = nullptr;
  // Read directly and not through Figures, whose map would sort the states by name and lose the
  // order under test.
  sqlite3_prepare_v2(db_, "SELECT state FROM facts WHERE country = 'USA' GROUP BY 1 ORDER BY SUM(sales) DESC", -1,
                     &statement, nullptr);
  std::vector<std::string> expected;
  while (sqlite3_step(statement) == SQLITE_ROW) expected.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  sqlite3_finalize(statement);
  // USA follows the ordered set in the query, so it stays last although its sales are the largest.
  expected.push_back("USA");
  std::vector<std::string> captions;
  for (std::size_t i = 0; i < result.Axes()[0].positions.size(); ++i) captions.push_back(Caption(result, 0, i));
  // Comparing whole lists checks the number of positions and their order at once.
  EXPECT_EQ(captions, expected);
}

// A build checks each calculated member: every name in every branch, not only the branch its
// default cell takes (Unit Sales of all FoodMart are above 100,000, never below 0).
struct Formula {
  const char* name;
  // Goes between single quotes in the DDL unchanged, so the texts contain no single quote.
  const char* text;
  // Written in brackets even when the formula has the name bare, as the Bare entry shows.
  const char* unknown;  // the name the check reports; empty for a formula that passes
};

// Unit Sales of the whole cube is 266,773, so in Else the condition holds, [Store Sales] is taken
// and [Ghost] sits in the branch not evaluated; in Then the condition fails and the unknown name
// is again in the other branch. The later entries hide a name deeper: in a nested IIF, a function
// argument, a tuple or a set.
constexpr Formula kFormulas[] = {
    {"Margin", "[Store Sales]-[Store Cost]", ""},
    {"Big", "IIF([Unit Sales] > 100000, [Store Sales], [Measures].[Store Cost])", ""},
    {"Share", "[Measures].[Profit] / [Measures].[Store Sales]", ""},
    {"Early", "[Measures].[Late] * 2", ""},  // a member defined after it
    {"Late", "[Unit Sales] + 1", ""},
    {"Growth", "[Store Sales] - ([Store Sales], [Time].CurrentMember.PrevMember)", ""},
    {"Flags", "Count(Descendants([Time].CurrentMember, [Time].[Quarter], SELF_AND_AFTER) * {[Unit Sales]}, EXCLUDEEMPTY) + "
              "Sum(Order([Store].[Store Country].Members, [Unit Sales], BDESC), [Unit Sales])", ""},
    {"Members", "([Product].[All Product].[Drink], [Time].[Year].&[1997], [Unit Sales])", ""},
    {"Else", "IIF([Unit Sales] > 100000, [Store Sales], [Ghost])", "[Ghost]"},
    {"Then", "IIF([Unit Sales] < 0, [Measures].[Ghost], [Store Sales])", "[Measures].[Ghost]"},
    {"Bare", "IIF([Unit Sales] < 0, Ghost, 0)", "[Ghost]"},
    {"Condition", "IIF([Ghost] > 0, 1, 2)", "[Ghost]"},
    {"NestedThen", "IIF([Unit Sales] > 0, IIF([Store Sales] < 0, [Time].[1999], [Store Cost]), 0)", "[Time].[1999]"},
    {"NestedElse", "IIF([Unit Sales] > 0, [Store Sales], IIF([Unit Sales] > 1, 1, [Store].[Atlantis]))",
     "[Store].[Atlantis]"},
    {"Argument", "IIF([Unit Sales] < 0, Sum([Store].[Store Country].Members, [Measures].[Ghost]), 0)",
     "[Measures].[Ghost]"},
    {"Tuple", "IIF([Unit Sales] < 0, ([Time].CurrentMember.PrevMember, [Product].[All Product].[Spaceships]), 0)",
     "[Product].[All Product].[Spaceships]"},
    {"Set", "IIF([Unit Sales] < 0, Sum({[Time].[1997], [Time].[1066]}, [Unit Sales]), 0)", "[Time].[1066]"},
};

// Uses a cube of its own, so the members with unknown names do not enter the cube that FoodMartMdx
// queries.
class FoodMartFormulaCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    // The last parenthesis closes CREATE CUBE; the one before it closes the Profit command, which
    // therefore stays, as Share refers to it. The trailing semicolon is cut off too.
    std::u16string ddl(kCreateCube.substr(0, kCreateCube.rfind(u')')));  // before the cube's closing parenthesis
    for (const Formula& each : kFormulas) {
      // Commands are added in table order, which puts Early before the Late it refers to.
      ddl += u",COMMAND (CREATE MEMBER [FoodMart].Measures.[" + FromUtf8(each.name) + u"] AS '" + FromUtf8(each.text) + u"')";
    }
    ddl += u")";
    olap::testing::VectorSource source = CubeRows(olap::testing::FoodMartCsvs());
    cube_ = olap::testing::BuildAndOpen(*folder_, ddl, kInsertInto, source, "Formulas.cub");
  }
  static void TearDownTestSuite() {
    cube_.reset();
    delete folder_;
  }
  static const CalculatedMember& Member(const char* name) {
    for (const CalculatedMember& member : cube_->CalculatedMembers()) {
      if (member.name == FromUtf8(name)) return member;
    }
    // The function returns a reference and has no empty result to give. The test catches only
    // MdxError, so a misspelt name fails it instead of passing for a rejected formula.
    throw std::logic_error(std::string("no member ") + name);
  }

  static TempFolder* folder_;
  static std::shared_ptr<const Cube> cube_;
};

TempFolder* FoodMartFormulaCheck::folder_ = nullptr;
std::shared_ptr<const Cube> FoodMartFormulaCheck::cube_;

TEST_F(FoodMartFormulaCheck, EveryNameInEveryBranchIsTheCubes) {
  for (const Formula& each : kFormulas) {
    SCOPED_TRACE(each.name);
    // A std::string makes the comparisons below go by content; two char pointers would be compared
    // by address.
    const std::string unknown = each.unknown;
    try {
      CheckCalculatedMember(*cube_, Member(each.name));
      // Reached only when the check returned without throwing, which is right just for entries
      // with an empty unknown name.
      EXPECT_EQ(unknown, "") << "accepted";
    } catch (const MdxError& error) {
      EXPECT_NE(unknown, "") << error.what();
      EXPECT_EQ(std::string(error.what()).rfind("The name " + unknown + " (line 1, column ", 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace pelmaris::olap::mdx
