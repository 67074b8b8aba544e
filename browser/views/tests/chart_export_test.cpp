// The charts' export scripts run by the real script host and its spreadsheet stand-in: the
// workbook holds the chart's cells and a bar or pie chart.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "browser/document/tests/browser_test_support.h"
#include "browser/views/ColumnChartLoad.h"
#include "browser/views/PieChart.h"
#include "browser/views/tests/chart_test_support.h"
#include "platform/core/process.h"

namespace {

using browser_test::BrowserTest;
using browser_test::PackagePart;
namespace fs = std::filesystem;

class ChartExportTest : public BrowserTest {
 protected:
  // Runs the document's export command and returns the workbook it made.
  fs::path Export(CPelmarisReaderDoc& doc) {
    const fs::path temp = browser_test::TestHome() / "data" / "Pelmaris" / "Temp";
    // Workbooks left by earlier exports are deleted first, so one found after the command must
    // come from this call. The folder has to exist already, because directory_iterator throws for
    // a missing one.
    for (const auto& entry : fs::directory_iterator(temp)) {
      if (entry.path().extension() == ".xlsx") fs::remove(entry.path());
    }
    doc.OnExportToExcel();  // waits for the host
    for (const auto& entry : fs::directory_iterator(temp)) {
      if (entry.path().extension() == ".xlsx") return entry.path();
    }
    // An empty path tells the test that the export made no workbook.
    return {};
  }
  browser_test::TempFolder folder_;
  chart_test::FixedMetrics metrics_;
};

TEST_F(ChartExportTest, BarAndPieWorkbooks) {
  auto doc = OpenDocument(browser_test::BuildSalesCube(folder_));
  doc->SetRowsAxis(u"[Store].[All Stores]", false);
  doc->SetColumnsAxis(u"[Time].[All Time]", false);
  CColumnChart bar;
  ASSERT_TRUE(LoadColumnChart(*doc, bar));
  const fs::path bar_book = Export(*doc);
  // On failure the generated script is printed, since the fault may lie in its text.
  ASSERT_FALSE(bar_book.empty()) << browser_test::ReadBytes(browser_test::PathOf(doc->GetExportScriptPath()));
  EXPECT_NE(PackagePart(bar_book, "xl/charts/chart1.xml").find("<c:barDir val=\"bar\"/>"), std::string::npos);
  // A cell's text may be stored in the shared table or in the sheet itself, so both parts are
  // searched.
  const std::string strings = PackagePart(bar_book, "xl/sharedStrings.xml") + PackagePart(bar_book, "xl/worksheets/sheet1.xml");
  EXPECT_NE(strings.find("USA"), std::string::npos);
  EXPECT_NE(strings.find("1997"), std::string::npos);

  // Only this load lies between the two exports, so the pie workbook shows that the export follows
  // the chart loaded last. Export deletes the bar workbook, which is why its checks come first.
  CPieChart pie(200);
  ASSERT_TRUE(pie.LoadData(*doc, metrics_.Measure()));
  const fs::path pie_book = Export(*doc);
  ASSERT_FALSE(pie_book.empty());
  EXPECT_NE(PackagePart(pie_book, "xl/charts/chart1.xml").find("<c:pieChart>"), std::string::npos);
}

TEST_F(ChartExportTest, QuotedMeasureAndCaptionsSurviveTheScript) {
  // Each name tries one hazard: markup and quotes, a line break, a noncharacter, and half of a
  // surrogate pair.
  std::vector<std::vector<std::u16string>> rows = {
      {u"A<b>&\"c\"", u"3"}, {u"two\r\nlines", u"4.5"}, {u"not XML \xFFFF" u" end", u"6"}, {u"half \xD800 a pair", u"7"}};
  browser_test::VectorSource source({u"name", u"net"}, rows);
  pelmaris::olap::testing::BuildAndOpen(
      folder_, u"CREATE CUBE [Odd] ( DIMENSION [Product],LEVEL [All Products] TYPE ALL ,LEVEL [Name] "
               u",MEASURE [Net \"sales\"] FUNCTION SUM TYPE DBTYPE_R8)",
      u"INSERT INTO [Odd]([Product].[Name],Measures.[Net \"sales\"]) SELECT name,net FROM [t]", source, "odd.cub");
  auto doc = OpenDocument(CString((folder_ / "odd.cub").string()));
  doc->SetRowsAxis(u"[Product].[All Products]", false);
  CColumnChart bar;
  ASSERT_TRUE(LoadColumnChart(*doc, bar));
  // No columns axis was set, so the bars have no series and the measure's name titles the data.
  ASSERT_EQ(bar.m_bHasSeries, 0);
  const fs::path book = Export(*doc);
  ASSERT_FALSE(book.empty()) << browser_test::ReadBytes(browser_test::PathOf(doc->GetExportScriptPath()));
  const std::string sheet = PackagePart(book, "xl/sharedStrings.xml") + PackagePart(book, "xl/worksheets/sheet1.xml");
  // Angle brackets and the ampersand are escaped, while quotes may stand as they are in element
  // text.
  EXPECT_NE(sheet.find("<t>A&lt;b&gt;&amp;\"c\"</t>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("4.5"), std::string::npos) << sheet;
  // Characters XML cannot hold go out as the format's escapes, in the cells and the chart's copy.
  EXPECT_NE(sheet.find("not XML _xFFFF_ end"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("half _xD800_ a pair"), std::string::npos) << sheet;
  const std::string chart = PackagePart(book, "xl/charts/chart1.xml");
  for (const std::string& part : {sheet, chart}) {
    // These bytes are U+FFFF and the lone surrogate U+D800 in UTF-8; either would make the part
    // invalid XML.
    EXPECT_EQ(part.find("\xEF\xBF\xBF"), std::string::npos);
    EXPECT_EQ(part.find("\xED\xA0\x80"), std::string::npos);
  }
  EXPECT_NE(chart.find("<c:tx><c:v>Net \"sales\"</c:v></c:tx>"), std::string::npos) << chart;
}

}  // namespace
