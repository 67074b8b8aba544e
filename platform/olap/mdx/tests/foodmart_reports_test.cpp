// Report queries as authors write them, on the FoodMart sample cube that `tarnwick /build`
// makes from the sample project (plus two member properties of the store cities). SQLite
// computes every figure from the same CSVs.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "designer/cube_build/tests/build_fixtures.h"
#include "platform/core/process.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/syntax.h"
#include "platform/olap/olap_text.h"
#include "platform/olap/tests/foodmart_data.h"
#include "samples/foodmart/foodmart_project.h"
#include "platform/core/tests/missing_peer.h"

namespace pelmaris::olap::mdx {
namespace {

// The store cities get "Store Type" and "Store Name" from the store table.
void AddCityProperties(CTarnwickDoc& doc) {
  CQuery& query = *doc.m_arrQueries[0];
  CTable* store = nullptr;
  for (const auto& table : query.m_arrTables) {
    if (table->m_strDisplayName == u"store") store = table.get();
  }
  ASSERT_NE(store, nullptr);
  CLevel* city = nullptr;
  for (const auto& dimension : doc.m_arrDimensions) {
    for (const auto& level : dimension->m_arrLevels) {
      if (dimension->m_strName == u"Store" && level->m_strName == u"City") city = level.get();
    }
  }
  ASSERT_NE(city, nullptr);
  for (const auto& [property_name, field_name] : {std::pair{u"Store Type", u"store_type"}, std::pair{u"Store Name", u"store_name"}}) {
    CField* field = AddField(*store, field_name);
    auto property = std::make_unique<CLevelProperty>(city, property_name);
    property->SetExpression(query.GetIdentifier(), Ref(field));
    city->AddProperty(std::move(property));
  }
}

int RunTarnwick(const TempFolder& home, const std::vector<CString>& arguments) {
  core::ProcessOptions options;
  options.argv = {CString(PELMARIS_BIN_DIR) + u"/tarnwick"};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.environment = {{u"DISPLAY", u""}, {u"XDG_DATA_HOME", home.File("data")}, {u"XDG_CONFIG_HOME", home.File("config")}};
  core::Process process;
  if (!process.Start(options)) return -1;
  return process.Wait();
}

class FoodMartReports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    auto doc = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
    AddCityProperties(*doc);
    SaveProjectFile(*doc, folder_->File("sales.cubproj"));
    const int exit_code =
        RunTarnwick(*folder_, {u"/build", folder_->File("sales.cubproj"), u"/log:" + folder_->File("run.log")});
    ASSERT_EQ(exit_code, 102) << ReadBytes(folder_->File("run.log"));
    cube_ = Cube::Open(folder_->Path() / "sales.cub");

    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    const olap::testing::FoodMartCsvs csvs;
    const std::pair<const char*, const olap::testing::Csv*> tables[] = {
        {"product", &csvs.product}, {"product_class", &csvs.product_class}, {"store", &csvs.store},
        {"time_by_day", &csvs.time}, {"sales_fact_1997", &csvs.sales}};
    for (const auto& [name, csv] : tables) olap::testing::LoadSqliteTable(db_, name, *csv);
    Exec("CREATE TABLE facts AS SELECT pc.product_family AS family, pc.product_department AS department, "
         "s.store_state AS state, s.store_city AS city, t.quarter AS quarter, CAST(t.month_of_year AS INTEGER) AS month, "
         "CAST(f.unit_sales AS REAL) AS units, CAST(f.store_sales AS REAL) AS sales FROM sales_fact_1997 f "
         "JOIN product p ON p.product_id = f.product_id JOIN product_class pc ON pc.product_class_id = p.product_class_id "
         "JOIN store s ON s.store_id = f.store_id JOIN time_by_day t ON t.time_id = f.time_id WHERE t.the_year = '1997'");
  }
  static void TearDownTestSuite() {
    cube_.reset();
    if (db_) sqlite3_close(db_);
    delete folder_;
  }
  void SetUp() override {
    if (!cube_) PELMARIS_MISSING_PEER("the FoodMart sample cube");
  }

  static void Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  }
  // Rows of texts.
  static std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        row.push_back(text ? text : "");
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
  }
  // First column to the numbers of the others ("" stands for NULL as NaN).
  static std::map<std::string, std::vector<double>> Figures(const std::string& sql) {
    std::map<std::string, std::vector<double>> out;
    for (const auto& row : Rows(sql)) {
      for (std::size_t i = 1; i < row.size(); ++i) out[row[0]].push_back(row[i].empty() ? NAN : std::atof(row[i].c_str()));
    }
    return out;
  }

  static Cellset Run(const std::string& mdx) { return ExecuteQuery(*cube_, mdx, NumberSymbols{}); }
  static std::string Caption(const Cellset& result, std::size_t axis, std::size_t position) {
    return result.Axes()[axis].positions[position].members.back().caption.ToUtf8();
  }
  // A cell against an expected figure; NaN expects an empty cell.
  static void ExpectCell(const Cellset& result, int column, int row, double expected) {
    const int at[] = {column, row};
    const CellsetCell* cell = result.Item(at);
    ASSERT_NE(cell, nullptr);
    if (std::isnan(expected)) {
      EXPECT_TRUE(cell->value.IsEmpty()) << cell->formatted_value.ToUtf8();
      return;
    }
    ASSERT_FALSE(cell->value.IsEmpty());
    const double value = cell->value.Type() == core::VarType::I4 ? cell->value.GetI4() : cell->value.GetR8();
    EXPECT_NEAR(value, expected, 1e-6 * std::max(1.0, std::fabs(expected)));
  }

  static TempFolder* folder_;
  static std::shared_ptr<const Cube> cube_;
  static sqlite3* db_;
};

TempFolder* FoodMartReports::folder_ = nullptr;
std::shared_ptr<const Cube> FoodMartReports::cube_;
sqlite3* FoodMartReports::db_ = nullptr;

TEST_F(FoodMartReports, YearAndQuarterToDateByMonth) {
  const Cellset result = Run(
      "WITH MEMBER [Measures].[YTD Units] AS 'Sum(YTD(), [Measures].[Unit Sales])'\n"
      "MEMBER [Measures].[QTD Units] AS 'Sum(QTD(), [Measures].[Unit Sales])'\n"
      "SELECT {[Measures].[Unit Sales], [Measures].[YTD Units], [Measures].[QTD Units]} ON COLUMNS,\n"
      "[Time].[Month].Members ON ROWS FROM [sales]");
  const auto figures = Figures(
      "SELECT month, SUM(units), SUM(SUM(units)) OVER (ORDER BY month), "
      "SUM(SUM(units)) OVER (PARTITION BY quarter ORDER BY month) FROM facts GROUP BY month, quarter");
  ASSERT_EQ(result.Axes()[1].positions.size(), 12u);
  for (int row = 0; row < 12; ++row) {
    SCOPED_TRACE(Caption(result, 1, row));
    const auto& expected = figures.at(Caption(result, 1, row));
    for (int column = 0; column < 3; ++column) ExpectCell(result, column, row, expected[column]);
  }
}

TEST_F(FoodMartReports, ParallelPeriodsAndOpeningClosing) {
  const Cellset result = Run(
      "WITH MEMBER [Measures].[Quarter Back] AS '([Measures].[Store Sales], ParallelPeriod([Time].[Quarter], 1, "
      "[Time].CurrentMember))'\n"
      "MEMBER [Measures].[Default Back] AS '([Measures].[Store Sales], ParallelPeriod())'\n"
      "SELECT {[Measures].[Store Sales], [Measures].[Quarter Back], [Measures].[Default Back]} ON 0,\n"
      "{[Time].[Quarter].Members, [Time].[Month].Members} ON 1 FROM [sales]");
  const auto by_month = Figures(
      "SELECT m.month, m.s, b.s FROM (SELECT month, SUM(sales) s FROM facts GROUP BY 1) m "
      "LEFT JOIN (SELECT month, SUM(sales) s FROM facts GROUP BY 1) b ON b.month = m.month - 3");
  const auto by_quarter = Figures(
      "SELECT q.quarter, q.s, b.s FROM (SELECT quarter, SUM(sales) s FROM facts GROUP BY 1) q "
      "LEFT JOIN (SELECT quarter, SUM(sales) s FROM facts GROUP BY 1) b "
      "ON CAST(substr(b.quarter, 2) AS INTEGER) + 1 = CAST(substr(q.quarter, 2) AS INTEGER)");
  ASSERT_EQ(result.Axes()[1].positions.size(), 16u);
  for (int row = 0; row < 16; ++row) {
    const std::string caption = Caption(result, 1, row);
    SCOPED_TRACE(caption);
    const bool quarter = row < 4;
    const auto& expected = quarter ? by_quarter.at(caption) : by_month.at(caption);
    ExpectCell(result, 0, row, expected[0]);
    ExpectCell(result, 1, row, expected[1]);
    // Without arguments: the parent level, so a quarter looks one year back (before the data).
    ExpectCell(result, 2, row, quarter ? NAN : expected[1]);
  }

  const Cellset ends = Run(
      "SELECT {OpeningPeriod([Time].[Month], [Time].[1997]), ClosingPeriod([Time].[Month], [Time].[1997]),\n"
      "OpeningPeriod([Time].[Quarter], [Time].[1997]), ClosingPeriod(), OpeningPeriod([Time].[Year], [Time].[1997].[Q1])} "
      "ON 0 FROM [sales] WHERE [Measures].[Unit Sales]");
  ASSERT_EQ(ends.Axes()[0].positions.size(), 4u);  // the last one is the empty member: no position
  const auto months = Figures("SELECT month, SUM(units) FROM facts GROUP BY 1");
  const auto quarters = Figures("SELECT quarter, SUM(units) FROM facts GROUP BY 1");
  EXPECT_EQ(Caption(ends, 0, 0), "1");
  EXPECT_EQ(Caption(ends, 0, 1), "12");
  EXPECT_EQ(Caption(ends, 0, 2), "Q1");
  EXPECT_EQ(Caption(ends, 0, 3), "1997");  // ClosingPeriod() of the All member: the last year
  EXPECT_NEAR(ends.Item(0)->value.GetR8(), months.at("1")[0], 1e-6);
  EXPECT_NEAR(ends.Item(1)->value.GetR8(), months.at("12")[0], 1e-6);
  EXPECT_NEAR(ends.Item(2)->value.GetR8(), quarters.at("Q1")[0], 1e-6);
}

TEST_F(FoodMartReports, RanksWithTies) {
  // The states twice over: every value is tied with its copy, so ranks go 1, 1, 3, 3, 5, 5.
  const Cellset result = Run(
      "WITH SET [Twice] AS '{[Store].[State].Members, [Store].[State].Members}'\n"
      "MEMBER [Measures].[State Rank] AS 'Rank([Store].CurrentMember, [Store].[State].Members, [Measures].[Unit Sales])'\n"
      "MEMBER [Measures].[Tied Rank] AS 'Rank([Store].CurrentMember, [Twice], [Measures].[Unit Sales])'\n"
      "MEMBER [Measures].[City Rank] AS 'Rank([Store].CurrentMember, [Store].[City].Members, [Measures].[Unit Sales])'\n"
      "SELECT {[Measures].[State Rank], [Measures].[Tied Rank], [Measures].[City Rank]} ON 0,\n"
      "{[Store].[State].Members, [Store].[City].Members} ON 1 FROM [sales]");
  const auto states = Figures(
      "SELECT state, RANK() OVER (ORDER BY SUM(units) DESC) FROM facts GROUP BY state");
  const auto tied = Figures(
      "SELECT state, MIN(r) FROM (SELECT state, RANK() OVER (ORDER BY u DESC) r FROM "
      "(SELECT state, SUM(units) u FROM facts GROUP BY state UNION ALL SELECT state, SUM(units) FROM facts GROUP BY state)) "
      "GROUP BY state");
  const auto cities = Figures("SELECT city, RANK() OVER (ORDER BY SUM(units) DESC) FROM facts GROUP BY city");
  ASSERT_EQ(result.Axes()[1].positions.size(), states.size() + cities.size());
  for (int row = 0; row < static_cast<int>(result.Axes()[1].positions.size()); ++row) {
    const std::string caption = Caption(result, 1, row);
    SCOPED_TRACE(caption);
    const bool state = row < static_cast<int>(states.size());
    ExpectCell(result, 0, row, state ? states.at(caption)[0] : 0);  // a city is not in the set of states
    ExpectCell(result, 1, row, state ? tied.at(caption)[0] : 0);
    ExpectCell(result, 2, row, state ? 0 : cities.at(caption)[0]);
  }
}

TEST_F(FoodMartReports, MonthlyStatistics) {
  const Cellset result = Run(
      "WITH MEMBER [Measures].[Median] AS 'Median([Time].[Month].Members, [Measures].[Store Sales])'\n"
      "MEMBER [Measures].[Stdev] AS 'Stdev([Time].[Month].Members, [Measures].[Store Sales])'\n"
      "MEMBER [Measures].[StdevP] AS 'StdevP([Time].[Month].Members, [Measures].[Store Sales])'\n"
      "MEMBER [Measures].[Var] AS 'Var([Time].[Month].Members, [Measures].[Store Sales])'\n"
      "SELECT {[Measures].[Median], [Measures].[Stdev], [Measures].[StdevP], [Measures].[Var]} ON 0 FROM [sales]");
  const auto figures = Figures(
      "WITH m AS (SELECT month, SUM(sales) s FROM facts GROUP BY 1) "
      "SELECT 'all', (SELECT AVG(s) FROM (SELECT s FROM m ORDER BY s LIMIT 2 OFFSET 5)), "
      "(SELECT (SUM(s * s) - SUM(s) * SUM(s) / COUNT(*)) / (COUNT(*) - 1) FROM m), "
      "(SELECT (SUM(s * s) - SUM(s) * SUM(s) / COUNT(*)) / COUNT(*) FROM m)");
  const auto& expected = figures.at("all");
  EXPECT_NEAR(result.Item(0)->value.GetR8(), expected[0], 1e-6 * expected[0]);
  EXPECT_NEAR(result.Item(1)->value.GetR8(), std::sqrt(expected[1]), 1e-6 * std::sqrt(expected[1]));
  EXPECT_NEAR(result.Item(2)->value.GetR8(), std::sqrt(expected[2]), 1e-6 * std::sqrt(expected[2]));
  EXPECT_NEAR(result.Item(3)->value.GetR8(), expected[1], 1e-6 * expected[1]);
}

TEST_F(FoodMartReports, NonEmptyCrossJoinOfFamiliesAndCities) {
  const Cellset result = Run(
      "SELECT NonEmptyCrossJoin([Product].[Family].Members, [Store].[City].Members) ON 0 FROM [sales] "
      "WHERE [Measures].[Unit Sales]");
  const auto figures = Figures("SELECT family || '/' || city, SUM(units) FROM facts GROUP BY 1");
  const auto& positions = result.Axes()[0].positions;
  ASSERT_EQ(positions.size(), figures.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const std::string key = positions[i].members[0].caption.ToUtf8() + "/" + positions[i].members[1].caption.ToUtf8();
    SCOPED_TRACE(key);
    ASSERT_EQ(figures.count(key), 1u);
    EXPECT_NEAR(result.Item(static_cast<int>(i))->value.GetR8(), figures.at(key)[0], 1e-6);
  }
}

// Each case: the MDX set, and SQL giving the expected captions in order, one a row.
TEST_F(FoodMartReports, DrillingTheProductTree) {
  const std::string families = "SELECT DISTINCT family FROM facts ORDER BY 1";
  const std::string tree =
      "SELECT name FROM (SELECT DISTINCT family AS f, '' AS d, family AS name FROM facts UNION "
      "SELECT DISTINCT family, department, department FROM facts) ORDER BY f, d";
  struct Case {
    const char* mdx;
    std::string sql;
  } cases[] = {
      {"DrilldownLevel([Product].[Family].Members)", tree},
      {"DrilldownMember([Product].[Family].Members, {[Product].[Drink]})",
       "SELECT name FROM (SELECT DISTINCT family AS f, '' AS d, family AS name FROM facts UNION "
       "SELECT DISTINCT family, department, department FROM facts WHERE family = 'Drink') ORDER BY f, d"},
      {"DrilldownLevelTop([Product].[Family].Members, 2, [Product].[Family], [Measures].[Unit Sales])",
       "SELECT name FROM (SELECT DISTINCT family AS f, 0 AS r, family AS name FROM facts UNION ALL "
       "SELECT f, r, d FROM (SELECT family f, department d, ROW_NUMBER() OVER (PARTITION BY family ORDER BY SUM(units) "
       "DESC) r FROM facts GROUP BY 1, 2) WHERE r <= 2) ORDER BY f, r"},
      {"DrillupLevel(DrilldownLevel([Product].[Family].Members))", families},
      {"DrillupMember(DrilldownLevel([Product].[Family].Members), [Product].[Family].Members)", families},
      {"ToggleDrillState(DrilldownLevel([Product].[Family].Members), [Product].[Family].Members)", families},
      {"ToggleDrillState([Product].[Family].Members, [Product].[Family].Members)", tree},
      {"Hierarchize(Descendants([Product].[All Product], [Product].[Department], SELF_AND_BEFORE), POST)",
       "SELECT name FROM (SELECT DISTINCT family AS f, 1 AS k, department AS d, department AS name FROM facts UNION "
       "SELECT DISTINCT family, 2, '', family FROM facts UNION SELECT 'zzz', 3, '', 'All Product') ORDER BY f, k, d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mdx);
    const Cellset result = Run(std::string("SELECT ") + c.mdx + " ON 0 FROM [sales]");
    std::vector<std::string> captions, expected;
    for (std::size_t i = 0; i < result.Axes()[0].positions.size(); ++i) captions.push_back(Caption(result, 0, i));
    for (const auto& row : Rows(c.sql)) expected.push_back(row[0]);
    EXPECT_EQ(captions, expected);
  }
}

// Every member's unique name turns back into the member, dimension by dimension.
TEST_F(FoodMartReports, StrToMemberRoundTrips) {
  for (const char* dimension : {"Time", "Product", "Store", "Gender"}) {
    SCOPED_TRACE(dimension);
    const Cellset members = Run(std::string("SELECT [") + dimension + "].Members ON 0 FROM [sales]");
    std::string set = "{";
    std::vector<std::string> names;
    for (const CellsetPosition& position : members.Axes()[0].positions) {
      names.push_back(position.members[0].unique_name.ToUtf8());
      std::string quoted;
      for (char ch : names.back()) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      set += std::string(set.size() > 1 ? ", " : "") + "StrToMember(\"" + quoted + "\")";
    }
    ASSERT_GT(names.size(), 2u);
    const Cellset again = Run("SELECT " + set + "} ON 0 FROM [sales]");
    ASSERT_EQ(again.Axes()[0].positions.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(again.Axes()[0].positions[i].members[0].unique_name.ToUtf8(), names[i]);
    }
  }
  try {
    Run("SELECT {StrToMember(\"[Store].[All Store].[USA].[Atlantis]\")} ON 0 FROM [sales]");
    ADD_FAILURE() << "no error";
  } catch (const MdxError& error) {
    EXPECT_NE(std::string(error.what()).find("[Store].[All Store].[USA].[Atlantis]"), std::string::npos) << error.what();
  }
}

TEST_F(FoodMartReports, StoreCityProperties) {
  const Cellset result = Run(
      "WITH MEMBER [Measures].[Type] AS '[Store].CurrentMember.Properties(\"Store Type\")'\n"
      "SELECT {[Measures].[Type]} ON 0,\n"
      "[Store].[City].Members DIMENSION PROPERTIES [Store].[City].[Store Type], [Store Name], MEMBER_CAPTION ON 1 "
      "FROM [sales]");
  std::map<std::string, std::pair<std::string, std::string>> expected;
  for (const auto& row : Rows("SELECT store_city, store_type, store_name FROM store WHERE store_id IN "
                              "(SELECT store_id FROM sales_fact_1997)")) {
    expected[row[0]] = {row[1], row[2]};
  }
  const auto& rows = result.Axes()[1].positions;
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string city = Caption(result, 1, i);
    SCOPED_TRACE(city);
    const auto& properties = rows[i].members[0].properties;
    ASSERT_EQ(properties.size(), 3u);
    EXPECT_EQ(properties[0].first.ToUtf8(), "Store Type");
    EXPECT_EQ(properties[0].second.GetString().ToUtf8(), expected.at(city).first);
    EXPECT_EQ(properties[1].second.GetString().ToUtf8(), expected.at(city).second);
    EXPECT_EQ(properties[2].second.GetString().ToUtf8(), city);
    EXPECT_EQ(result.Item(static_cast<int>(i))->formatted_value.ToUtf8(), expected.at(city).first);
  }
}

}  // namespace
}  // namespace pelmaris::olap::mdx
