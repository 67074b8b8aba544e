// End to end on the sample: the cube built as the demo builds it, opened in the main window,
// Store on rows from the field list, drilled to USA and CA by the grid's links; every value the
// page shows equals SQLite's sum over the same CSV files, and the export reaches a workbook.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/tokenzr.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>

#include "browser/document/CommandIds.h"
#include "browser/views/ui/MainFrame.h"
#include "browser/views/ui/TableView.h"
#include "platform/core/process.h"
#include "platform/olap/tests/foodmart_data.h"
#include "platform/olap/tests/olap_test_support.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/wx_text.h"
#include "browser/document/AddToFavoritesDlg.h"
#include "browser/views/ui/tests/browser_window_test_support.h"
#include "browser/document/tests/foodmart_sample.h"

namespace {

namespace fs = std::filesystem;
using pelmaris::ui::testing::ClickLink;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;

constexpr const char* kFacts =
    " FROM sales_fact_1997 f JOIN store s ON s.store_id = f.store_id JOIN time_by_day t ON t.time_id = f.time_id"
    " WHERE CAST(t.the_year AS INTEGER) = 1997";

// Caption (column A) -> number (column B) of the first worksheet of an exported workbook.
std::map<std::string, double> WorkbookPairs(const fs::path& book) {
  std::vector<std::string> strings;
  const std::string shared = browser_window_test::PackagePart(book, "xl/sharedStrings.xml");
  const std::regex item("<si><t[^>]*>([^<]*)</t></si>");
  for (auto it = std::sregex_iterator(shared.begin(), shared.end(), item); it != std::sregex_iterator(); ++it) {
    strings.push_back((*it)[1]);
  }
  std::map<std::string, double> pairs;
  const std::string sheet = browser_window_test::PackagePart(book, "xl/worksheets/sheet1.xml");
  const std::regex row("<c r=\"A(\\d+)\"[^>]*t=\"s\"[^>]*><v>(\\d+)</v></c><c r=\"B\\1\"[^>]*><v>([^<]+)</v></c>");
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), row); it != std::sregex_iterator(); ++it) {
    const std::size_t index = std::stoul((*it)[2]);
    if (index < strings.size()) pairs[strings[index]] = std::stod((*it)[3]);
  }
  return pairs;
}

class FoodMartGrid : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sample_ = new browser_test::FoodMartSample({"sales_fact_1997", "time_by_day", "store"}); }
  static void TearDownTestSuite() { delete sample_; }
  static std::map<std::string, double> Sql(const std::string& select, const std::string& rest) {
    return sample_->Sql(select + kFacts + rest);
  }
  void TearDown() override { browser_window_test::StopBrowser(); }
  void Open(const CString& cube) {
    frame_ = &browser_window_test::StartBrowserWindow(cube);
    doc_ = browser_window_test::StartedDocument();
  }
  // Caption -> shown value of the vertical grid: the header text (rank stripped) and the
  // value cell after it.
  std::map<std::string, double> GridCells(pelmaris::ui::HtmlPane& pane) {
    const wxString script =
        "(function(){var out=[];var rows=document.querySelectorAll('tr');for(var i=0;i<rows.length;i++){"
        "var cells=rows[i].querySelectorAll('td.h,td.v');if(cells.length<2)continue;"
        "var name=cells[cells.length-2].innerText.replace(/^\\s*\\d+\\.\\u00a0/,'').trim();"
        "out.push(name+'\\t'+cells[cells.length-1].innerText.replace(/,/g,''));}return out.join('\\n');})()";
    std::map<std::string, double> cells;
    wxStringTokenizer lines(pane.RunScript(script).value_or(""), "\n");
    while (lines.HasMoreTokens()) {
      const wxString line = lines.GetNextToken();
      double value = 0;
      if (line.AfterFirst('\t').ToCDouble(&value)) cells[line.BeforeFirst('\t').utf8_string()] = value;
    }
    return cells;
  }
  void ExpectGrid(pelmaris::ui::HtmlPane& pane, const std::map<std::string, double>& expected) {
    std::map<std::string, double> shown;
    PumpUntil([&] {
      shown = GridCells(pane);
      return shown.size() >= expected.size() && shown.count(expected.begin()->first);
    });
    for (const auto& [caption, value] : expected) {
      SCOPED_TRACE(caption);
      ASSERT_TRUE(shown.count(caption));
      EXPECT_NEAR(shown.at(caption), value, 0.006);  // the page shows two decimals
    }
  }

  static inline browser_test::FoodMartSample* sample_ = nullptr;
  CPelmarisReaderDoc* doc_ = nullptr;
  CMainFrame* frame_ = nullptr;
};

TEST_F(FoodMartGrid, StoreDrilledToCaliforniaMatchesSqlite) {
  ASSERT_EQ(sample_->BuildExit(), 102) << sample_->BuildLog();
  Open(sample_->Cube());
  const auto& names = doc_->m_MeasureNames;
  doc_->SetMeasureIndex(static_cast<int>(std::find(names.begin(), names.end(), CString(u"Store Sales")) - names.begin()),
                        false);
  frame_->RouteCommand(ID_VIEW_TABLE);
  pelmaris::ui::HtmlPane& fields = frame_->GetProjectView().GetPane();
  pelmaris::ui::HtmlPane& grid = static_cast<CTableView*>(frame_->GetResultView(1))->GetPane();
  const CString store = doc_->m_Dimensions.FindByName(u"Store")->GetUniqueName();
  const auto href = [](const char16_t* page, const char16_t* command, const CString& value) {
    return pelmaris::ui::ToWx(CString(page) + u"#" + command + u"=" + CPelmarisReaderDoc::EncodeLinkValue(value));
  };
  ASSERT_TRUE(PumpUntil([&] { return ClickLink(fields, href(u"HOME.HTM", u"rows", store)); }));
  ExpectGrid(grid, Sql("SELECT s.store_country, SUM(f.store_sales)", " GROUP BY 1"));

  ASSERT_TRUE(PumpUntil([&] { return ClickLink(grid, href(u"HOME2.HTM", u"rows", store + u".[USA]")); }));
  ExpectGrid(grid, Sql("SELECT s.store_state, SUM(f.store_sales)", " AND s.store_country = 'USA' GROUP BY 1"));

  ASSERT_TRUE(PumpUntil([&] { return ClickLink(grid, href(u"HOME2.HTM", u"rows", store + u".[USA].[CA]")); }));
  ExpectGrid(grid, Sql("SELECT s.store_city, SUM(f.store_sales)", " AND s.store_state = 'CA' GROUP BY 1"));
  pelmaris::ui::testing::Screenshot("browser_foodmart_ca");
}

// The rest of a user's session on the sample: the charts of California's cities, the export
// of the grid, a favorite, and a new window on the cube (as after a restart) showing it.
TEST_F(FoodMartGrid, ChartsExportAndAFavoriteThatOutlivesTheWindow) {
  ASSERT_EQ(sample_->BuildExit(), 102) << sample_->BuildLog();
  const CString cube = sample_->Cube();
  Open(cube);
  const auto& names = doc_->m_MeasureNames;
  doc_->SetMeasureIndex(static_cast<int>(std::find(names.begin(), names.end(), CString(u"Store Sales")) - names.begin()),
                        false);
  const CString california = doc_->m_Dimensions.FindByName(u"Store")->GetUniqueName() + u".[USA].[CA]";
  doc_->SetRowsAxis(california, true);
  const auto cities = Sql("SELECT s.store_city, SUM(f.store_sales)", " AND s.store_state = 'CA' GROUP BY 1");

  frame_->RouteCommand(ID_VIEW_COLUMNS);
  Pump(1500);
  pelmaris::ui::testing::Screenshot("browser_foodmart_ca_bar");
  frame_->RouteCommand(ID_VIEW_PIE);
  Pump(1500);
  pelmaris::ui::testing::Screenshot("browser_foodmart_ca_pie");

  frame_->RouteCommand(ID_VIEW_TABLE);
  pelmaris::ui::HtmlPane& grid = static_cast<CTableView*>(frame_->GetResultView(1))->GetPane();
  ExpectGrid(grid, cities);
  // Export to Excel from the ribbon's menu: the workbook holds the same numbers.
  const fs::path temp = fs::path(pelmaris::core::GetLocalAppDataFolder().ToUtf8()) / "Pelmaris" / "Temp";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(temp, error)) {
    if (entry.path().extension() == ".xlsx") fs::remove(entry.path());
  }
  pelmaris::ui::CMFCRibbonBar1& ribbon = frame_->GetRibbon();
  const wxRect excel = ribbon.GetButtonRect(ID_EXCEL);
  pelmaris::ui::testing::InPopup(
      [&] { pelmaris::ui::testing::Click(ribbon.FindButtonBar(ID_EXCEL), excel.GetPosition() + wxPoint(excel.width / 2, excel.height / 2)); },
      [](const std::vector<pelmaris::ui::testing::PopupItem>& items) { return static_cast<int>(items.size()) - 1; });
  fs::path book;
  for (const auto& entry : fs::directory_iterator(temp, error)) {
    if (entry.path().extension() == ".xlsx") book = entry.path();
  }
  ASSERT_FALSE(book.empty());
  const std::map<std::string, double> pairs = WorkbookPairs(book);
  for (const auto& [city, value] : cities) {
    SCOPED_TRACE(city);
    ASSERT_TRUE(pairs.count(city));
    EXPECT_NEAR(pairs.at(city), value, 1e-6);
  }

  // A favorite, then the window closed and the cube opened anew.
  pelmaris::ui::testing::WhenModal([](wxWindow* dialog) {
    auto* name = pelmaris::ui::KindOf<wxTextCtrl>(dialog->FindWindow(CAddToFavoritesDlg::IDC_NAME));
    pelmaris::ui::testing::Click(name);
    pelmaris::ui::testing::TypeText(name, "California");
    pelmaris::ui::testing::Click(dialog->FindWindow(IDOK));
  });
  frame_->RouteCommand(ID_ADD_TO_FAVORITES);
  Open(cube);
  EXPECT_EQ(doc_->GetStateName(), CString(u"California"));
  EXPECT_EQ(doc_->GetRowsAxis(), california);
  ExpectGrid(static_cast<CTableView*>(frame_->GetResultView(1))->GetPane(), cities);
  pelmaris::ui::testing::Screenshot("browser_foodmart_reopened");
}

}  // namespace
