// Rendering dashboards over the FoodMart cube built by the real designer program: tables,
// charts, the page, the run log, and the page in a real browser.
#include <gtest/gtest.h>

#include <cairo.h>

#include <regex>

#include "dashboard/engine/ChartFetch.h"
#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/ReportQuery.h"
#include "dashboard/engine/TableReport.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "dashboard/engine/tests/foodmart_cube.h"
#include "platform/core/clock.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/open_cubes.h"
#include "platform/core/tests/missing_peer.h"

namespace {

// Shared set-up for the tests below, which build a document in memory and then take one of three
// routes. They turn a single report into table HTML through Table, fetch a single chart's data
// with FetchChartSeries, or run the whole document by RenderAll or by saving and reopening it. The
// helpers keep queries and expected markup in the tests themselves.
class FoodMartDashboard : public testing::Test {
 protected:
  void SetUp() override {
    cube_ = FoodMartCubePath();
    // A fatal assertion in SetUp makes gtest skip the test body, so no test goes on to query with
    // an empty cube path.
    ASSERT_FALSE(cube_.IsEmpty()) << "the FoodMart cube could not be built";
  }

  // Adds a report with the least it needs to run and returns a plain pointer to it. The document's
  // array takes ownership, so the pointer must not be deleted or used after the document is gone.
  // An empty cube argument means the fixture's cube; the failure test passes other paths. Callers
  // may set further values on the returned report, such as the palette, the image name or another
  // position.
  CMyReport* AddReport(CDashboardDoc& doc, const char16_t* type, const CString& name, const CString& mdx,
                       const CString& cube = {}) {
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_REPORT_TYPE, type);
    report->SetValue(IDS_NAME, name);
    report->SetValue(IDS_CUBE_PATH, cube.IsEmpty() ? cube_ : cube);
    report->SetValue(IDS_MDX_QUERY, mdx);
    report->SetValue(IDS_POSITION, u"main_row1");
    report->RefreshProperties();
    // The local pointer is empty after the move, so the report is reached again through the index
    // that Add returns.
    return doc.m_arrReports[doc.m_arrReports.Add(std::move(report))];
  }

  // Builds one report's table with no variables defined. The check is not fatal: on failure the
  // report's own error text is printed and whatever HTML exists is still returned, so the caller's
  // comparisons run too.
  static std::string Table(CMyReport& report) {
    VariableMap variables;
    EXPECT_TRUE(BuildTableHtml(variables, &report)) << report.m_strError.ToUtf8();
    return report.m_strTableHtml.ToUtf8();
  }

  // Finds the non-overlapping matches from left to right, so results can be compared in document
  // order. A pattern with a group yields the group's text, as "rowspan=(\\d+)>" yields "2"; one
  // without yields the whole match, which is enough for counting. Only the first group is read.
  static std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    // The iterator keeps a pointer to the expression, so it has to be a named object that outlives
    // the loop.
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it) {
      // The match size counts the whole match as entry 0, so more than 1 means that the pattern
      // has a group.
      found.push_back(it->size() > 1 ? (*it)[1].str() : it->str());
    }
    return found;
  }

  // Constructed with the fixture, so it already exists when SetUp asks for the cube.
  TempHome home;
  CString cube_;
};

// A decoded PNG's size, or {0, 0}.
std::pair<int, int> PngSize(const CString& path) {
  // Cairo returns a surface object even when the file is missing or unreadable, so failure shows
  // in the status rather than as a null pointer, and the destroy call below is right in both
  // cases.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.ToUtf8().c_str());
  std::pair<int, int> size{0, 0};
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    size = {cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
  }
  cairo_surface_destroy(surface);
  return size;
}

}  // namespace

// A single axis is laid out downwards, each member heading its own row. Two axes give a grid, and
// no axis gives the bare value with no table around it.
TEST_F(FoodMartDashboard, TablesOfOneTwoAndNoAxes) {
  CDashboardDoc doc;
  doc.DeleteContents();
  CMyReport& one = *AddReport(doc, u"Table Report", u"Measures",
                              u"SELECT {[Measures].[Unit Sales],[Measures].[Store Sales],[Measures].[Store Cost]} ON COLUMNS "
                              u"FROM [sales]");
  const std::string one_axis = Table(one);
  EXPECT_EQ(Matches(one_axis, "rowspan=(\\d+)>"), (std::vector<std::string>{"1", "1", "1"}));
  EXPECT_EQ(Matches(one_axis, "rowspan=1>([^<]*)</td>"),
            (std::vector<std::string>{"Unit Sales", "Store Sales", "Store Cost"}));
  // Value cells are told from heading cells by their right alignment; the text is the cube's
  // formatted value, not the raw number.
  EXPECT_EQ(Matches(one_axis, "<td align=right nowrap[^>]*>([^<]*)</td>")[0], "266,773.00");
  // Searching backwards from position 0 can only match at the very start, so this is a "starts
  // with" check. It pins the opening markup exactly, including attribute order and style text.
  EXPECT_EQ(one_axis.rfind("<table cellpadding=2 style=\"border-style:none;border-collapse:collapse\"><tr><td bgcolor=\"#a6caf0\" "
                           "style=\"font-family:Verdana;font-size:10pt;font-weight:Normal;color:#000000;border-style:solid;"
                           "border-width:1px;border-color:#000000\" rowspan=1>Unit Sales</td>",
                           0),
            0u)
      << one_axis;

  CMyReport& two = *AddReport(doc, u"Table Report", u"Cross join",
                              u"SELECT {[Measures].[Unit Sales],[Measures].[Store Sales]} ON COLUMNS, "
                              u"{([Gender].[Female],[Time].[All Time].[1997].[Q1]),([Gender].[Female],[Time].[All Time].[1997].[Q2]),"
                              u"([Gender].[Male],[Time].[All Time].[1997].[Q1])} ON ROWS FROM [sales]");
  const std::string two_axes = Table(two);
  // Row headings in document order: Female covers the two rows Q1 and Q2, then come Q1, Q2, Male
  // and Q1 with one row each.
  EXPECT_EQ(Matches(two_axes, "<td [^>]*rowspan=(\\d+)>"), (std::vector<std::string>{"2", "1", "1", "1", "1"}));
  // The heading row holds a corner as wide as the two row dimensions, then one cell for each
  // measure.
  EXPECT_EQ(Matches(two_axes, "colspan=(\\d+)"), (std::vector<std::string>{"2", "1", "1"}));
  // One heading row plus three row tuples make 4 rows; three tuples by two measures make 6 value
  // cells.
  EXPECT_EQ(Matches(two_axes, "<tr>").size(), 4u);
  EXPECT_EQ(Matches(two_axes, "<td align=right").size(), 6u);

  CMyReport& none = *AddReport(doc, u"Table Report", u"Bare", u"SELECT FROM [sales] WHERE ([Measures].[Unit Sales])");
  EXPECT_EQ(Table(none), "266,773.00");
}

// A top/bottom report pasted from the browser adds its total under a reserved member name:
// the table and the chart read it as "Total", as the browser's grid does.
TEST_F(FoodMartDashboard, PastedTopBottomTotalReadsTotal) {
  CDashboardDoc doc;
  doc.DeleteContents();
  // Shared by all three queries. The set keeps the single best gender by unit sales: of 266,773
  // units Female has 131,558, which leaves 135,215 for Male, so Male is the member expected before
  // the total.
  const CString with = u"WITH\r\nSET [__MY07AZE458SET__] AS 'TopCount([Gender].[All Gender].Children,1,([Measures].[Unit Sales]))'"
                       u"\r\nMEMBER [Gender].[__TOTSD323SF243AL__] as 'Aggregate([__MY07AZE458SET__])'\r\n";
  CMyReport& one = *AddReport(doc, u"Table Report", u"Top one",
                              with + u"SELECT\r\n{[__MY07AZE458SET__],[__TOTSD323SF243AL__]} ON 0\r\n FROM [sales]"
                                     u"\r\nWHERE\r\n([Measures].[Unit Sales])");
  EXPECT_EQ(Matches(Table(one), "rowspan=1>([^<]*)</td>"), (std::vector<std::string>{"Male", "Total"}));
  CMyReport& two = *AddReport(doc, u"Table Report", u"Top one by year",
                              with + u"SELECT\r\n{[Measures].[Unit Sales]} ON 0,\r\n"
                                     u"{[__MY07AZE458SET__],[__TOTSD323SF243AL__]} ON 1\r\nFROM [sales]");
  // The column heading "Unit Sales" carries a colspan instead of a rowspan, so the pattern picks
  // up the row captions alone.
  EXPECT_EQ(Matches(Table(two), "rowspan=1>([^<]*)</td>"), (std::vector<std::string>{"Male", "Total"}));

  VariableMap variables;
  CMyReport& chart = *AddReport(doc, u"Bar Report", u"Top one chart", with + u"SELECT\r\n{[Measures].[Unit Sales]} ON 0,\r\n"
                                                                              u"{[__MY07AZE458SET__],[__TOTSD323SF243AL__]} ON 1\r\nFROM [sales]");
  ASSERT_TRUE(FetchChartSeries(variables, &chart)) << chart.m_strError.ToUtf8();
  // Fatal, because the next line indexes the second category.
  ASSERT_EQ(chart.m_arrCategories.GetSize(), 2);
  EXPECT_EQ(chart.m_arrCategories[1]->m_strLabel, CString(u"Total"));
}

// Captions and formatted values come from the cube: markup in them shows as text, in the
// header cells, the value cells and the bare value alike.
TEST_F(FoodMartDashboard, TableTextsFromDataAreEscaped) {
  CDashboardDoc doc;
  doc.DeleteContents();
  // Both sources of text carry markup: the member's name and its format. Quoted parts of the
  // format are literal, so 131558 is formatted as <i>131,558& before the table escapes it.
  const CString with = u"WITH MEMBER [Measures].[Net & <b>Gross</b>] AS '[Measures].[Unit Sales]', "
                       u"FORMAT_STRING = '\"<i>\"#,##0\"&\"' ";
  CMyReport& two = *AddReport(doc, u"Table Report", u"Markup",
                              with + u"SELECT {[Measures].[Net & <b>Gross</b>]} ON COLUMNS, "
                                     u"{[Gender].[Female]} ON ROWS FROM [sales]");
  const std::string table = Table(two);
  EXPECT_NE(table.find(">Net &amp; &lt;b&gt;Gross&lt;/b&gt;</td>"), std::string::npos) << table;
  EXPECT_NE(table.find(">&lt;i&gt;131,558&amp;</td>"), std::string::npos) << table;
  // The table's own markup has no bold tag, so one found here could only come from the member
  // name.
  EXPECT_EQ(table.find("<b>"), std::string::npos) << table;

  CMyReport& none = *AddReport(doc, u"Table Report", u"Bare markup",
                               with + u"SELECT FROM [sales] WHERE ([Measures].[Net & <b>Gross</b>])");
  EXPECT_EQ(Table(none), "&lt;i&gt;266,773&amp;");
}

TEST_F(FoodMartDashboard, ChartDataOfOneAndTwoAxes) {
  CDashboardDoc doc;
  doc.DeleteContents();
  VariableMap variables;
  // Two axes: every category has a point per column; a failed calculation is no number (empty
  // points); with two palette colours the third series takes the first again.
  CMyReport& two = *AddReport(doc, u"Bar Report", u"Families",
                              u"WITH MEMBER [Measures].[Broken] AS '[Measures].[Unit Sales] / 0' "
                              u"SELECT {[Measures].[Broken],[Measures].[Unit Sales],[Measures].[Sales Count]} ON COLUMNS, "
                              u"{[Product].[All Product].Children} ON ROWS FROM [sales]");
  // Colours go by column position, not by the points that hold a number: the empty Broken point
  // still uses up 255, so Unit Sales gets 65280.
  two.SetValue(IDS_BARS_PALETTE, u"255;65280");
  ASSERT_TRUE(FetchChartSeries(variables, &two)) << two.m_strError.ToUtf8();
  EXPECT_TRUE(two.m_bSeries);
  ASSERT_EQ(two.m_arrCategories.GetSize(), 3);
  EXPECT_EQ(two.m_arrCategories[0]->m_strLabel, CString(u"Drink"));
  for (const auto& category : two.m_arrCategories) {
    ASSERT_EQ(category->m_arrPoints.GetSize(), 3);
    EXPECT_TRUE(category->m_arrPoints[0]->m_bEmpty);
    EXPECT_FALSE(category->m_arrPoints[1]->m_bEmpty);
    EXPECT_EQ(category->m_arrPoints[1]->m_strSeriesCaption, CString(u"Unit Sales"));
    // The caption is the text to show, while the key is the member's unique name.
    EXPECT_EQ(category->m_arrPoints[1]->m_strSeriesKey, CString(u"[Measures].[Unit Sales]"));
    EXPECT_EQ(category->m_arrPoints[0]->m_color, 255u);
    EXPECT_EQ(category->m_arrPoints[1]->m_color, 65280u);
    EXPECT_EQ(category->m_arrPoints[2]->m_color, 255u);
    EXPECT_FALSE(category->m_arrPoints[2]->m_bEmpty);
  }
  // One axis: a category without a number has no point.
  CMyReport& one = *AddReport(doc, u"Line Report", u"Measures",
                              u"WITH MEMBER [Measures].[Broken] AS '[Measures].[Unit Sales] / 0' "
                              u"SELECT {[Measures].[Broken],[Measures].[Unit Sales]} ON COLUMNS FROM [sales]");
  ASSERT_TRUE(FetchChartSeries(variables, &one));
  EXPECT_FALSE(one.m_bSeries);
  ASSERT_EQ(one.m_arrCategories.GetSize(), 2);
  EXPECT_EQ(one.m_arrCategories[0]->m_arrPoints.GetSize(), 0);
  ASSERT_EQ(one.m_arrCategories[1]->m_arrPoints.GetSize(), 1);
  // With one axis there is no column member to name the series, so a fixed key stands in for it.
  EXPECT_EQ(one.m_arrCategories[1]->m_arrPoints[0]->m_strSeriesKey, CString(u"<simple>"));
  EXPECT_DOUBLE_EQ(one.m_arrCategories[1]->m_arrPoints[0]->m_value, 266773);
  // No axis: no category, and the fetch succeeds.
  CMyReport& none = *AddReport(doc, u"Column Report", u"Total", u"SELECT FROM [sales]");
  EXPECT_TRUE(FetchChartSeries(variables, &none));
  EXPECT_EQ(none.m_arrCategories.GetSize(), 0);
}

// Five reports, of which only index 1 can succeed. The others fail at different stages: parsing
// the query, finding the cube file, opening a file that is not a cube, and exceeding the pie's
// limit on positions.
TEST_F(FoodMartDashboard, FailedReportsAreLoggedAndTheOthersRender) {
  CDashboardDoc doc;
  // The checks below address reports by the order in which they were added, 0 to 4, so the list
  // has to start empty.
  doc.DeleteContents();
  WriteBytes(home.File("not_a_cube.cub"), "just some text\n");
  AddReport(doc, u"Bar Report", u"Bad MDX", u"SELEKT nothing");
  AddReport(doc, u"Table Report", u"Good", u"SELECT {[Measures].[Unit Sales]} ON COLUMNS FROM [sales]");
  AddReport(doc, u"Pie Report", u"No cube", u"SELECT {[Measures].[Unit Sales]} ON COLUMNS FROM [sales]",
            home.File("missing.cub"));
  AddReport(doc, u"Line Report", u"Not a cube", u"SELECT {[Measures].[Unit Sales]} ON COLUMNS FROM [sales]",
            home.File("not_a_cube.cub"));
  // Cities, categories and two genders are multiplied together, so more than 500 city and category
  // pairs are enough to pass 1000 positions.
  AddReport(doc, u"Pie Report", u"Too many slices",
            u"SELECT CrossJoin(CrossJoin(Descendants([Store].[All Store], [Store].[City]), "
            u"Descendants([Product].[All Product], [Product].[Category])), {[Gender].[Female],[Gender].[Male]}) ON COLUMNS "
            u"FROM [sales]");
  VariableMap variables;
  doc.RenderAll(variables, home.File("task.log"));
  const std::string log = ReadBytes(home.File("task.log"));
  // Captures the report name, but only where a non-empty message follows on the same line and ends
  // in CR LF. The good report must be absent, and the failures must appear in report order.
  const auto entries = Matches(log, "Report \"([^\"]+)\": [^\r\n]+\r\n");
  EXPECT_EQ(entries, (std::vector<std::string>{"Bad MDX", "No cube", "Not a cube", "Too many slices"})) << log;
  EXPECT_NE(log.find("Report \"Too many slices\": The pie query returns more than 1000 positions.\r\n"), std::string::npos);
  // A message that brought its own line break would leave an empty line in the log.
  EXPECT_EQ(log.find("\r\n\r\n"), std::string::npos);
  EXPECT_NE(log.find("missing.cub"), std::string::npos) << log;
  // Index 1 is the good table, checked by its page below; index 4 was checked by its exact log
  // line above.
  for (int index : {0, 2, 3}) {
    EXPECT_FALSE(doc.m_arrReports[index]->m_strError.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(doc.m_arrReports[index]->m_strImagePath.ToUtf8()));
  }
  const std::string page = ReadBytes(doc.m_strTempFolder + u"/result.htm");
  EXPECT_NE(page.find("Unit Sales"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(doc.m_arrReports[1]->m_strPagePath.ToUtf8()));
}

// The first document lives in its own block and is destroyed before the second one opens, so
// everything checked afterwards has come through the saved file.
TEST_F(FoodMartDashboard, SavedDashboardOpensAndRendersEveryReport) {
  const CString path = home.File("sales.dashboard");
  {
    CDashboardDoc doc;
    doc.DeleteContents();
    // The pie and the line chart are moved to main_row2, so the page needs a second row.
    doc.m_dashboard.SetValueByName(u"main:Number of Rows", u"2");
    AddReport(doc, u"Table Report", u"Sales by country",
              u"SELECT {[Time].[All Time].[1997]} ON COLUMNS, {[Store].[All Store].Children} ON ROWS FROM [sales] "
              u"WHERE ([Measures].[Store Sales])");
    CMyReport* bar = AddReport(doc, u"Bar Report", u"Units by family",
                               u"SELECT {[Measures].[Unit Sales]} ON COLUMNS, {[Product].[All Product].Children} ON ROWS "
                               u"FROM [sales]");
    // The space is deliberate input: it must survive in the file name on disk and become %20 in
    // the page's image link.
    bar->SetValue(IDS_IMAGE_FILENAME, u"bar [pelmarisvariable:day]");
    bar->SetValue(IDS_DISPLAY_LEGEND, u"1");
    CMyReport* pie = AddReport(doc, u"Pie Report", u"Units by gender",
                               u"SELECT {[Gender].[Female],[Gender].[Male]} ON COLUMNS FROM [sales] WHERE ([Measures].[Unit Sales])");
    pie->SetValue(IDS_IMAGE_FILENAME, u"pie_[pelmarisvariable:day]");
    pie->SetValue(IDS_POSITION, u"main_row2");
    CMyReport* line = AddReport(doc, u"Line Report", u"Sales by month",
                                u"SELECT {[Measures].[Store Sales]} ON COLUMNS, "
                                u"{Descendants([Time].[All Time].[1997], [Time].[Month])} ON ROWS FROM [sales]");
    line->SetValue(IDS_IMAGE_FILENAME, u"line_[pelmarisvariable:day]");
    line->SetValue(IDS_POSITION, u"main_row2");
    auto day = std::make_unique<CVariable>();
    day->m_strName = u"day";
    day->m_nKind = kVariableDate;
    // The variable is stored as a reference to the current day, not as a date. The clock is fixed
    // only after saving, so the names expected below show that the day is worked out on opening.
    day->m_strReferenceDate = u"Today";
    day->m_strDateFormat = u"%Y-%m-%d";
    doc.m_arrVariables.Add(std::move(day));
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }
  const auto clock = pelmaris::core::FixedClock::AtLocal(2024, 5, 17, 9);
  // Must be in place before the document opens, since opening resolves the day that goes into the
  // file names. The clock object is declared first and so is destroyed after this scope ends.
  pelmaris::core::ScopedClock scoped(clock);
  CDashboardDoc doc;
  // Opening also renders: no separate render call follows, yet the pages and pictures are expected
  // straight away.
  ASSERT_TRUE(doc.OnOpenDocument(path));
  const CString folder = doc.m_strTempFolder;
  for (const char* name : {"result.htm", "bar 2024-05-17.htm", "pie_2024-05-17.htm", "line_2024-05-17.htm"}) {
    EXPECT_TRUE(std::filesystem::exists((folder + u"/" + CString(name)).ToUtf8())) << name;
  }
  for (const auto& report : doc.m_arrReports) EXPECT_TRUE(report->m_strError.IsEmpty()) << report->m_strError.ToUtf8();
  EXPECT_TRUE(std::filesystem::exists(doc.m_arrReports[0]->m_strPagePath.ToUtf8()));

  // The table's figures are the engine's own for the same query.
  const auto cube = pelmaris::olap::mdx::OpenCubeOfConnection(pelmaris::olap::mdx::CubeConnectionString(cube_));
  const auto direct = pelmaris::olap::mdx::ExecuteQuery(
      *cube, "SELECT {[Time].[All Time].[1997]} ON COLUMNS, {[Store].[All Store].Children} ON ROWS FROM [sales] WHERE "
             "([Measures].[Store Sales])");
  std::vector<std::string> expected;
  // With a single column, cell ordinals simply run down the rows, which is the order of the value
  // cells in the HTML, so the two lists can be compared directly.
  for (std::size_t cell = 0; cell < direct.CellCount(); ++cell) expected.push_back(direct.Item(static_cast<int>(cell))->formatted_value.ToUtf8());
  EXPECT_EQ(Matches(doc.m_arrReports[0]->m_strTableHtml.ToUtf8(), "<td align=right nowrap[^>]*>([^<]*)</td>"), expected);

  // Pictures: the laid-out size, named through the variable.
  for (int index = 1; index < 4; ++index) {
    // Index 0 is the table, which has no picture. A picture that cannot be decoded comes back as 0
    // by 0 and fails the size checks.
    const CMyReport& report = *doc.m_arrReports[index];
    const auto [width, height] = PngSize(report.m_strImagePath);
    EXPECT_GT(width, 100) << report.m_strImagePath.ToUtf8();
    EXPECT_GT(height, 100);
  }
  EXPECT_EQ(doc.m_arrReports[1]->m_strImageFileName, CString(u"bar 2024-05-17.png"));
  // Three product families, two genders and the twelve months of 1997, in the order the reports
  // were added before saving.
  EXPECT_EQ(doc.m_arrReports[1]->m_arrCategories.GetSize(), 3);
  EXPECT_EQ(doc.m_arrReports[2]->m_arrSlices.GetSize(), 2);
  EXPECT_EQ(doc.m_arrReports[3]->m_arrCategories.GetSize(), 12);
  const std::string page = ReadBytes(folder + u"/result.htm");
  EXPECT_NE(page.find("src=\"bar%202024-05-17.png\""), std::string::npos);

  // The page in a real browser: every picture loads and the table has its rows.
  if (!std::filesystem::exists("/usr/bin/chromium")) PELMARIS_MISSING_PEER("chromium");
  // The script waits for the load event, when each image has either loaded or failed; a broken one
  // has a natural width of 0. It leaves its findings as text in the pre element, where the dumped
  // document can be searched for them.
  const std::string probe =
      "<pre id=probe></pre><script>window.addEventListener('load', function () {"
      "var out = []; var images = document.images;"
      "for (var i = 0; i < images.length; i++) out.push(images[i].complete && images[i].naturalWidth > 0 ? 'loaded' : 'broken');"
      "out.push('rows=' + document.querySelectorAll('td table tr td table tr').length);"
      "document.getElementById('probe').textContent = out.join(';'); });</script>";
  // Written beside result.htm so that the page's relative image links still resolve.
  WriteBytes(folder + u"/check.htm", page + probe);
  pelmaris::core::ProcessOptions options;
  // Dumping the DOM prints the document after its scripts have run, which is how the probe's text
  // gets out. The profile folder and HOME both point into the test's own home.
  options.argv = {u"/usr/bin/chromium", u"--headless", u"--no-sandbox", u"--disable-gpu",
                  u"--user-data-dir=" + home.File("chromium"), u"--virtual-time-budget=5000", u"--dump-dom",
                  u"file://" + folder + u"/check.htm"};
  options.environment = {{u"HOME", home.Folder()}};
  options.stdout_file = home.File("dom.html");
  options.stderr_file = home.File("chromium.err");
  pelmaris::core::Process chromium;
  ASSERT_TRUE(chromium.Start(options));
  chromium.Wait();
  const std::string dom = ReadBytes(home.File("dom.html"));
  // The browser writes attributes back with quotes, so the pattern needs id="probe" although the
  // probe was written without them; the same goes for align="right" below.
  const auto probe_text = Matches(dom, "<pre id=\"probe\">([^<]*)</pre>");
  ASSERT_EQ(probe_text.size(), 1u) << dom.substr(0, 2000);
  // Three times "loaded;" is 21 characters, and the "ro" of "rows=" makes 23, so this proves
  // exactly three images, all loaded. The row count itself only appears in the failure message.
  EXPECT_EQ(probe_text[0].substr(0, 23), "loaded;loaded;loaded;ro") << probe_text[0];
  EXPECT_EQ(Matches(dom, "<td align=\"right\"").size(), expected.size()) << probe_text[0];
}
