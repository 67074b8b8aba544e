/*
 * Checks the dialog that manages a query's filters, shown as a tree in which criteria of one group
 * are joined by AND and the groups by OR. The dialog works on the query's own array, so the tests
 * read results straight from m_criterias. A typical step finds a row by its criterion's value,
 * selects it, queues the answer for the box or dialog to come and calls the handler. Besides the
 * groups, the tests watch which tables are marked as having an outdated preview.
 */
#include "designer/shell/AddFilterDlg.h"
#include "designer/shell/FilterDateDlg.h"
#include "designer/shell/FieldMenu.h"
#include "designer/shell/FiltersDlg.h"
#include "designer/shell/tests/dialog_test_support.h"

namespace {

class FiltersManagerTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Replaces the detection of date literals: it notes the table and gives it a style, so a test
    // can see when detection was asked for and on which table.
    services_.detectDateLiterals = [this](CTarnwickDoc&, CTable& table) {
      detected_.push_back(&table);
      table.m_nDateStyle = 1;
    };
  }

  // Puts a criterion straight into the query's array, which takes ownership; the returned pointer
  // is only borrowed. The group number is stored as given, so callers pass numbers without gaps.
  CCriteria* Add(CField* field, const CString& value, int group) {
    auto criteria = std::make_unique<CCriteria>();
    criteria->m_pField = field;
    criteria->m_strOperator = u"equals";
    criteria->m_strValue = value;
    criteria->m_nGroup = group;
    return query_->m_criterias[query_->m_criterias.Add(std::move(criteria))];
  }

  std::vector<CString> RowTexts(const CFiltersDlg& dialog) const {
    std::vector<CString> texts;
    // Criteria appear as their value in angle brackets and the other rows as their own text, so
    // the expected tree does not depend on how a criterion is described.
    for (const auto& row : dialog.GetRows()) texts.push_back(row.criteria ? u"<" + row.criteria->m_strValue + u">" : row.text);
    return texts;
  }

  // Lists the groups in the array's order, which need not be the order of the tree.
  std::vector<int> GroupsOf() const {
    std::vector<int> groups;
    for (const auto& criteria : query_->m_criterias) groups.push_back(criteria->m_nGroup);
    return groups;
  }

  // Returns the first row with this value, so values should differ within a test. Brackets and
  // operators have no criterion and are skipped; -1 means not found, which SetSelectedRow would
  // take as no selection.
  int RowOf(const CFiltersDlg& dialog, const CString& value) const {
    for (int row = 0; row < static_cast<int>(dialog.GetRows().size()); ++row) {
      const CCriteria* criteria = dialog.GetRows()[row].criteria;
      if (criteria && criteria->m_strValue == value) return row;
    }
    return -1;
  }

  void ClearPreviewFlags() { sales_->m_bPreviewChanged = customer_->m_bPreviewChanged = false; }

  std::vector<CTable*> detected_;
};

TEST_F(FiltersManagerTest, TreeReadsLikeTheCondition) {
  CFiltersDlg empty(&query_->m_criterias, QueryTables(query_));
  empty.m_pDoc = &doc_;
  empty.OnInitDialog();
  EXPECT_TRUE(empty.GetRows().empty());
  for (const int id : {CFiltersDlg::IDC_MODIFY, CFiltersDlg::IDC_DELETE, CFiltersDlg::IDC_MOVE_UP, CFiltersDlg::IDC_MOVE_DOWN}) {
    EXPECT_FALSE(empty.IsControlEnabled(id));
  }
  EXPECT_TRUE(empty.IsControlEnabled(CFiltersDlg::IDC_ADD));

  Add(gender_, u"a", 1);
  Add(gender_, u"b", 1);
  Add(gender_, u"c", 2);
  CFiltersDlg dialog(&query_->m_criterias, QueryTables(query_));
  dialog.m_pDoc = &doc_;
  dialog.OnInitDialog();
  EXPECT_EQ(RowTexts(dialog), (std::vector<CString>{u"(", u"<a>", u"AND", u"<b>", u")", u"OR", u"(", u"<c>", u")"}));
  // parent is a row index: <a> hangs under the bracket in row 0, but <b> under the AND in row 2.
  EXPECT_EQ(dialog.GetRows()[1].parent, 0);
  EXPECT_EQ(dialog.GetRows()[3].parent, 2);
  EXPECT_EQ(dialog.GetRows()[1].text, query_->m_criterias[0]->GetDescription());

  struct Row {
    CString value;
    bool up;
    bool down;
  };
  // Group 1 has nothing above it, so a and b cannot move up. c is alone in the last group, where
  // moving down would only make the same group again.
  const Row rows[] = {{u"a", false, true}, {u"b", false, true}, {u"c", true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value.ToUtf8());
    dialog.SetSelectedRow(RowOf(dialog, row.value));
    EXPECT_TRUE(dialog.IsControlEnabled(CFiltersDlg::IDC_MODIFY));
    EXPECT_EQ(dialog.IsControlEnabled(CFiltersDlg::IDC_MOVE_UP), row.up);
    EXPECT_EQ(dialog.IsControlEnabled(CFiltersDlg::IDC_MOVE_DOWN), row.down);
  }
  dialog.SetSelectedRow(2);  // "AND" carries nothing
  EXPECT_FALSE(dialog.IsControlEnabled(CFiltersDlg::IDC_DELETE));
}

TEST_F(FiltersManagerTest, MovesRegroupAndRenumber) {
  struct Row {
    const char* name;
    std::vector<int> groups;
    CString moved;
    int step;
    int answer;
    std::vector<int> after;
    bool previews;
  };
  // Groups are renumbered after a move so that no gap remains: with 1, 2 the first criterion moves
  // to group 2, group 1 is empty, and the result is 1, 1. Moving down from the last group opens a
  // new one only if another criterion stays behind.
  const Row rows[] = {
      {"only of group 1 down joins group 2", {1, 2}, u"0", 1, IDYES, {1, 1}, true},
      {"up from group 1 changes nothing", {1, 1}, u"0", -1, IDYES, {1, 1}, false},
      {"one of two in the last group down forms a group", {1, 1}, u"1", 1, IDYES, {1, 2}, true},
      {"up joins the group before", {1, 2, 3}, u"2", -1, IDYES, {1, 2, 2}, true},
      {"No changes nothing", {1, 2}, u"0", 1, IDNO, {1, 2}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    query_->m_criterias.RemoveAll();
    // The value is the criterion's position as text, which is how the moved column names it.
    for (std::size_t item = 0; item < row.groups.size(); ++item) Add(gender_, CString(std::to_string(item)), row.groups[item]);
    CFiltersDlg dialog(&query_->m_criterias, QueryTables(query_));
    dialog.m_pDoc = &doc_;
    dialog.OnInitDialog();
    // Cleared after the set-up and directly before the move, so the flags show the effect of the
    // move alone.
    doc_.m_bChanged = false;
    ClearPreviewFlags();
    dialog.SetSelectedRow(RowOf(dialog, row.moved));
    Boxes().QueueAnswer(row.answer);
    if (row.step > 0) dialog.OnMoveDown();
    else dialog.OnMoveUp();
    EXPECT_EQ(TakeMessages().size(), 1u);
    EXPECT_EQ(GroupsOf(), row.after);
    // A confirmed move marks the document as changed even if the groups stay as they were; the
    // preview flags below follow real regrouping only.
    EXPECT_EQ(doc_.m_bChanged, row.answer == IDYES);
    EXPECT_EQ(sales_->m_bPreviewChanged, row.previews);
    // The criterion is on Customer, yet both tables are marked, since regrouping alters the
    // condition as a whole.
    EXPECT_EQ(customer_->m_bPreviewChanged, row.previews);
  }
}

TEST_F(FiltersManagerTest, AddModifyDelete) {
  Add(gender_, u"a", 1);
  Add(gender_, u"b", 2);
  CFiltersDlg dialog(&query_->m_criterias, QueryTables(query_));
  dialog.m_pDoc = &doc_;
  dialog.OnInitDialog();
  ClearPreviewFlags();

  // Add menu leaves out hidden and transformed fields.
  CField* band = AddField(*customer_, u"Band");
  band->m_nKind = kFieldTransformed;
  const CPopupMenu menu = dialog.BuildAddMenu();
  ASSERT_EQ(menu.size(), 2u);
  // Customer offers one field, because Band is transformed and left out.
  EXPECT_EQ(menu[1].children.size(), 1u);

  // A new criterion joins the selected criterion's group: a numeric field ...
  dialog.SetSelectedRow(RowOf(dialog, u"b"));
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& filter = static_cast<CAddFilterDlg&>(logic);
    EXPECT_EQ(filter.m_fieldText, u"{Sales}.{Amount}");
    filter.m_operator = u"is greater than";
    filter.m_singleValue = u"10";
  });
  // Command ids count up from 34000 through the offered fields, so Amount is 34000 and Day 34001.
  EXPECT_TRUE(dialog.OnCommand(34000));  // Amount
  ASSERT_EQ(query_->m_criterias.GetSize(), 3);
  const CCriteria* added = query_->m_criterias[2];
  EXPECT_EQ(added->m_strOperator, u"is greater than");
  EXPECT_EQ(added->m_strValue, u"10");
  EXPECT_EQ(added->m_nGroup, 2);
  EXPECT_TRUE(sales_->m_bPreviewChanged);
  // Unlike a move, a new criterion marks only the table of its field.
  EXPECT_FALSE(customer_->m_bPreviewChanged);

  // ... and a date field, whose table learns its date literals first.
  dialog.SetSelectedRow(RowOf(dialog, u"b"));
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& date = static_cast<CFilterDateDlg&>(logic);
    date.m_from = u"19970101";
    date.m_to = u"19970630";
  });
  dialog.OnCommand(34001);  // Day
  ASSERT_EQ(query_->m_criterias.GetSize(), 4);
  EXPECT_EQ(query_->m_criterias[3]->m_strValue, u"19970101-19970630");
  // No operator was chosen in the dialog, so a date criterion becomes an interval, with its two
  // bounds joined by a hyphen.
  EXPECT_EQ(query_->m_criterias[3]->m_strOperator, u"interval");
  EXPECT_EQ(query_->m_criterias[3]->m_nGroup, 2);
  // Amount belongs to the same table but caused no detection; the single entry comes from the date
  // field.
  EXPECT_EQ(detected_, std::vector<CTable*>{sales_});

  // Cancel adds nothing; with no selection a criterion goes to group 1.
  Runner().QueueAnswer(IDCANCEL);
  dialog.OnCommand(34002);
  EXPECT_EQ(query_->m_criterias.GetSize(), 4);
  dialog.SetSelectedRow(-1);
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) { static_cast<CAddFilterDlg&>(logic).m_singleValue = u"F"; });
  dialog.AddCriterionOnField(gender_);
  EXPECT_EQ(query_->m_criterias[4]->m_nGroup, 1);

  // Modify keeps the group; the table's preview is out of date.
  ClearPreviewFlags();
  dialog.SetSelectedRow(RowOf(dialog, u"a"));
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& filter = static_cast<CAddFilterDlg&>(logic);
    // The dialog opens with the criterion's present value, and the new value replaces it in the
    // same array place.
    EXPECT_EQ(filter.m_singleValue, u"a");
    filter.m_singleValue = u"z";
  });
  dialog.OnModify();
  EXPECT_EQ(query_->m_criterias[0]->m_strValue, u"z");
  EXPECT_EQ(query_->m_criterias[0]->m_nGroup, 1);
  EXPECT_TRUE(customer_->m_bPreviewChanged);

  // Delete asks, renumbers and marks the preview.
  ClearPreviewFlags();
  dialog.SetSelectedRow(RowOf(dialog, u"z"));
  Boxes().QueueAnswer(IDNO);
  dialog.OnDelete();
  EXPECT_EQ(query_->m_criterias.GetSize(), 5);
  EXPECT_FALSE(customer_->m_bPreviewChanged);
  dialog.SetSelectedRow(RowOf(dialog, u"b"));
  Boxes().QueueAnswer(IDYES);
  dialog.OnDelete();
  EXPECT_EQ(TakeMessages(), (std::vector<CString>{u"Are you sure you want to delete this filter ?",
                                                  u"Are you sure you want to delete this filter ?"}));
  // Before the delete the groups were 1, 2, 2, 2, 1. Without b, group 2 still has two criteria, so
  // no number has to change.
  EXPECT_EQ(GroupsOf(), (std::vector<int>{1, 2, 2, 1}));
  EXPECT_TRUE(customer_->m_bPreviewChanged);
}

TEST_F(FiltersManagerTest, AutoAddOnceShown) {
  CFiltersDlg dialog(&query_->m_criterias, QueryTables(query_));
  dialog.m_pDoc = &doc_;
  // Has to be set before OnInitDialog, which starts the timer only for this case to come once the
  // dialog is shown.
  dialog.m_pAutoAddField = gender_;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.GetTimers().at(CFiltersDlg::kAutoAddTimer), 10u);
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) { static_cast<CAddFilterDlg&>(logic).m_singleValue = u"M"; });
  // The test fires the timer itself. The handler stops it again, so the filter dialog opens just
  // once.
  dialog.OnTimer(CFiltersDlg::kAutoAddTimer);
  EXPECT_TRUE(dialog.GetTimers().empty());
  ASSERT_EQ(query_->m_criterias.GetSize(), 1);
  EXPECT_EQ(query_->m_criterias[0]->m_nGroup, 1);
  EXPECT_TRUE(doc_.m_bChanged);
}

}  // namespace
