/*
 * Checks how dashboard templates become HTML: tags replaced by property values and variables,
 * groups laid out as nested tables, and reports rendered into portlets that fill the groups. The
 * page tests set a template, call RefreshProperties, set the resulting properties by name,
 * generate the page and compare the file that was written. The report tests call RenderReport
 * directly and look at the names, paths and portlet it leaves on the report. Log appending and the
 * page of a new document are covered too. Each test works inside its own TempHome.
 */
#include <gtest/gtest.h>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/AppendToLog.h"
#include "dashboard/engine/ReportRenderer.h"
#include "dashboard/engine/tests/engine_test_support.h"

namespace {

// The portlet HTML is set by hand, so GenerateDashboardPage can place the report without a render.
// The document owns the report; the returned pointer is only borrowed.
CMyReport* AddPlacedReport(CDashboardDoc& doc, const CString& position, const CString& portlet) {
  auto report = std::make_unique<CMyReport>();
  report->SetValue(IDS_POSITION, position);
  report->m_strPortletHtml = portlet;
  return doc.m_arrReports[doc.m_arrReports.Add(std::move(report))];
}

// Takes the page from the path the generator left on the dashboard, so it must run after a page
// was written. The three bytes checked and cut off are the UTF-8 byte order mark.
std::string PageText(const CDashboardDoc& doc) {
  const std::string bytes = ReadBytes(doc.m_dashboard.m_strPagePath);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  return bytes.substr(3);
}

}  // namespace

TEST(DashboardPage, GroupRowsHoldTheirReportsSideBySide) {
  // Declared before the document: the XDG variables point into the temporary folder before the
  // document is constructed, and the folder goes only after the document is destroyed.
  TempHome home;
  CDashboardDoc doc;
  doc.DeleteContents();
  doc.m_dashboard.SetValue(IDS_TEMPLATE, u"<body>[pelmarisgroup:main]</body>");
  // Reads the template's tags into properties such as "main:Number of Rows", so the template has
  // to be set first.
  doc.m_dashboard.RefreshProperties();
  doc.m_dashboard.SetValueByName(u"main:Number of Rows", u"2");
  // Positions match without regard to case, so "main_row1" and "MAIN_ROW1" share the first row.
  // The group has two rows: "main_row7" has no place and its report is left out, and row 2 stays
  // an empty cell.
  AddPlacedReport(doc, u"main_row1", u"<b>one</b>");
  AddPlacedReport(doc, u"MAIN_ROW1", u"<b>two</b>");
  AddPlacedReport(doc, u"main_row7", u"<b>nowhere</b>");
  VariableMap variables;
  doc.GenerateDashboardPage(variables);
  EXPECT_EQ(PageText(doc),
            "<body><table border=0 cellspacing=0 cellpadding=0>"
            "<tr><td valign =top align=left><table border=0 cellspacing=0 cellpadding=3><tr>"
            "<td valign=top align=left><b>one</b></td><td valign=top align=left><b>two</b></td></tr></table></td></tr>"
            "<tr><td valign =top align=left></td></tr></table></body>");

  // In a vertical group, reports of one column stack in rows of the inner table. They keep the
  // document's order: "one" comes first although its position is set last.
  doc.m_dashboard.SetValueByName(u"main:Orientation", u"vertical");
  doc.m_dashboard.SetValueByName(u"main:Number of Columns", u"1");
  doc.m_arrReports[1]->SetValue(IDS_POSITION, u"main_column1");
  doc.m_arrReports[0]->SetValue(IDS_POSITION, u"main_column1");
  doc.GenerateDashboardPage(variables);
  EXPECT_EQ(PageText(doc),
            "<body><table border=0 cellspacing=0 cellpadding=0><tr><td valign =top align=left>"
            "<table border=0 cellspacing=0 cellpadding=3><tr><td valign=top align=left><b>one</b></td></tr>"
            "<tr><td valign=top align=left><b>two</b></td></tr></table></td></tr></table></body>");
}

TEST(DashboardPage, TagsAndVariablesAreReplaced) {
  TempHome home;
  CDashboardDoc doc;
  doc.DeleteContents();
  doc.m_dashboard.SetValue(IDS_TEMPLATE,
                           u"[pelmariscolor:back|#FF0000] [pelmaristext:title|T] [pelmarisvariable:who] "
                           u"[pelmarisvariable:nobody] [pelmarisgroup:main|x] [pelmarisgroup:main]");
  doc.m_dashboard.RefreshProperties();
  doc.m_dashboard.SetValueByName(u"main:Orientation", u"Diagonal");
  doc.m_dashboard.SetValueByName(u"General:title", u"Q & A");
  VariableMap variables;
  // A variable's value may itself hold a tag: this one is expanded in turn, which gives the second
  // "Q & A". The unknown variable "nobody" keeps its tag.
  variables.SetAt(u"who", u"[pelmaristext:title]");
  doc.GenerateDashboardPage(variables);
  // A group tag with a "|" part stays; an unknown orientation leaves an empty table.
  EXPECT_EQ(PageText(doc),
            "#ff0000 Q & A Q & A [pelmarisvariable:nobody] [pelmarisgroup:main|x] "
            "<table border=0 cellspacing=0 cellpadding=0></table>");
  EXPECT_TRUE(doc.m_dashboard.HasProperty(u"main:Padding"));
}

TEST(ReportRendering, PortletTemplateAndPageOfAReport) {
  TempHome home;
  CMyReport report;
  report.SetValue(IDS_REPORT_TYPE, u"395");
  // The variable is replaced before the file names are made. On disk the name keeps its space and
  // "#"; in the src attribute they become %20 and %23, since a bare "#" would start a URL
  // fragment.
  report.SetValue(IDS_IMAGE_FILENAME, u"sales [pelmarisvariable:month]#1");
  report.SetValue(IDS_PORTLET_TEMPLATE, u"[pelmaristext:Title|Sales]|[pelmariscolor:Back]|[pelmarisreport][pelmarisreport]");
  report.RefreshProperties();
  report.SetValueByName(u"Portlet:Title", u"Revenue");
  // Colours given as numbers hold red in the lowest byte: 255 is 0x0000FF and comes out as
  // #ff0000.
  report.SetValueByName(u"Portlet:Back", u"255");
  VariableMap variables;
  variables.SetAt(u"month", u"2024-05");
  ASSERT_TRUE(RenderReport(&report, home.Folder(), &variables));
  EXPECT_EQ(report.m_strPagePath, home.File("sales 2024-05#1.htm"));
  EXPECT_EQ(report.m_strImageFileName, CString(u"sales 2024-05#1.png"));
  const std::string portlet = "Revenue|#ff0000|<img border=0 src=\"sales%202024-05%231.png\">"
                              "<img border=0 src=\"sales%202024-05%231.png\">";
  EXPECT_EQ(report.m_strPortletHtml.ToUtf8(), portlet);
  EXPECT_EQ(ReadBytes(report.m_strPagePath),
            "\xEF\xBB\xBF<html><body background=\"res://dashboard/background.gif\">" + portlet + "</body></html>");
  // An empty template shows only the report.
  report.SetValue(IDS_PORTLET_TEMPLATE, u"");
  ASSERT_TRUE(RenderReport(&report, home.Folder(), &variables));
  EXPECT_EQ(report.m_strPortletHtml.ToUtf8(), "<img border=0 src=\"sales%202024-05%231.png\">");
}

TEST(ReportRendering, ImageNamesThatLeaveTheFolderAreRefused) {
  TempHome home;
  // The third name looks harmless until its variable is replaced by a value ending in a line
  // break, so the check has to see the expanded name.
  const char16_t* names[] = {u"../outside", u"a/b", u"[pelmarisvariable:v]", u""};
  for (const char16_t* name : names) {
    SCOPED_TRACE(CString(name).ToUtf8());
    CMyReport report;
    report.SetValue(IDS_REPORT_TYPE, u"393");
    report.SetValue(IDS_NAME, u"Sales");
    report.SetValue(IDS_IMAGE_FILENAME, name);
    report.m_strPortletHtml = u"previous";
    VariableMap variables;
    variables.SetAt(u"v", u"x\r\n");
    // Rendering goes to "out", so "../outside" would land in the home folder itself, where the
    // last check looks for it.
    EXPECT_FALSE(RenderReport(&report, home.File("out"), &variables));
    EXPECT_NE(report.m_strError.Find(u"is not a plain file name"), -1);
    EXPECT_EQ(report.m_strPortletHtml, CString(u"previous"));
    // Publishing reads these paths: none may be made from a refused name.
    EXPECT_EQ(report.m_strImagePath, CString());
    EXPECT_EQ(report.m_strPagePath, CString());
  }
  EXPECT_FALSE(std::filesystem::exists(home.Path() / "outside.htm"));
}

TEST(DashboardPage, VariableValuesAreTextInThePages) {
  TempHome home;
  CDashboardDoc doc;
  doc.DeleteContents();
  // The title without its ".dashboard" ending becomes the projectname variable, which carries the
  // markup into both the page and the portlet.
  doc.SetTitle(u"<img src=x onerror=alert(1)>.dashboard");
  doc.m_dashboard.SetValue(IDS_TEMPLATE, u"<h1>[pelmarisvariable:projectname]</h1>[pelmarisgroup:main]");
  doc.m_dashboard.RefreshProperties();
  doc.m_dashboard.SetValueByName(u"main:Number of Rows", u"1");
  auto report = std::make_unique<CMyReport>();
  report->SetValue(IDS_REPORT_TYPE, u"395");
  report->SetValue(IDS_IMAGE_FILENAME, u"chart");
  report->SetValue(IDS_POSITION, u"main_row1");
  report->SetValue(IDS_PORTLET_TEMPLATE, u"<i>[pelmarisvariable:projectname] & \"[pelmarisvariable:code]\"</i>");
  doc.m_arrReports.Add(std::move(report));
  VariableMap variables;
  doc.BuildVariableMap(variables);
  variables.SetAt(u"code", u"a<b>\"c\"");
  doc.RenderAll(variables, CString());
  const std::string page = PageText(doc);
  const std::string name = "&lt;img src=x onerror=alert(1)&gt;";
  EXPECT_EQ(page.find("<img src=x"), std::string::npos) << page;
  EXPECT_EQ(page.rfind("<h1>" + name + "</h1>", 0), 0u) << page;
  // Only the values are escaped, and once: the "&" and quotes of the portlet template stay as
  // written, while the quotes inside the value become &quot;.
  EXPECT_NE(page.find("<i>" + name + " & \"a&lt;b&gt;&quot;c&quot;\"</i>"), std::string::npos) << page;
}

TEST(ReportRendering, LogEntriesAppendWithTheirOwnLineEnds) {
  TempHome home;
  AppendToLog(home.File("run.log"), u"Report \"a\": first\r\n");
  AppendToLog(home.File("run.log"), u"Report \"b\": zweite Größe\r\n");
  // An empty path and a missing folder are both passed over quietly, and the entries already
  // logged stay as they were.
  AppendToLog(u"", u"nowhere");
  AppendToLog(home.File("no/such/folder/run.log"), u"lost");
  EXPECT_EQ(ReadBytes(home.File("run.log")), "Report \"a\": first\r\nReport \"b\": zweite Größe\r\n");
}

TEST(DashboardPage, ANewDocumentWritesTheDefaultPage) {
  TempHome home;
  CDashboardDoc doc;
  // Creating the document already writes its page, so the test reads it without generating one.
  ASSERT_TRUE(doc.OnNewDocument());
  ASSERT_EQ(doc.m_arrVariables.GetSize(), 1);
  EXPECT_EQ(doc.m_arrVariables[0]->m_strName, CString(u"projectname"));
  const std::string page = PageText(doc);
  EXPECT_NE(page.find("<tr><td align=middle bgcolor=#404040>"), std::string::npos) << page;
  EXPECT_NE(page.find("<font size=2 face=verdana color=#ffffff>"), std::string::npos);
  EXPECT_NE(page.find("<strong>Dashboard Title</strong>"), std::string::npos);
  EXPECT_NE(page.find("<table border=0 cellspacing=0 cellpadding=0><tr><td valign =top align=left></td></tr>"), std::string::npos);
  EXPECT_EQ(page.find("[pelmaris"), std::string::npos);
}
