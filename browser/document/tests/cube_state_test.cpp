// The pivot state: exclusion between axes, filters, history, and the commands' update rules.
#include <gtest/gtest.h>

#include "browser/document/CommandIds.h"
#include "browser/document/tests/browser_test_support.h"
#include "platform/core/cmd_target.h"

namespace {

using browser_test::BrowserTest;

// Each test starts with a freshly built sales cube already opened, so it meets the first layout
// and a history that holds one entry. gtest constructs the fixture anew for each test, so changes
// to the document don't leak between them.
class CubeStateTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    doc_ = OpenDocument(browser_test::BuildSalesCube(folder_));
  }
  // Reduces each history entry to its rows axis, oldest first. That is enough to tell entries
  // apart as long as a test changes just the rows.
  std::vector<CString> HistoryRows() const {
    std::vector<CString> rows;
    for (int entry = 0; entry < doc_->GetHistoryCount(); ++entry)
      rows.push_back(doc_->GetHistoryEntry(entry).m_strRows);
    return rows;
  }

  // Declared before doc_, so it is destroyed after it: members go in reverse order, and the
  // document is gone before the folder that holds its cube.
  browser_test::TempFolder folder_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
};

// Each case loads a full starting state, changes one axis and checks all three. A value placed on
// one axis pushes the same dimension off the others: [Time].[All Time].[1997] put on columns turns
// rows from [Time].[All Time] into ##empty##, although the two members differ.
TEST_F(CubeStateTest, ExclusionRuleBetweenAxes) {
  struct Case {
    const char16_t* rows;
    const char16_t* columns;
    const char16_t* subrows;
    int axis;  // 0 rows, 1 columns, 2 sub-rows
    const char16_t* value;
    const char16_t* rows_after;
    const char16_t* columns_after;
    const char16_t* subrows_after;
  };
  // Cases to keep in mind when editing the rule: ##measures## is exclusive just like a dimension,
  // ##empty## put on an axis clears nothing else, and a dimension the cube lacks, [Nowhere], still
  // pushes ##measures## off rows.
  const Case cases[] = {
      {u"[Time].[All Time]", u"##measures##", u"##empty##", 0, u"##measures##", u"##measures##", u"##empty##",
       u"##empty##"},
      {u"[Time].[All Time]", u"##empty##", u"##empty##", 1, u"[Time].[All Time].[1997]", u"##empty##",
       u"[Time].[All Time].[1997]", u"##empty##"},
      {u"[Time].[All Time]", u"##measures##", u"[Store].[All Stores]", 0, u"", u"", u"##empty##",
       u"[Store].[All Stores]"},
      {u"[Time].[All Time]", u"[Store]", u"[Product].[All Products]", 2, u"##empty##", u"[Time].[All Time]", u"[Store]",
       u"##empty##"},
      {u"[Time].[All Time]", u"[Store].[All Stores]", u"##empty##", 2, u"[Store].[All Stores].[USA]",
       u"[Time].[All Time]", u"##empty##", u"[Store].[All Stores].[USA]"},
      {u"##measures##", u"[Store].[All Stores]", u"", 1, u"[Nowhere].[x]", u"##empty##", u"[Nowhere].[x]",
       u"##empty##"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(CString(each.value).ToUtf8());
    // The whole state is applied again for each case because doc_ is shared by the loop. The name
    // is set so that the last check can show that changing an axis drops it.
    CCubeState start;
    start.m_strRows = each.rows;
    start.m_strColumns = each.columns;
    start.m_strSubrows = each.subrows;
    start.m_strName = u"fav";
    doc_->ApplyState(start, false);
    if (each.axis == 0) doc_->SetRowsAxis(each.value, false);
    if (each.axis == 1) doc_->SetColumnsAxis(each.value, false);
    if (each.axis == 2) doc_->SetSubrowsAxis(each.value, false);
    EXPECT_EQ(doc_->GetRowsAxis(), CString(each.rows_after));
    EXPECT_EQ(doc_->GetColumnsAxis(), CString(each.columns_after));
    EXPECT_EQ(doc_->GetSubrowsAxis(), CString(each.subrows_after));
    EXPECT_EQ(doc_->GetStateName(), CString());
  }
}

// Dimension names are compared without case: [Product] Drink replaces [PRODUCT] Food. The
// replacement goes to the end instead of taking over slot 0, so Store moves up to index 0.
TEST_F(CubeStateTest, FiltersKeepOnePerDimension) {
  doc_->SetFilter(u"[PRODUCT].[All Products].[Food]", true, false);
  doc_->SetFilter(u"[Store].[All Stores].[USA]", false, true);
  doc_->SetFilter(u"[Product].[All Products].[Drink]", false, false);
  ASSERT_EQ(doc_->GetFilterCount(), 2);
  EXPECT_EQ(doc_->GetFilterMember(0), CString(u"[Store].[All Stores].[USA]"));
  EXPECT_EQ(doc_->GetFilterMember(1), CString(u"[Product].[All Products].[Drink]"));
  // One past the last filter gives an empty string, so a caller may probe an index without
  // checking the count first.
  EXPECT_EQ(doc_->GetFilterMember(2), CString());
  // Counted before the name is set, so the expected growth of one belongs to SetStateName and the
  // two calls with bad indexes add no entry.
  const int entries = doc_->GetHistoryCount();
  doc_->SetStateName(u"kept");
  // With two filters, 5 and -1 are both out of range. The filters stay as they are, yet the state
  // name is gone afterwards.
  doc_->ReplaceFilter(5, u"[Time].[All Time]", false, false);
  doc_->RemoveFilter(-1);
  EXPECT_EQ(doc_->GetFilterCount(), 2);
  EXPECT_EQ(doc_->GetStateName(), CString());
  EXPECT_EQ(doc_->GetHistoryCount(), entries + 1);  // the name only
  doc_->RemoveFilter(0);
  EXPECT_EQ(doc_->GetFilterMember(0), CString(u"[Product].[All Products].[Drink]"));
}

TEST_F(CubeStateTest, HistoryWalksBackAndForward) {
  ASSERT_EQ(doc_->GetHistoryCount(), 1);
  EXPECT_FALSE(doc_->GetCommandState(ID_HISTORY_PREVIOUS)->enabled);
  for (const char16_t* rows : {u"[Time].[All Time]", u"[Store].[All Stores]", u"[Product].[All Products]"}) {
    // Passing true records each change. The first value equals the rows of the opening layout and
    // still gets its own entry, so the history now holds four.
    doc_->SetRowsAxis(rows, true);
  }
  doc_->m_History.Release(0);  // start from A, B, C
  ASSERT_EQ(HistoryRows(),
            (std::vector<CString>{u"[Time].[All Time]", u"[Store].[All Stores]", u"[Product].[All Products]"}));
  // Walking starts from the newest entry, index 2, so the first step back lands on index 1.
  // Stepping restores the state without adding entries.
  EXPECT_TRUE(doc_->OnCommand(ID_HISTORY_PREVIOUS));
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Store].[All Stores]"));
  EXPECT_EQ(doc_->GetHistoryIndex(), 1);
  doc_->OnCommand(ID_HISTORY_PREVIOUS);
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Time].[All Time]"));
  EXPECT_EQ(doc_->GetHistoryIndex(), 0);
  EXPECT_FALSE(doc_->GetCommandState(ID_HISTORY_PREVIOUS)->enabled);
  EXPECT_TRUE(doc_->GetCommandState(ID_HISTORY_NEXT)->enabled);
  doc_->OnCommand(ID_HISTORY_NEXT);
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Store].[All Stores]"));
  // A change made while standing on B at index 1 cuts off everything after B and then appends: C
  // is lost and the list stays at three. The index returns to -1, its value when no walk is under
  // way, and not to 2.
  doc_->SetRowsAxis(u"[Time].[All Time].[1998]", true);
  EXPECT_EQ(HistoryRows(),
            (std::vector<CString>{u"[Time].[All Time]", u"[Store].[All Stores]", u"[Time].[All Time].[1998]"}));
  EXPECT_EQ(doc_->GetHistoryIndex(), -1);
}

TEST_F(CubeStateTest, SortAndTopCommands) {
  // The order matters: the sort must be chosen before the top function to show that it survives
  // underneath. Its check mark disappears while Top 10 is active and returns with ID_TOP_ALL.
  doc_->OnCommand(ID_SORT_DESC);
  doc_->OnCommand(ID_TOP_10);
  EXPECT_EQ(doc_->GetSortOrder(), -1);  // kept under the top set
  EXPECT_EQ(doc_->GetCommandState(ID_SORT_DESC)->checked, 0);
  EXPECT_EQ(doc_->GetCommandState(ID_TOP_10)->checked, 1);
  doc_->OnCommand(ID_TOP_ALL);
  EXPECT_EQ(doc_->GetCommandState(ID_SORT_DESC)->checked, 1);
  // Asc over a top function: the cleared top, then the sort.
  doc_->OnCommand(ID_BOTTOM_20_PERCENT);
  // Taken after the bottom function is set, so the two new entries are both made by the single
  // ID_SORT_ASC command.
  const int entries = doc_->GetHistoryCount();
  doc_->OnCommand(ID_SORT_ASC);
  EXPECT_EQ(doc_->GetHistoryCount(), entries + 2);
  EXPECT_EQ(doc_->GetTopFunction(), CString());
  EXPECT_EQ(doc_->GetSortOrder(), 1);
  doc_->OnCommand(ID_SORT_ASC);  // again: off
  EXPECT_EQ(doc_->GetSortOrder(), 0);

  // More...: preset TopCount 10 when none is set; OK sets the dialog's choice.
  CString offered;
  // Stands in for the dialog. Both parameters are in and out: they arrive with the proposed
  // values, are recorded, and are then overwritten with the choice. Returning true means OK.
  services_.chooseTopFunction = [&offered](CString& function, CString& argument) {
    offered = function + u" " + argument;
    function = u"TopSum";
    argument = u"500";
    return true;
  };
  doc_->OnCommand(ID_TOP_MORE);
  EXPECT_EQ(offered, CString(u"TopCount 10"));
  // The choice written through the references has become the active top function. It matches none
  // of the fixed menu entries, so the check mark goes to ID_TOP_MORE.
  EXPECT_EQ(doc_->GetFilterLabel(), CString(u"TopSum 500"));
  EXPECT_EQ(doc_->GetCommandState(ID_TOP_MORE)->checked, 1);
}

// Without a window only the dialogs are missing; asking one is an error that names it.
TEST_F(CubeStateTest, MoreWithoutAWindowIsAnErrorNamingTheDialog) {
  EXPECT_EQ(services_.Missing(), (std::vector<std::string>{"chooseTopFunction", "chooseWorkbooks"}));
  try {
    doc_->OnTopMore();
    // Reached when OnTopMore returns normally. Without it a call that quietly did nothing would
    // pass.
    ADD_FAILURE() << "no error";
  } catch (const pelmaris::core::MissingService& error) {
    EXPECT_NE(std::string(error.what()).find("chooseTopFunction"), std::string::npos) << error.what();
  }
  // The error leaves the top function unset, so the preset offered to the dialog must not be
  // stored before the dialog answers.
  EXPECT_EQ(doc_->GetTopFunction(), CString());
}

TEST_F(CubeStateTest, UpdateRules) {
  struct Case {
    int view_type;
    const char16_t* function;
    const char16_t* argument;
    UINT id;
    // Enabled first, then the check mark.
    CommandState expected;
  };
  // The pairs show where a rule flips. ID_EMPTY_CELLS is enabled for view type 1 but not for 2 or
  // 3. ID_SHOW_RANK keeps its check mark even when view type 3 disables it. TopPercent 80 has a
  // command of its own, so ID_TOP_MORE stays unchecked; 81 has none, so ID_TOP_MORE takes the
  // mark.
  const Case cases[] = {
      {1, u"", u"", ID_EMPTY_CELLS, {true, 0}},
      {2, u"", u"", ID_EMPTY_CELLS, {false, 0}},
      {3, u"TopCount", u"10", ID_EMPTY_CELLS, {false, 0}},
      {1, u"", u"", ID_SHOW_RANK, {true, 1}},
      {3, u"", u"", ID_SHOW_RANK, {false, 1}},
      {3, u"", u"", ID_VIEW_COLUMNS, {true, 1}},
      {3, u"", u"", ID_VIEW_TABLE, {true, 0}},
      {1, u"", u"", ID_TOP_ALL, {true, 1}},
      {1, u"TopPercent", u"80", ID_TOP_80_PERCENT, {true, 1}},
      {1, u"TopPercent", u"80", ID_TOP_MORE, {true, 0}},
      {1, u"TopPercent", u"81", ID_TOP_MORE, {true, 1}},
      {1, u"BottomCount", u"50", ID_BOTTOM_50, {true, 1}},
      {1, u"BottomCount", u"50", ID_FILTER, {true, 1}},
      {1, u"", u"", ID_EXPORT_TO_EXCEL, {true, 0}},
      {1, u"", u"", ID_REFRESH_WORKBOOKS, {true, 0}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.id);
    doc_->SetViewType(each.view_type, false);
    doc_->SetTopFunction(each.function, each.argument);
    EXPECT_EQ(doc_->GetCommandState(each.id), each.expected);
    RecordedCmdUI ui(each.id);
    EXPECT_TRUE(doc_->OnUpdateCommand(ui));
    // An update handler that never touches the check mark counts as unchecked here.
    EXPECT_EQ(ui.check.value_or(0), each.expected.checked);
  }
  // No cube is opened in this document, which disables even the commands that the table above
  // expects to be enabled.
  CPelmarisReaderDoc empty(services_);
  for (UINT id : {ID_EXPORT_TO_EXCEL, ID_OPEN_CUBE_IN_NEW_WORKBOOK, ID_ADD_TO_FAVORITES, ID_REFRESH_WORKBOOKS,
                  ID_ORGANIZE_FAVORITES, ID_EXPORT_TO_DASHBOARD}) {
    EXPECT_FALSE(empty.GetCommandState(id)->enabled) << id;
  }
}

TEST_F(CubeStateTest, FilterLabels) {
  // Count functions are shortened to Top or Bottom and percent functions also gain a percent sign,
  // so TopPercent 80 reads Top 80%. Sum functions keep their raw name before the argument.
  const std::tuple<const char16_t*, const char16_t*, const char16_t*> cases[] = {
      {u"", u"", u"All"},
      {u"TopCount", u"10", u"Top 10"},
      {u"BottomCount", u"5", u"Bottom 5"},
      {u"TopPercent", u"80", u"Top 80%"},
      {u"BottomPercent", u"20", u"Bottom 20%"},
      {u"TopSum", u"7", u"TopSum 7"},
      {u"BottomSum", u"7", u"BottomSum 7"},
      {u"Filter", u"7", u""},
  };
  for (const auto& [function, argument, label] : cases) {
    doc_->SetTopFunction(function, argument);
    EXPECT_EQ(doc_->GetFilterLabel(), CString(label));
  }
  CString favorites_text;
  services_.setFavoritesButtonText = [&favorites_text](const CString& text) { favorites_text = text; };
  doc_->SetStateName(u"Mine");
  RecordedCmdUI ui(ID_FILTER);
  doc_->OnUpdateCommand(ui);
  // The fallback makes a text that was never set fail the comparison instead of passing as an
  // empty one.
  EXPECT_EQ(ui.text.value_or(u"?"), CString(u""));
  EXPECT_EQ(favorites_text, CString(u"Favorites: Mine"));
}

TEST_F(CubeStateTest, LayoutHelpers) {
  doc_->SetRowsAxis(u"[Time].[All Time].[1997]", false);
  doc_->SetColumnsAxis(u"[Store].[All Stores]", false);
  // [1997] lies below [All Time], so there is a level to go up to; [All Stores] is already the top
  // member.
  EXPECT_TRUE(doc_->CanDrillUpRows());
  EXPECT_FALSE(doc_->CanDrillUpColumns());
  EXPECT_EQ(doc_->GetRowsDimension(), doc_->m_Dimensions.FindByName(u"Time"));
  CStringArray folded;
  // The last argument changes the length of the path for the same member: with true it has two
  // entries starting at [Time].[All Time], with false it has three.
  doc_->GetMemberPath(u"[Time].[All Time].[1997]", folded, true);
  EXPECT_EQ(std::vector<CString>(folded.begin(), folded.end()),
            (std::vector<CString>{u"[Time].[All Time]", u"[Time].[All Time].[1997]"}));
  CStringArray unfolded;
  doc_->GetMemberPath(u"[Time].[All Time].[1997]", unfolded, false);
  EXPECT_EQ(unfolded.GetSize(), 3);
  CStringArray empty;
  doc_->GetMemberPath(u"", empty, true);
  EXPECT_TRUE(empty.IsEmpty());

  // Rows are emptied first so that the promoted member has a free axis. Promotion moves it:
  // sub-rows end up as ##empty## and don't keep a copy.
  doc_->SetRowsAxis(u"##empty##", false);
  doc_->SetSubrowsAxis(u"[Product].[All Products]", false);
  doc_->PromoteSubrows();
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Product].[All Products]"));
  EXPECT_EQ(doc_->GetSubrowsAxis(), CString(u"##empty##"));

  int shown = 0;
  services_.showView = [&shown](int view_type) { shown = view_type; };
  doc_->OnCommand(ID_VIEW_COLUMNS);
  EXPECT_EQ(shown, 3);
  // An unknown view type must not reach showView. If 9 were passed on, shown would change from 3.
  doc_->SetViewType(9, false);
  doc_->ShowCurrentView();
  EXPECT_EQ(shown, 3);
}

}  // namespace
