// The sample cube built as the demo builds it (the sample project's program, then the
// designer's unattended build), browsed the way the views' links drive the document, every
// cell checked against SQLite over the same CSV files. The programs run as processes: the
// designer's model has classes named like the browser's own.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "browser/document/AddToFavoritesDlg.h"
#include "browser/document/CommandIds.h"
#include "browser/document/QueryWorker.h"
#include "browser/document/tests/browser_test_support.h"
#include "browser/document/tests/foodmart_sample.h"
#include "platform/core/process.h"
#include "platform/olap/mdx/cellset_objects.h"
#include "platform/olap/tests/foodmart_data.h"

namespace {

using browser_test::BrowserTest;
using Cells = std::map<std::string, double>;

// Joins the 1997 facts to the five tables the tests group or filter by. The text ends inside the
// WHERE clause, so a caller can go on with " AND ..." or a GROUP BY.
constexpr const char* kFacts =
    " FROM sales_fact_1997 f JOIN store s ON s.store_id = f.store_id JOIN time_by_day t ON t.time_id = f.time_id"
    " JOIN customer c ON c.customer_id = f.customer_id JOIN product p ON p.product_id = f.product_id"
    " JOIN product_class pc ON pc.product_class_id = p.product_class_id WHERE CAST(t.the_year AS INTEGER) = 1997";

// Each test makes the document build a query text, runs it on the cube and compares the cells with
// a SQL aggregate over the same data. Both sides are brought to maps with the same string keys, so
// captions in the cube must match the values in the CSV columns.
class FoodMartBrowse : public BrowserTest {
 protected:
  // The build runs two programs, so it is done once and shared by the tests of the suite. The
  // tables named are the ones kFacts joins.
  static void SetUpTestSuite() {
    browser_test::TestHome();
    sample_ = new browser_test::FoodMartSample(
        {"sales_fact_1997", "time_by_day", "product", "product_class", "store", "customer"});
  }
  static void TearDownTestSuite() { delete sample_; }
  void SetUp() override {
    BrowserTest::SetUp();
    // 102 is the build's code for success with warnings. A failed ASSERT in SetUp also keeps the
    // test body from running without a document.
    ASSERT_EQ(sample_->BuildExit(), 102) << sample_->BuildLog();
    cube_ = sample_->Cube();
    doc_ = OpenDocument(cube_);
    const auto& names = doc_->m_MeasureNames;
    // The measure is looked up by name, and its distance from the start is the index the document
    // wants. The check for end() has to come before that subtraction is used.
    const auto store_sales = std::find(names.begin(), names.end(), CString(u"Store Sales"));
    ASSERT_NE(store_sales, names.end());
    doc_->SetMeasureIndex(static_cast<int>(store_sales - names.begin()), false);
  }

  // key -> value rows of an aggregate query.
  static Cells Sql(const std::string& select, const std::string& where_and_group) {
    return sample_->Sql(select + kFacts + where_and_group);
  }

  // Runs a text as the views do; cells keyed by row caption and column caption ("|" between),
  // the total position as "TOTAL".
  Cells Run(const CString& mdx, std::vector<std::string>* row_order = nullptr) {
    const CellsetQueryResult result = RunCellsetQuery(*doc_, mdx);
    EXPECT_TRUE(result.Succeeded()) << mdx.ToUtf8() << "\n" << result.error.ToUtf8();
    // An EXPECT does not stop the function, so this return keeps a failed query from being read as
    // a cellset.
    if (!result.Succeeded()) return {};
    const auto& cellset =
        *std::dynamic_pointer_cast<pelmaris::olap::mdx::CellsetObject>(result.cellset.GetObject())->Result();
    // A total appears in two forms: as the axis member itself, listed after its children, or as
    // the calculated member that a top function adds. Both become "TOTAL", so expected values need
    // not know which one the text used.
    const auto caption = [](const pelmaris::olap::mdx::CellsetMember& member, const CString& axis_value) {
      if (member.unique_name == axis_value || member.unique_name.Find(u"__TOTSD323SF243AL__") >= 0)
        return std::string("TOTAL");
      return member.caption.ToUtf8();
    };
    Cells cells;
    const auto& axes = cellset.Axes();
    // With two axes, axis 0 holds the columns and axis 1 the rows. With one, the rows are on axis
    // 0, so the outer loop runs once and the inner one walks the rows.
    const bool two_axes = axes.size() == 2;
    const int rows = two_axes ? static_cast<int>(axes[1].positions.size()) : 1;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < static_cast<int>(axes[0].positions.size()); ++column) {
        std::string key =
            caption(axes[0].positions[column].members[0], two_axes ? doc_->GetColumnsAxis() : doc_->GetRowsAxis());
        // The row comes first, as in "Los Angeles|Q1", to match the SQL key store_city || '|' ||
        // quarter.
        if (two_axes) key = caption(axes[1].positions[row].members[0], doc_->GetRowsAxis()) + "|" + key;
        const std::array<int, 2> where{column, row};
        // Coordinates go in axis order, column first. For one axis the span is cut to its first
        // element.
        const auto* cell = cellset.Item(std::span<const int>(where.data(), two_axes ? 2 : 1));
        cells[key] = CPelmarisReaderDoc::VariantToDouble(cell->value);
      }
    }
    // The map sorts its keys, so the order of positions on the axis has to be returned apart from
    // it.
    if (row_order) {
      const auto& order_axis = two_axes ? axes[1] : axes[0];
      for (const auto& position : order_axis.positions)
        row_order->push_back(caption(position.members[0], doc_->GetRowsAxis()));
    }
    return cells;
  }

  static void ExpectSameCells(const Cells& actual, const Cells& expected) {
    // The loop below looks only at expected keys; this comparison of sizes is what catches surplus
    // cells.
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [key, value] : expected) {
      SCOPED_TRACE(key);
      // Must be fatal, because at() throws for a missing key.
      ASSERT_TRUE(actual.count(key));
      // The tolerance is relative, with a small constant that keeps it above zero when the
      // expected value is 0. For 159167.84 it is about 0.00016.
      EXPECT_NEAR(actual.at(key), value, std::abs(value) * 1e-9 + 1e-9);
    }
  }

  // The grid's text (totals) and the chart's (none) of the current rows.
  std::pair<CString, CString> OneAxisTexts() {
    return {doc_->BuildOneAxisQuery(doc_->GetRowsDimension(), doc_->GetRowsAxis(), true),
            doc_->BuildOneAxisQuery(doc_->GetRowsDimension(), doc_->GetRowsAxis(), false)};
  }
  std::pair<CString, CString> TwoAxisTexts() {
    return {doc_->BuildTwoAxisQuery(doc_->GetRowsDimension(), doc_->GetRowsAxis(), doc_->GetColumnsDimension(),
                                    doc_->GetColumnsAxis(), true),
            doc_->BuildTwoAxisQuery(doc_->GetRowsDimension(), doc_->GetRowsAxis(), doc_->GetColumnsDimension(),
                                    doc_->GetColumnsAxis(), false)};
  }
  // Takes the map by value, so the caller's copy stays without a total for the chart comparison.
  static Cells WithTotal(Cells cells, double total) {
    cells["TOTAL"] = total;
    return cells;
  }
  CString Store() { return doc_->m_Dimensions.FindByName(u"Store")->GetUniqueName(); }

  static inline browser_test::FoodMartSample* sample_ = nullptr;
  CString cube_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
};

TEST_F(FoodMartBrowse, DrillDownColumnsAndFilter) {
  EXPECT_EQ(doc_->GetRowsAxis(), doc_->m_Dimensions.GetAt(0)->GetUniqueName());
  doc_->SetRowsAxis(Store(), true);
  doc_->SetRowsAxis(Store() + u".[USA]", true);
  doc_->SetRowsAxis(Store() + u".[USA].[CA]", true);
  const Cells cities = Sql("SELECT s.store_city, SUM(f.store_sales)", " AND s.store_state = 'CA' GROUP BY 1");
  // The fixed figures anchor the SQL side: if the joins lost rows, cube and SQL could otherwise
  // agree on wrong sums.
  EXPECT_NEAR(cities.at("Beverly Hills"), 45750.24, 0.005);
  EXPECT_NEAR(cities.at("Los Angeles"), 54545.28, 0.005);
  EXPECT_NEAR(cities.at("San Diego"), 54431.14, 0.005);
  EXPECT_NEAR(cities.at("San Francisco"), 4441.18, 0.005);
  const double ca = Sql("SELECT 'CA', SUM(f.store_sales)", " AND s.store_state = 'CA'").at("CA");
  // The four cities add up to this: 45750.24 + 54545.28 + 54431.14 + 4441.18 = 159167.84.
  EXPECT_NEAR(ca, 159167.84, 0.005);
  auto [grid, chart] = OneAxisTexts();
  ExpectSameCells(Run(grid), WithTotal(cities, ca));
  ExpectSameCells(Run(chart), cities);

  // Years on columns, then the quarters of 1997.
  const CString time = doc_->m_Dimensions.FindByName(u"Time")->GetUniqueName();
  doc_->SetColumnsAxis(time, true);
  doc_->SetColumnsAxis(time + u".[1997]", true);
  Cells quarters =
      Sql("SELECT s.store_city || '|' || t.quarter, SUM(f.store_sales)", " AND s.store_state = 'CA' GROUP BY 1");
  // The grid shows the chart's cells plus a total column, a total row and the corner. The facts
  // are limited to 1997, so the sums by city found earlier serve as the total column and the
  // state's sum as the corner.
  Cells grid_expected = quarters;
  for (const auto& [city, value] : cities) grid_expected[city + "|TOTAL"] = value;
  for (const auto& [quarter, value] :
       Sql("SELECT t.quarter, SUM(f.store_sales)", " AND s.store_state = 'CA' GROUP BY 1")) {
    grid_expected["TOTAL|" + quarter] = value;
  }
  grid_expected["TOTAL|TOTAL"] = ca;
  std::tie(grid, chart) = TwoAxisTexts();
  ExpectSameCells(Run(grid), grid_expected);
  ExpectSameCells(Run(chart), quarters);

  // A Gender member in the slicer.
  doc_->SetFilter(doc_->m_Dimensions.FindByName(u"Gender")->GetUniqueName() + u".[Female]", false, true);
  std::tie(grid, chart) = TwoAxisTexts();
  ExpectSameCells(Run(chart), Sql("SELECT s.store_city || '|' || t.quarter, SUM(f.store_sales)",
                                  " AND s.store_state = 'CA' AND c.gender = 'F' GROUP BY 1"));

  // The measures on columns, still under the filter.
  doc_->SetColumnsAxis(u"##measures##", true);
  std::tie(grid, chart) = TwoAxisTexts();
  Cells measures;
  // The names become part of the keys, so they must equal the measures' captions. Profit is
  // expected as the difference of the two sums.
  const char* columns[][2] = {{"Unit Sales", "SUM(f.unit_sales)"},
                              {"Store Sales", "SUM(f.store_sales)"},
                              {"Store Cost", "SUM(f.store_cost)"},
                              {"Sales Count", "COUNT(f.unit_sales)"},
                              {"Profit", "SUM(f.store_sales) - SUM(f.store_cost)"}};
  for (const auto& [name, aggregate] : columns) {
    for (const auto& [city, value] : Sql(std::string("SELECT s.store_city || '|") + name + "', " + aggregate,
                                         " AND s.store_state = 'CA' AND c.gender = 'F' GROUP BY 1")) {
      measures[city] = value;
    }
  }
  ExpectSameCells(Run(chart), measures);
}

TEST_F(FoodMartBrowse, TopBottomAndSortMatchOrderedQueries) {
  doc_->SetRowsAxis(Store() + u".[USA].[CA]", true);
  const std::string cities_sql = "SELECT s.store_city, SUM(f.store_sales)";
  // Value comes first in the pair, so sorting ranks by sales from the smallest up, with the city
  // name deciding ties.
  std::vector<std::pair<double, std::string>> ranked;
  for (const auto& [city, value] : Sql(cities_sql, " AND s.store_state = 'CA' GROUP BY 1"))
    ranked.emplace_back(value, city);
  std::sort(ranked.begin(), ranked.end());

  doc_->OnCommand(ID_SORT_DESC);
  std::vector<std::string> order;
  // Uses the chart's text, which has no total that would appear among the cities.
  Run(OneAxisTexts().second, &order);
  std::vector<std::string> expected_order;
  for (auto it = ranked.rbegin(); it != ranked.rend(); ++it) expected_order.push_back(it->second);
  EXPECT_EQ(order, expected_order);

  doc_->SetTopFunction(u"TopCount", u"2");
  const Cells top = Run(OneAxisTexts().second);
  const Cells top_sql = Sql(cities_sql, " AND s.store_state = 'CA' GROUP BY 1 ORDER BY 2 DESC LIMIT 2");
  ExpectSameCells(top, top_sql);
  double top_total = 0;
  for (const auto& [city, value] : top_sql) top_total += value;
  // The total covers just the two cities shown: 54545.28 + 54431.14 = 108976.42, not the state's
  // 159167.84.
  EXPECT_NEAR(Run(OneAxisTexts().first).at("TOTAL"), top_total, top_total * 1e-9);

  // Bottom 20%: the smallest cities until a fifth of the total is reached.
  doc_->OnCommand(ID_BOTTOM_20_PERCENT);
  double total = 0;
  for (const auto& each : ranked) total += each.first;
  Cells bottom_expected;
  double running = 0;
  for (const auto& [value, city] : ranked) {
    // Tested before adding, so the city that crosses the limit is still included. A fifth of
    // 159167.84 is about 31833.57: San Francisco brings 4441.18, Beverly Hills raises that to
    // 50191.42, and the loop stops with these two.
    if (running >= total * 0.2) break;
    bottom_expected[city] = value;
    running += value;
  }
  ExpectSameCells(Run(OneAxisTexts().second), bottom_expected);
}

TEST_F(FoodMartBrowse, SubrowsPromotionAndFavoritesAcrossOpens) {
  // Rows are emptied first, so the axis found there afterwards can only have come from the
  // subrows.
  doc_->SetRowsAxis(u"##empty##", true);
  doc_->SetSubrowsAxis(Store() + u".[USA]", true);
  doc_->PromoteSubrows();
  EXPECT_EQ(doc_->GetRowsAxis(), Store() + u".[USA]");
  const Cells states = Sql("SELECT s.store_state, SUM(f.store_sales)", " AND s.store_country = 'USA' GROUP BY 1");
  ExpectSameCells(Run(OneAxisTexts().second), states);

  for (const char16_t* name : {u"states", u"cities"}) {
    // Moves to Washington before the second favorite is stored, so the two differ and reopening
    // shows which one was applied.
    if (CString(name) == u"cities") doc_->SetRowsAxis(Store() + u".[USA].[WA]", true);
    pelmaris::core::GetHeadlessModalRunner().QueueAnswer(
        IDOK, [name](CDialogLogic& logic) { static_cast<CAddToFavoritesDlg&>(logic).m_strName = name; });
    doc_->OnCommand(ID_ADD_TO_FAVORITES);
  }
  doc_ = OpenDocument(cube_);
  EXPECT_EQ(doc_->GetStateName(), CString(u"states"));  // the first one added is the default
  ExpectSameCells(Run(OneAxisTexts().second), states);
  // The cube is shared by the suite. A favorites file left beside it would apply its default at
  // the next open, and the drill-down test expects the first dimension on rows.
  std::filesystem::remove(browser_test::PathOf(cube_ + u".fv"));
}

}  // namespace
