// The field list's page, its link commands and the filter and top-ten dialogs' logic, on a
// real cube with headless dialog answers.
#include <gtest/gtest.h>

#include "browser/document/CommandIds.h"
#include "browser/document/tests/browser_test_support.h"
#include "browser/views/FilterDlg.h"
#include "browser/views/GridPage.h"
#include "browser/views/HtmlText.h"
#include "browser/views/ProjectPage.h"
#include "browser/views/TopTenDlg.h"

namespace {

using browser_test::BrowserTest;
using pelmaris::core::GetHeadlessModalRunner;

class ProjectPageTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    doc_ = OpenDocument(browser_test::BuildSalesCube(folder_));
    doc_->SetViewType(1, false);
  }
  bool Has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

  browser_test::TempFolder folder_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
};

TEST_F(ProjectPageTest, PageMarksAxesFiltersAndFooter) {
  doc_->m_State.m_strRows = u"[Store].[All Stores].[USA]";
  doc_->m_State.m_strColumns = kAxisEmpty;
  doc_->SetFilter(u"[Time].[All Time].[1997]", true, true);
  const std::string page = BuildProjectPage(*doc_).ToUtf8();
  EXPECT_TRUE(Has(page, "<strong>Measures</strong>"));
  EXPECT_TRUE(Has(page, "href=\"HOME.HTM#measure=1\">Cost</a>"));
  EXPECT_TRUE(Has(page, "HOME.HTM#removerows=%5bStore%5d.%5bAll%20Stores%5d.%5bUSA%5d\"><img title=\"remove as Row "
                        "dimension (hold CTRL key to modify)\""));
  EXPECT_TRUE(Has(page, "Store<BR>&nbsp;USA</td>")) << page;
  EXPECT_TRUE(Has(page, "bgcolor=\"FCEE9D\">Time<BR>&nbsp;1997</td>")) << page;
  EXPECT_TRUE(Has(page, "HOME.HTM#deletefilter=%5bTime%5d.%5bAll%20Time%5d"));
  EXPECT_TRUE(Has(page, "set as Column dimension"));
  EXPECT_FALSE(Has(page, "switch columns and rows"));
  EXPECT_TRUE(Has(page, "K</div>"));
  EXPECT_TRUE(Has(page, (folder_ / "sales.cub").string()));

  doc_->SetViewType(3, false);
  EXPECT_TRUE(Has(BuildProjectPage(*doc_).ToUtf8(), "set as Serie dimension"));
}

TEST_F(ProjectPageTest, LinkCommandsChangeTheState) {
  EXPECT_TRUE(RunProjectLink(*doc_, u"rows=[Store].[All Stores]", false));
  EXPECT_TRUE(RunProjectLink(*doc_, u"columns=[Time].[All Time]", false));
  EXPECT_TRUE(RunProjectLink(*doc_, u"switch", false));
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Time].[All Time]"));
  EXPECT_EQ(doc_->GetColumnsAxis(), CString(u"[Store].[All Stores]"));
  EXPECT_TRUE(RunProjectLink(*doc_, u"measure=1", false));
  EXPECT_EQ(doc_->GetMeasureIndex(), 1);
  EXPECT_TRUE(RunProjectLink(*doc_, u"norows", false));
  EXPECT_EQ(doc_->GetRowsAxis(), CString(kAxisEmpty));
  EXPECT_FALSE(RunProjectLink(*doc_, u"other", false));
}

// CTRL + remove opens the member dialog on the current member; Cancel changes nothing, OK
// takes the chosen member.
TEST_F(ProjectPageTest, ControlRemoveOpensTheMemberDialog) {
  doc_->m_State.m_strRows = u"[Store].[All Stores].[USA]";
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL);
  EXPECT_TRUE(RunProjectLink(*doc_, u"removerows=[Store].[All Stores].[USA]", true));
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Store].[All Stores].[USA]"));
  ASSERT_EQ(GetHeadlessModalRunner().GetShownDialogs().size(), 1u);

  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CFilterDlg&>(logic);
    EXPECT_EQ(dialog.m_strTitle, CString(u"Rows"));
    ASSERT_NE(dialog.m_pSelected, nullptr);
    EXPECT_EQ(dialog.m_pSelected->unique_name, CString(u"[Store].[All Stores].[USA]"));
    dialog.Select(dialog.m_pSelected->parent);
  });
  EXPECT_TRUE(RunProjectLink(*doc_, u"removerows=[Store].[All Stores].[USA]", true));
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Store].[All Stores]"));
}

TEST_F(ProjectPageTest, FilterDialogLoadsLevelsAndGuardsLeaves) {
  CDimension* store = doc_->m_Dimensions.FindByName(u"Store");
  CFilterDlg dialog(doc_.get(), store, u"Rows", 0);
  dialog.m_strInitialMember = u"[Store].[All Stores].[USA].[Portland]";
  ASSERT_TRUE(dialog.OnInitDialog());
  CFilterDlg::TreeItem* root = dialog.GetRoot();
  EXPECT_TRUE(root->bold);
  ASSERT_EQ(root->children.size(), 3u);  // Canada, Mexico, USA
  EXPECT_TRUE(root->children[0]->has_children);
  ASSERT_NE(dialog.m_pSelected, nullptr);
  EXPECT_EQ(dialog.m_pSelected->text, CString(u"Portland"));
  EXPECT_FALSE(dialog.m_pSelected->has_children);  // a city is a leaf
  EXPECT_FALSE(dialog.CanOK());
  EXPECT_FALSE(dialog.IsControlEnabled(IDOK));

  CFilterDlg::TreeItem* usa = CFilterDlg::FindChildItem(*root, u"[Store].[All Stores].[USA]");
  ASSERT_NE(usa, nullptr);
  dialog.Select(usa->children.front().get());  // Portland again, the first city
  dialog.Select(usa);
  EXPECT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.m_strSelectedMember, CString(u"[Store].[All Stores].[USA]"));
  EXPECT_EQ(dialog.m_bHasPrevious, root->children.front().get() != usa);
  EXPECT_EQ(dialog.m_bHasNext, root->children.back().get() != usa);
  dialog.Select(root->children[1].get());
  EXPECT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.m_bHasPrevious, 1);
  EXPECT_EQ(dialog.m_bHasNext, 1);

  dialog.Select(nullptr);
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(MessageTexts().back(), CString(u"Please select a tree item"));
}

TEST_F(ProjectPageTest, EditFilterSetsAndTopRemoves) {
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CFilterDlg&>(logic);
    dialog.Select(dialog.GetRoot()->children.front().get());  // 1997
  });
  EXPECT_TRUE(RunProjectLink(*doc_, u"filter=[Time].[All Time]", false));
  ASSERT_EQ(doc_->GetFilterCount(), 1);
  EXPECT_EQ(doc_->GetFilterMember(0), CString(u"[Time].[All Time].[1997]"));

  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CFilterDlg&>(logic);
    dialog.Select(dialog.GetRoot());
  });
  EXPECT_TRUE(RunProjectLink(*doc_, u"deletefilter=[Time].[All Time]", true));
  EXPECT_EQ(doc_->GetFilterCount(), 0);
}

// A filter set on the dimension that lies on rows is one step of the history: Previous goes
// back to the rows as they were, never to a state with the dimension on rows and in a filter.
TEST_F(ProjectPageTest, AFilterOnTheRowsDimensionIsOneHistoryEntry) {
  doc_->SetRowsAxis(u"[Time].[All Time]", true);
  const int history = doc_->GetHistoryCount();
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CFilterDlg&>(logic);
    dialog.Select(dialog.GetRoot()->children.front().get());  // 1997
  });
  EXPECT_TRUE(RunProjectLink(*doc_, u"filter=[Time].[All Time]", false));
  EXPECT_EQ(doc_->GetHistoryCount(), history + 1);
  EXPECT_EQ(doc_->GetRowsAxis(), CString(kAxisEmpty));
  ASSERT_EQ(doc_->GetFilterCount(), 1);
  doc_->OnCommand(ID_HISTORY_PREVIOUS);
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Time].[All Time]"));
  EXPECT_EQ(doc_->GetFilterCount(), 0);
}

TEST_F(ProjectPageTest, TopTenDialogPresetsAndChecksTheValue) {
  CTopTenDlg dialog;
  dialog.m_strFunction = u"bottompercent";
  EXPECT_EQ(CTopTenDlg::GetFunctions()[dialog.GetInitialSelection()], CString(u"BottomPercent"));
  struct Case {
    const char16_t* value;
    bool accepted;
  };
  for (const Case& row : {Case{u"5", true}, Case{u" 12.5 ", true}, Case{u"", false}, Case{u"abc", false},
                          Case{u"-3", false}, Case{u"1e3", false}, Case{u"5)} ON 0", false}}) {
    SCOPED_TRACE(CString(row.value).ToUtf8());
    dialog.m_strValue = row.value;
    EXPECT_EQ(dialog.OnOK(), row.accepted);
  }
  EXPECT_EQ(MessageTexts().back(), CString(u"Please enter a number."));

  services_.chooseTopFunction = RunTopTenDialog;
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& top = dynamic_cast<CTopTenDlg&>(logic);
    EXPECT_EQ(top.m_strFunction, CString(u"TopCount"));
    top.m_strFunction = u"BottomPercent";
    top.m_strValue = u"5";
  });
  doc_->OnTopMore();
  EXPECT_EQ(doc_->GetTopFunction(), CString(u"BottomPercent"));
  EXPECT_EQ(doc_->GetTopArgument(), CString(u"5"));
}

// Dimensions whose names hold "]" (doubled in their unique names) or quotes: placed, drilled,
// filtered and lifted through the links the pane writes, as the pane decodes them.
class BracketNamesTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    browser_test::VectorSource source({u"a", u"b", u"c", u"v"},
                                      {{u"CA", u"SF", u"Drink", u"7"}, {u"WA", u"Seattle", u"Food", u"3"}});
    pelmaris::olap::testing::BuildAndOpen(
        folder_,
        u"CREATE CUBE [Sprzeda\u017c] ( DIMENSION [Sklep [\u0141]]],LEVEL [All Sklep [\u0141]]] TYPE ALL ,LEVEL [Stan] "
        u",DIMENSION [Sklep \"G\u0142\u00f3wny\" [\u0141]]],LEVEL [Wszystkie] TYPE ALL ,LEVEL [Miasto] "
        u",DIMENSION [Produkt \"P\"],LEVEL [All] TYPE ALL ,LEVEL [Rodzaj] "
        u",MEASURE [Kwota] FUNCTION SUM TYPE DBTYPE_R8, MEASURE [Ile] FUNCTION COUNT TYPE DBTYPE_I4)",
        u"INSERT INTO [Sprzeda\u017c]([Sklep [\u0141]]].[Stan],[Sklep \"G\u0142\u00f3wny\" [\u0141]]].[Miasto],"
        u"[Produkt \"P\"].[Rodzaj],Measures.[Kwota],Measures.[Ile]) SELECT a,b,c,v,v FROM [t]",
        source, "brackets.cub");
    doc_ = OpenDocument(CString((folder_ / "brackets.cub").string()));
    doc_->SetViewType(1, false);
  }
  // A command of the pane as a click on a link it wrote brings it back.
  bool Click(const CString& command, const CString& value) {
    const std::optional<CString> clicked =
        LinkCommandOf(u"res://Brisova.exe/HOME.HTM#" + command + CPelmarisReaderDoc::EncodeLinkValue(value));
    return clicked && RunProjectLink(*doc_, *clicked, false);
  }
  bool Has(const CString& page, const CString& text) { return page.Find(text) >= 0; }

  browser_test::TempFolder folder_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
};

TEST_F(BracketNamesTest, TheFieldListPlacesDrillsFiltersAndLiftsEachDimension) {
  const std::pair<const char16_t*, const char16_t*> dimensions[] = {
      {u"Sklep [\u0141]", u"CA"}, {u"Sklep \"G\u0142\u00f3wny\" [\u0141]", u"SF"}, {u"Produkt \"P\"", u"Drink"}};
  for (const auto& [name, first_member] : dimensions) {
    SCOPED_TRACE(CString(name).ToUtf8());
    CDimension* dimension = doc_->m_Dimensions.FindByName(name);
    ASSERT_NE(dimension, nullptr);
    const CString top = dimension->GetUniqueName();
    const CString member = top + u".[" + first_member + u"]";
    const CString row_start = u"<tr><td width=100% bgcolor=\"";

    ASSERT_TRUE(Click(u"columns=", member));
    EXPECT_EQ(doc_->GetColumnsDimension(), dimension);
    CString page = BuildProjectPage(*doc_);
    EXPECT_TRUE(Has(page, row_start + u"CEDCE9\">" + HtmlText(name) + u"<BR>&nbsp;" + first_member + u"</td>")) << page.ToUtf8();
    EXPECT_TRUE(Has(page, u"#removecolumns=" + CPelmarisReaderDoc::EncodeLinkValue(member) + u"\"><img title=\"remove as"));

    ASSERT_TRUE(Click(u"nocolumns", u""));
    GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
      auto& dialog = dynamic_cast<CFilterDlg&>(logic);
      dialog.Select(dialog.GetRoot()->children.front().get());
    });
    ASSERT_TRUE(Click(u"filter=", top));
    ASSERT_EQ(doc_->GetFilterCount(), 1);
    EXPECT_EQ(doc_->GetFilterMember(0), member);
    page = BuildProjectPage(*doc_);
    EXPECT_TRUE(Has(page, row_start + u"FCEE9D\">" + HtmlText(name) + u"<BR>&nbsp;" + first_member + u"</td>")) << page.ToUtf8();
    EXPECT_TRUE(Has(page, u"#deletefilter=" + CPelmarisReaderDoc::EncodeLinkValue(top) + u"\"><img title=\"remove filter"));

    ASSERT_TRUE(Click(u"deletefilter=", top));
    EXPECT_EQ(doc_->GetFilterCount(), 0);
    EXPECT_TRUE(Has(BuildProjectPage(*doc_), row_start + u"white\">" + HtmlText(name) + u"</td>"));
  }
}

}  // namespace
