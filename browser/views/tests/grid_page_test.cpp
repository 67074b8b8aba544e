// The grid's page and export lines from real cellsets, its link commands and the axis
// normalisation of a refresh.
#include <gtest/gtest.h>

#include "browser/document/CommandIds.h"
#include "browser/document/tests/browser_test_support.h"
#include "browser/views/GridPage.h"
#include "browser/views/HtmlText.h"

namespace {

using browser_test::BrowserTest;
using browser_test::VectorSource;

class GridPageTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    doc_ = OpenDocument(browser_test::BuildSalesCube(folder_));
    doc_->SetViewType(1, false);
  }
  // One refresh; the page body, failing the test when the pane would keep its old page.
  // The body in UTF-8 as the pane gets it, made on the query's worker.
  std::string Refresh() {
    std::string body_utf8;
    const std::optional<CString> body = RefreshGridPage(*doc_, &body_utf8);
    EXPECT_TRUE(body.has_value()) << (MessageTexts().empty() ? "" : MessageTexts().back().ToUtf8());
    EXPECT_EQ(body_utf8, body ? body->ToUtf8() : std::string());
    return body_utf8;
  }
  std::string ExportScript() {
    // UTF-16LE with a byte-order mark: keep the ASCII bytes.
    std::string bytes = browser_test::ReadBytes(browser_test::PathOf(doc_->GetExportScriptPath()));
    std::string text;
    for (size_t pos = 2; pos < bytes.size(); pos += 2) text += bytes[pos];
    return text;
  }

  browser_test::TempFolder folder_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
};

struct LayoutCase {
  const char16_t* rows;
  const char16_t* columns;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

TEST_F(GridPageTest, LayoutsOfZeroOneAndTwoAxes) {
  const std::vector<LayoutCase> cases = {
      {kAxisEmpty, kAxisEmpty, {"<td bgcolor=white align=center valign=center>82</td>"}, {"rows="}},
      {u"[Store].[All Stores]", kAxisEmpty,
       {"<span class=r>1.\u00a0</span>", "href=\"HOME2.HTM#rows=%5bStore%5d.%5bAll%20Stores%5d.%5bUSA%5d\"",
        "href=\"HOME2.HTM#rowfilter=", "<strong>All Stores</strong>"},
       {"click to drill up", "<span class=r>4.", "<img"}},
      // Cities lie on the last level: leaves, with no drill link but their filter icon.
      {u"[Store].[All Stores].[USA]", kAxisEmpty,
       {"click to drill up", "HOME.HTM#rows=%5bStore%5d.%5bAll%20Stores%5d\"", "rowspan=3",
        "<a class=f href=\"HOME2.HTM#rowfilter=%5bStore%5d.%5bAll%20Stores%5d.%5bUSA%5d.%5bSeattle%5d\""},
       {"HOME2.HTM#rows="}},
      {kAxisEmpty, u"[Time].[All Time]",
       {"href=\"HOME2.HTM#columns=%5bTime%5d.%5bAll%20Time%5d.%5b1997%5d\"", "colfilter="},
       {"<span class=r>"}},
      {u"[Store].[All Stores]", u"[Time].[All Time]",
       {"bgcolor=darkgray", "HOME2.HTM#columns=", "HOME2.HTM#rows=", "<span class=r>3."}, {}},
  };
  for (const LayoutCase& layout : cases) {
    SCOPED_TRACE(CString(layout.rows).ToUtf8() + " / " + CString(layout.columns).ToUtf8());
    doc_->m_State.m_strRows = layout.rows;
    doc_->m_State.m_strColumns = layout.columns;
    const std::string page = Refresh();
    for (const std::string& text : layout.present) EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    for (const std::string& text : layout.absent) EXPECT_EQ(page.find(text), std::string::npos) << text << "\n" << page;
  }
}

// A city read from its source as "Ko", NUL, "šice": the page holds it whole, marked where the
// NUL stood, with every row and figure after it, and no NUL that would end the page there.
TEST_F(GridPageTest, ANulInACaptionKeepsThePageWhole) {
  const std::u16string city(u"Ko\0\u0161ice", 7);
  browser_test::VectorSource rows({u"city", u"kind", u"sales"}, {{city, u"Shop", u"5"}, {u"Praha", u"Shop", u"7"}});
  pelmaris::olap::testing::BuildAndOpen(
      folder_,
      u"CREATE CUBE [Cities] ( DIMENSION [City],LEVEL [All Cities] TYPE ALL ,LEVEL [City] "
      u",DIMENSION [Kind],LEVEL [All Kinds] TYPE ALL ,LEVEL [Kind] ,MEASURE [Sales] FUNCTION SUM TYPE DBTYPE_R8)",
      u"INSERT INTO [Cities]([City].[City],[Kind].[Kind],Measures.[Sales]) SELECT city,kind,sales FROM [t]", rows,
      "cities.cub");
  doc_ = OpenDocument(CString((folder_.Path() / "cities.cub").string()));
  doc_->SetViewType(1, false);
  doc_->m_State.m_strRows = u"[City].[All Cities]";
  const std::string body = Refresh();
  const std::string page = MakeGridDocument(body, 1);
  EXPECT_EQ(page, MakeGridDocument(CString(body), 1).ToUtf8());
  EXPECT_EQ(page.find('\0'), std::string::npos);
  for (const char* text : {"Ko\uFFFD\u0161ice", "Praha", ">5<", ">7<", ">12<", "</table>", "</html>"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
  }
}

TEST_F(GridPageTest, ExportLinesCarryCaptionsAndExactValues) {
  doc_->m_State.m_strRows = u"[Store].[All Stores]";
  doc_->m_State.m_strColumns = u"[Time].[All Time]";
  Refresh();
  const std::string script = ExportScript();
  for (const char* line : {"Set objXL = CreateObject(\"Excel.Application\")", "line=2", "objXL.Cells(1,col)=\"1997\"",
                           "objXL.Cells(line,1)=\"USA\"", "objXL.Cells(line,col)=30", "objXL.Visible = True"}) {
    EXPECT_NE(script.find(line), std::string::npos) << line << "\n" << script;
  }
  EXPECT_EQ(ExportNumberText(1234567.0), CString(u"1234567"));
  EXPECT_EQ(ExportNumberText(0.1), CString(u"0.1"));
}

TEST_F(GridPageTest, RankFollowsTheSetting) {
  doc_->m_State.m_strRows = u"[Store].[All Stores]";
  doc_->m_State.m_strColumns = kAxisEmpty;
  doc_->m_bShowRank = 0;
  EXPECT_EQ(Refresh().find("<span class=r>"), std::string::npos);
}

// The refresh's clean-ups neither add history nor clear the favorite's name, and an empty
// rows text is an empty axis, not a broken query.
TEST_F(GridPageTest, NormalisationKeepsHistoryAndName) {
  doc_->m_State.m_strName = u"Mine";
  doc_->m_State.m_strRows = u"";
  doc_->m_State.m_strColumns = u"";
  doc_->m_State.m_strSubrows = u"";
  const int history = doc_->GetHistoryCount();
  const std::string page = Refresh();
  EXPECT_NE(page.find(">82<"), std::string::npos);
  EXPECT_EQ(doc_->GetHistoryCount(), history);
  EXPECT_EQ(doc_->GetStateName(), CString(u"Mine"));
  EXPECT_EQ(doc_->GetSubrowsAxis(), CString(kAxisEmpty));
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(GridPageTest, OtherViewTypesAndBadQueriesKeepThePage) {
  doc_->SetViewType(2, false);
  EXPECT_FALSE(RefreshGridPage(*doc_).has_value());
  doc_->SetViewType(1, false);
  doc_->m_State.m_strRows = u"[Store].[All Stores]";
  doc_->SetFilter(u"[Time].[All Time].[2050]", true, true);  // no such member: the query fails
  EXPECT_FALSE(RefreshGridPage(*doc_).has_value());
  ASSERT_FALSE(MessageTexts().empty());
  EXPECT_EQ(MessageTexts().back().Left(16), CString(u"Invalid query:\r\n"));
}

// A cube of one dimension has a table too: kept from the pane, the table went on showing the
// cube opened before it.
TEST_F(GridPageTest, ACubeOfOneDimensionShowsItsTable) {
  VectorSource rows({u"id", u"amount"}, {{u"1234567890123456789", u"10.5"}, {u"1234567890123456790", u"20"}});
  pelmaris::olap::testing::BuildAndOpen(folder_,
                                        u"CREATE CUBE [Numbers] ( DIMENSION [Id],LEVEL [All Id] TYPE ALL ,LEVEL [Id] "
                                        u",MEASURE [Amount] FUNCTION SUM TYPE DBTYPE_R8)",
                                        u"INSERT INTO [Numbers]([Id].[Id],Measures.[Amount]) SELECT id,amount FROM [t]",
                                        rows, "numbers.cub");
  doc_ = OpenDocument(CString((folder_.Path() / "numbers.cub").string()));
  doc_->SetViewType(1, false);
  const std::string page = Refresh();
  for (const char* text : {"1234567890123456789", "1234567890123456790", "<strong>All Id</strong>", "30.5"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
  }
}

TEST_F(GridPageTest, NoCubeGivesAnEmptyPage) {
  doc_->DeleteContents();
  EXPECT_EQ(RefreshGridPage(*doc_), std::optional<CString>(CString()));
}

TEST_F(GridPageTest, LinkCommands) {
  EXPECT_EQ(LinkCommandOf(u"res://brisova/HOME2.HTM#rows=%5bStore%5d.%5bAll%20Stores%5d"),
            std::optional<CString>(u"rows=[Store].[All Stores]"));
  EXPECT_FALSE(LinkCommandOf(u"res://brisova/HOME2.HTM").has_value());

  const int history = doc_->GetHistoryCount();
  EXPECT_TRUE(RunGridLink(*doc_, u"rows=[Store].[All Stores].[USA]"));
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Store].[All Stores].[USA]"));
  EXPECT_EQ(doc_->GetHistoryCount(), history + 1);

  EXPECT_TRUE(RunGridLink(*doc_, u"rowfilter=[Store].[All Stores].[USA].[Seattle]"));
  EXPECT_EQ(doc_->GetRowsAxis(), CString(kAxisEmpty));
  ASSERT_EQ(doc_->GetFilterCount(), 1);
  EXPECT_EQ(doc_->GetFilterMember(0), CString(u"[Store].[All Stores].[USA].[Seattle]"));
  EXPECT_EQ(doc_->GetHistoryCount(), history + 2);  // one entry for the filter icon's click
  doc_->OnCommand(ID_HISTORY_PREVIOUS);
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Store].[All Stores].[USA]"));
  EXPECT_EQ(doc_->GetFilterCount(), 0);

  EXPECT_FALSE(RunGridLink(*doc_, u"top"));
  EXPECT_FALSE(IsGridLink(u"measure=1"));
}

TEST(HtmlTextTest, EscapesMarkupAndQuotes) {
  EXPECT_EQ(HtmlText(u"A<b>&\"c\"'"), CString(u"A&lt;b&gt;&amp;&quot;c&quot;&#39;"));
  EXPECT_EQ(ScriptText(u"say \"hi\"\r\nthere"), CString(u"say \"\"hi\"\"\" & vbCrLf & \"there"));
}

// Texts added to a page or script in place come out as the whole-text forms, after what was there.
TEST(HtmlTextTest, AddedTextsMatchTheWholeTextForms) {
  const char16_t nul_inside[] = {u'a', 0, u'b'};
  for (const CString& text : {CString(u"Customer 12"), CString(u"O'Brien & <Sons>"), CString(u"say \"hi\""),
                              CString(u"line\r\nbreak\ttab"), CString(u"\u00c9cole \u0142\u00f3d\u017a"),
                              CString(nul_inside, 3), CString(u"bell\u0007\u0085"), CString()}) {
    std::u16string page = u"<td>";
    AppendHtmlText(page, text);
    EXPECT_EQ(CString(page), u"<td>" + HtmlText(text)) << text.ToUtf8();
    std::u16string script = u"x=\"";
    AppendScriptText(script, text);
    EXPECT_EQ(CString(script), u"x=\"" + ScriptText(text)) << text.ToUtf8();
  }
  std::u16string script = u"=";
  AppendExportNumberText(script, -1234.5e-7);
  EXPECT_EQ(CString(script), u"=" + ExportNumberText(-1234.5e-7));
}

}  // namespace
