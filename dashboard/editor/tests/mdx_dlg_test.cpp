// The MDX dialog's cube tree on the FoodMart sample cube, and the HTML dialog's logic.
#include <fstream>

#include "dashboard/editor/HTMLDlg.h"
#include "dashboard/editor/MdxDlg.h"
#include "dashboard/editor/tests/editor_test_support.h"
#include "dashboard/engine/tests/foodmart_cube.h"

namespace {

std::vector<CString> TextsOf(const std::vector<SCubeTreeItem>& items) {
  std::vector<CString> texts;
  for (const auto& item : items) texts.push_back(item.text);
  return texts;
}

// The result points into items, so it is valid only while that vector lives unchanged. The first
// item with the text wins, and null means that no item has it.
const SCubeTreeItem* Find(const std::vector<SCubeTreeItem>& items, const CString& text) {
  for (const auto& item : items) {
    if (item.text == text) return &item;
  }
  return nullptr;
}

class MdxDialog : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    cube_ = FoodMartCubePath();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test of this fixture
    // runs on an empty path.
    ASSERT_FALSE(cube_.IsEmpty()) << "the designer could not build the sample cube";
  }
  CString cube_;
};

TEST_F(MdxDialog, CubeTreeListsDimensionsMeasuresAndMembersOnDemand) {
  CMdxDlg dlg(cube_);
  const auto tree = dlg.FillCubeTree();
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0].text, CString(u"sales"));
  EXPECT_TRUE(tree[0].bold);
  EXPECT_EQ(TextsOf(tree[0].children), (std::vector<CString>{u"Measures", u"Gender", u"Product", u"Store", u"Time"}));
  const SCubeTreeItem* measures = Find(tree[0].children, u"Measures");
  EXPECT_EQ(measures->children.size(), 5u);
  ASSERT_TRUE(Find(measures->children, u"Profit"));
  EXPECT_EQ(Find(measures->children, u"Profit")->data, CString(u"[Measures].[Profit]"));
  for (const auto& measure : measures->children) EXPECT_FALSE(measure.has_button);
  // The two flags say whether the item has a parent other than the hidden root and whether it was
  // expanded before. A cube has no such parent, and Measures is ruled out by its name.
  EXPECT_FALSE(CMdxDlg::NeedsExpansionQuery(measures->data, true, false)) << "measures come from the catalog";
  EXPECT_FALSE(CMdxDlg::NeedsExpansionQuery(tree[0].data, false, false));
  EXPECT_FALSE(CMdxDlg::NeedsExpansionQuery(u"[Time]", true, true)) << "a second expansion runs no query";

  // The calculated member stands in the slicer, so the cell under each child on axis 0 holds that
  // child's own IsLeaf answer.
  EXPECT_EQ(dlg.ExpansionQuery(u"[Time]"),
            CString(u"With Member [Measures].[__ISLEAF__] AS 'IsLeaf([Time].CurrentMember)'  Select {[Time].Children} ON 0 "
                    u"From [sales] Where (Measures.[__ISLEAF__])"));
  const auto years = dlg.ExpandTreeItem(u"[Time]");
  ASSERT_TRUE(years);
  ASSERT_FALSE(years->empty());
  const SCubeTreeItem* year = Find(*years, u"1997");
  ASSERT_TRUE(year);
  EXPECT_TRUE(year->has_button);
  EXPECT_EQ(year->data, CString(u"[Time].[All Time].[1997]"));
  // Each step expands the unique name that the step before returned: [Time], then 1997, then Q1,
  // down to the months, which are leaves and get no button.
  const auto quarters = dlg.ExpandTreeItem(year->data);
  ASSERT_TRUE(quarters);
  const SCubeTreeItem* q1 = Find(*quarters, u"Q1");
  ASSERT_TRUE(q1);
  const auto months = dlg.ExpandTreeItem(q1->data);
  ASSERT_TRUE(months);
  EXPECT_EQ(TextsOf(*months), (std::vector<CString>{u"1", u"2", u"3"}));
  for (const auto& month : *months) EXPECT_FALSE(month.has_button);
}

TEST_F(MdxDialog, FailedExpansionAndBadCubeFiles) {
  CMdxDlg dlg(cube_);
  dlg.FillCubeTree();
  // Clearing first makes the count of one below belong to the failed expansion alone.
  pelmaris::core::GetHeadlessUiServices().ClearMessages();
  EXPECT_FALSE(dlg.ExpandTreeItem(u"[NoSuchDimension]"));
  const auto messages = pelmaris::core::GetHeadlessUiServices().GetMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, dlg.ExpansionQuery(u"[NoSuchDimension]") + u" failed");

  const CString corrupt = home_.File("corrupt.cub");
  std::ofstream(corrupt.ToUtf8()) << "not a cube";
  // The file name holds a semicolon and a CreateCube setting. If the path were read as connection
  // settings, a cube file named x could appear, which is checked after the loop.
  const CString built = home_.File("x;CreateCube=CREATE CUBE [c] (DIMENSION [d])");
  for (const CString& path : {home_.File("missing.cub"), corrupt, built}) {
    CMdxDlg bad(path);
    EXPECT_TRUE(bad.FillCubeTree().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(home_.Path() / "x"));
  // The one message is still that of the failed expansion; the three bad paths added none.
  EXPECT_TRUE(pelmaris::core::GetHeadlessUiServices().GetMessages().size() == 1u) << "no message for a bad file";
}

TEST_F(EditorTest, UniqueNamesBracketsAndSplitter) {
  EXPECT_EQ(CMdxDlg::DimensionOfUniqueName(u"[Time].[2004]"), CString(u"Time"));
  // A doubled bracket is an escaped one, so the name runs to the first single closing bracket and
  // keeps its escape: [A]]B].[x] gives A]]B.
  EXPECT_EQ(CMdxDlg::DimensionOfUniqueName(u"[A]]B].[x]"), CString(u"A]]B"));
  EXPECT_EQ(CMdxDlg::DimensionOfUniqueName(u"Time"), CString());
  CMdxDlg dlg(u"");
  // The cube name is held raw and gets its bracket doubled in the query, while the unique name
  // passed in is already escaped and goes in as it is.
  dlg.m_strCubeName = u"Sa]les";
  EXPECT_EQ(dlg.ExpansionQuery(u"[A]]B].[x]"),
            CString(u"With Member [Measures].[__ISLEAF__] AS 'IsLeaf([A]]B].CurrentMember)'  Select {[A]]B].[x].Children} "
                    u"ON 0 From [Sa]]les] Where (Measures.[__ISLEAF__])"));
  dlg.m_rcSplitter = {200, 30, 206, 400};
  // With a width of 600, positions 29 and 571 are refused as too near an edge. Position 300 is
  // taken and centres the 6 pixel bar on it: 300 - 3 = 297 to 303, with top and bottom kept.
  EXPECT_FALSE(dlg.MoveSplitter(29, 600));
  EXPECT_FALSE(dlg.MoveSplitter(571, 600));
  EXPECT_TRUE(dlg.MoveSplitter(300, 600));
  EXPECT_EQ(dlg.m_rcSplitter, (SRect{297, 30, 303, 400}));
  // The placement goes through the profile: a second dialog object, set to 200, reads back 297 and
  // the same window rectangle.
  dlg.SavePlacement({10, 20, 810, 620});
  CMdxDlg again(u"");
  again.m_rcSplitter = {200, 30, 206, 400};
  again.RestoreSplitter(800);
  EXPECT_EQ(again.m_rcSplitter.left, 297);
  EXPECT_EQ(again.SavedWindowRect({{0, 0, 1280, 1024}}), (std::optional<SRect>(SRect{10, 20, 810, 620})));
  EXPECT_FALSE(again.SavedWindowRect({{2000, 0, 3000, 1000}})) << "off every display";
  // A stored position of 8 is too near the edge, so the splitter stays where it was.
  pelmaris::core::WriteProfileInt(u"MdxDialog", u"SplitterPosition", 8);
  again.RestoreSplitter(800);
  EXPECT_EQ(again.m_rcSplitter.left, 297);
}

TEST_F(EditorTest, HtmlImportAndClosingCheck) {
  const CString lf_file = home_.File("page.htm");
  std::ofstream(lf_file.ToUtf8()) << "<html>\n<img src=\"images/logo.gif\">\n<IMG SRC=\"IMAGES/LOGO.GIF\">\n</html>\n";
  TestEditor ed(false);
  CHTMLDlg dlg;
  ed.Load(u"old");
  ASSERT_TRUE(dlg.Import(ed, lf_file));
  // Four line ends make five lines, the last of them empty.
  EXPECT_EQ(ed.LineCount(), 5);
  EXPECT_EQ(dlg.m_strImportFolder, home_.Folder());
  std::vector<std::pair<CString, CString>> asked;
  // The check reports one reference in lower case, yet both image tags are rewritten to the bare
  // file name, so the replacement ignores case.
  dlg.m_checkFolderReferences = [&](const CString& text, const CString& folder) {
    asked.emplace_back(text, folder);
    return std::vector<CString>{u"images/logo.gif"};
  };
  dlg.ClosingCheck(ed);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].second, home_.Folder());
  EXPECT_EQ(dlg.m_strHTML, CString(u"<html>\r\n<img src=\"logo.gif\">\r\n<IMG SRC=\"logo.gif\">\r\n</html>\r\n"));

  const CString binary = home_.File("binary.htm");
  // The explicit length of 5 is needed to write the NUL, which would end a plain string. The
  // import then keeps the text before it.
  std::ofstream(binary.ToUtf8(), std::ios::binary).write("ab\0cd", 5);
  ASSERT_TRUE(dlg.Import(ed, binary));
  EXPECT_EQ(ed.All(), u"ab");
  ed.Run(ID_EDIT_UNDO);
  // The page imported earlier had five lines, so a count of one shows that undo did not bring it
  // back.
  EXPECT_EQ(ed.LineCount(), 1);
  EXPECT_FALSE(dlg.Import(ed, home_.File("missing.htm")));
  EXPECT_EQ(ed.LineCount(), 1) << "a failed import keeps the text";
}

}  // namespace
