// The document's query commands and the model commands it runs when no view handled them.
#include "designer/shell/tests/dialog_test_support.h"
#include "designer/shell/tests/shell_test_support.h"
#include "designer/shell/SelectFieldDlg.h"
#include "designer/sources/QueryDialogs.h"

namespace {

// A document with its command handlers registered and a recording project view attached, so a test
// can see both the model's changes and the messages the commands send to the view.
class QueryCommandsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    doc_.RegisterShellCommands();
    doc_.AddView(&tree_);
    time_ = AddDimension(doc_, u"Time");
    year_ = AddLevel(*time_, u"Year", query_, u"Year({Sales}.{Day})");
    AddProperty(*year_, u"Ordering", query_, u"1");
    units_ = AddMeasure(doc_, u"Units", u"Sum", query_, u"{Sales}.{Amount}");
    // Building the model above is not what the tests measure. Both flags and the message queue
    // start clean, so that a later change comes from the command under test.
    doc_.SetModifiedFlag(false);
    doc_.m_bChanged = false;
    pelmaris::core::GetHeadlessMessageLoop().Clear();
  }
  void TearDown() override {
    // The document belongs to the base fixture and outlives tree_, so the view has to be detached
    // before it is destroyed.
    doc_.RemoveView(&tree_);
    DialogTest::TearDown();
  }
  // Queues an answer for the query name dialog. The name is captured by value because the answer
  // runs only when a command opens the dialog.
  static void Answer(int button, const CString& name) {
    Runner().QueueAnswer(button, [name](CDialogLogic& logic) { static_cast<CNewQueryDlg&>(logic).m_strName = name; });
  }

  // Declared before tree_, which keeps its address, so the list outlives the view.
  std::vector<RecordedMessage> messages_;
  RecordingView tree_{kProjectViewClass, &messages_};
  CDimension* time_ = nullptr;
  CLevel* year_ = nullptr;
  CMeasure* units_ = nullptr;
};

TEST_F(QueryCommandsTest, AddAndCopyMakeTheNewQueryCurrentAndMarkTheProject) {
  Answer(IDOK, u"query1");  // taken, ignoring case: the dialog stays open
  // Closes the dialog that the refused name left open; no query is added and the project stays
  // unmodified.
  Answer(IDCANCEL, u"");
  ASSERT_TRUE(doc_.OnCommand(ID_ADD_QUERY));
  EXPECT_EQ(TakeMessages(), std::vector<CString>{u"This name already exists."});
  EXPECT_EQ(doc_.m_arrQueries.GetSize(), 1);
  EXPECT_FALSE(doc_.IsModified());

  Answer(IDOK, u"Empty");
  doc_.OnCommand(ID_ADD_QUERY);
  ASSERT_EQ(doc_.m_arrQueries.GetSize(), 2);
  EXPECT_EQ(doc_.m_nCurrentQuery, 1);
  EXPECT_EQ(doc_.GetCurrentQuery()->m_strName, u"Empty");
  EXPECT_TRUE(doc_.IsModified());
  EXPECT_TRUE(doc_.m_bChanged);
  EXPECT_EQ(tree_.updates.back().second, HINT_NEW_CURRENT_QUERY);

  // Adding made "Empty" current, and the copy command works on the current query, so the original
  // is selected again. The flag is cleared so that the last check is about the copy alone.
  doc_.m_nCurrentQuery = 0;
  doc_.SetModifiedFlag(false);
  Answer(IDOK, u"Copy");
  doc_.OnCommand(ID_COPY_QUERY);
  ASSERT_EQ(doc_.m_arrQueries.GetSize(), 3);
  const CQuery* copy = doc_.GetCurrentQuery();
  EXPECT_EQ(copy->m_strName, u"Copy");
  // Expressions are looked up by query identifier. The copy needs its own, and the level, property
  // and measure expressions must be present under it as well.
  EXPECT_NE(copy->GetIdentifier(), query_->GetIdentifier());
  EXPECT_EQ(copy->m_arrTables.GetSize(), 2);
  EXPECT_EQ(year_->GetExpression(copy), u"Year({Sales}.{Day})");
  EXPECT_EQ(year_->m_arrProperties[0]->GetExpression(copy->GetIdentifier()), u"1");
  EXPECT_EQ(units_->GetExpression(copy), u"{Sales}.{Amount}");
  EXPECT_TRUE(doc_.IsModified());
}

TEST_F(QueryCommandsTest, RenameOffersTheCurrentNameAndRefusesAnotherQuerysName) {
  AddQuery(doc_, u"Other");
  CString offered;
  // Records the name the dialog opens with, then tries another query's name in a different case.
  // The dialog stays open for the next answer, whose spaces are trimmed.
  Runner().QueueAnswer(IDOK, [&offered](CDialogLogic& logic) {
    auto& dialog = static_cast<CNewQueryDlg&>(logic);
    offered = dialog.m_strName;
    dialog.m_strName = u"OTHER";
  });
  Answer(IDOK, u"  Renamed ");
  doc_.OnCommand(ID_RENAME_QUERY);
  EXPECT_EQ(offered, u"Query1");
  EXPECT_EQ(TakeMessages(), std::vector<CString>{u"This name already exists."});
  EXPECT_EQ(query_->m_strName, u"Renamed");
  EXPECT_TRUE(doc_.IsModified());
}

TEST_F(QueryCommandsTest, NewLevelByTheNumberOfDimensions) {
  // Selects the given field by its position in the dialog's list, found by comparing pointers.
  const auto pick = [](CField* field) {
    Runner().QueueAnswer(IDOK, [field](CDialogLogic& logic) {
      auto& dialog = static_cast<CSelectFieldDlg&>(logic);
      for (size_t idx = 0; idx < dialog.GetItems().size(); ++idx) {
        if (dialog.GetItems()[idx].second == field) dialog.m_selected = static_cast<int>(idx);
      }
    });
  };
  pick(gender_);
  doc_.OnCommand(ID_NEW_LEVEL);
  // The command posts its message, so nothing reaches the view until the queue is pumped.
  PumpPosted();
  ASSERT_EQ(messages_.size(), 1u);  // one dimension: no question
  EXPECT_EQ(messages_[0], (RecordedMessage{kProjectViewClass, WM_ADD_LEVEL_FROM_FIELD,
                                           reinterpret_cast<WPARAM>(gender_), reinterpret_cast<LPARAM>(time_)}));
  // With no dimension to put the level in, the same command asks the view for a new dimension made
  // from the field.
  doc_.m_arrDimensions.RemoveAll();
  pick(gender_);
  doc_.OnCommand(ID_NEW_LEVEL);
  PumpPosted();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[1].message, WM_ADD_DIMENSION_FROM_FIELD);
  pick(amount_);
  doc_.OnCommand(ID_NEW_MEASURE);
  PumpPosted();
  ASSERT_EQ(messages_.size(), 3u);
  EXPECT_EQ(messages_[2], (RecordedMessage{kProjectViewClass, WM_ADD_MEASURE_FROM_FIELD,
                                           reinterpret_cast<WPARAM>(amount_), 0}));
}

}  // namespace
