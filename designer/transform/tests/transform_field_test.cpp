// The transform dialog's chain: commands through the step dialogs, enabling, moves, names,
// and the mapping steps over the real distinct-values fetch of the FoodMart sample.
#include <algorithm>

#include "designer/model/Table.h"
#include "designer/model/TransformationGroupConvertToNumber.h"
#include "designer/model/TransformationGroupCustom.h"
#include "designer/model/TransformationGroupExtractOrRemove.h"
#include "designer/model/TransformationGroupOneToOneMapping.h"
#include "designer/transform/ConvertToNumberDlg.h"
#include "designer/transform/ExtractDlg.h"
#include "designer/transform/OneToOneMappingDlg.h"
#include "designer/shell/TransformFieldCommand.h"
#include "designer/transform/TransformIds.h"
#include "designer/transform/tests/transform_test_support.h"
#include "samples/foodmart/foodmart_project.h"

namespace {

// Drives the transform dialog's logic without a window, from a command down to the steps it stores
// and the preview it computes. An answer for a nested dialog or a message box is queued before the
// call that opens it, and the queued lambda edits the nested dialog's logic as a user would. The
// shown messages are then taken and compared with the expected texts. The mapping tests add a
// sample project as the document, so that distinct values can be fetched. The last test enters
// through TransformField and so also checks what is written back to the table.
std::unique_ptr<CTransformationGroupBase> Append(const CString& suffix) {
  auto step = std::make_unique<CTransformationGroupCustom>();
  // With suffix 1 the script is a = a & "1". Each step adds its own character at the end, so the
  // transformed text spells the order in which the steps ran.
  step->m_strCode = u"a = a & \"" + suffix + u"\"";
  return step;
}

// Works on a copy and compares the raw strings, so the checks on fetched values do not depend on
// the order in which the rows arrive.
std::vector<CString> Sorted(std::vector<CString> values) {
  std::sort(values.begin(), values.end(), [](const CString& a, const CString& b) { return a.Str() < b.Str(); });
  return values;
}

}  // namespace

using TransformFieldTest = TransformTest;

// The value x goes through steps 1, 2 and 3, so x123 is the starting order and each move shows up
// as swapped digits.
TEST_F(TransformFieldTest, ButtonsFollowTheSelectionAndMovesKeepTheChain) {
  auto dialog = MakeDialog({u"x"});
  for (const char16_t* suffix : {u"1", u"2", u"3"}) dialog->m_field.AddTransformation(Append(suffix));
  // The steps are added before this call, which then lists them and computes the first preview.
  dialog->OnInitDialog();
  EXPECT_EQ(dialog->GetPreviewRows().at(0).transformed, u"x123");
  // No start command was set, so no timer is started.
  EXPECT_TRUE(dialog->GetTimers().empty());

  struct Enabling {
    int row;
    bool modify, up, down;
  };
  // Row -1 means no selection. Row 0 cannot go up and row 2, the last of three, cannot go down.
  // Delete is expected to follow the same flag as Modify.
  for (const Enabling& e : std::vector<Enabling>{{-1, false, false, false}, {0, true, false, true},
                                                 {1, true, true, true}, {2, true, true, false}}) {
    SCOPED_TRACE(e.row);
    dialog->SetSelectedRow(e.row);
    EXPECT_EQ(dialog->IsControlEnabled(CTransformFieldDlg::IDC_MODIFY), e.modify);
    EXPECT_EQ(dialog->IsControlEnabled(CTransformFieldDlg::IDC_DELETE), e.modify);
    EXPECT_EQ(dialog->IsControlEnabled(CTransformFieldDlg::IDC_UP), e.up);
    EXPECT_EQ(dialog->IsControlEnabled(CTransformFieldDlg::IDC_DOWN), e.down);
  }

  dialog->SetSelectedRow(1);
  // Moving step 2 above step 1 gives x213. The move also drops the selection, so a row must be
  // selected again before the next command.
  dialog->OnUp();
  EXPECT_EQ(dialog->GetSelectedRow(), -1);
  EXPECT_FALSE(dialog->IsControlEnabled(CTransformFieldDlg::IDC_MODIFY));
  EXPECT_EQ(dialog->GetPreviewRows().at(0).transformed, u"x213");
  // Row 0 now holds step 2, and moving it down restores the order 1, 2, 3.
  dialog->SetSelectedRow(0);
  dialog->OnDown();
  EXPECT_EQ(dialog->GetPreviewRows().at(0).transformed, u"x123");
  // At the ends nothing moves and the selection stays.
  for (const int row : {0, 2}) {
    dialog->SetSelectedRow(row);
    row == 0 ? dialog->OnUp() : dialog->OnDown();
    EXPECT_EQ(dialog->GetSelectedRow(), row);
    EXPECT_EQ(dialog->GetPreviewRows().at(0).transformed, u"x123");
  }

  // Delete asks first; No keeps the step.
  dialog->SetSelectedRow(2);
  // The answer has to be waiting before OnDelete, which asks its question during the call.
  Boxes().QueueAnswer(IDNO);
  dialog->OnDelete();
  EXPECT_EQ(dialog->m_field.m_arrTransformations.GetSize(), 3);
  // The row is not selected again here, so the second delete also shows that answering No leaves
  // row 2 selected.
  Boxes().QueueAnswer(IDYES);
  dialog->OnDelete();
  EXPECT_EQ(TakeMessages(), (std::vector<CString>{u"Are you sure you want to delete this item ?",
                                                  u"Are you sure you want to delete this item ?"}));
  EXPECT_EQ(dialog->GetPreviewRows().at(0).transformed, u"x12");
  EXPECT_EQ(dialog->GetSelectedRow(), -1);
}

TEST_F(TransformFieldTest, ExtractCommandsSetTheirFlagsAndTitle) {
  struct Case {
    UINT id;
    bool extract;
    bool from_left;
    const char16_t* title;
  };
  // The four commands cover the four combinations of the extract and from-left flags, so a swapped
  // pair would fail in at least one case.
  const std::vector<Case> cases = {
      {ID_TRANSFORM_EXTRACT_LEFT, true, true, u"Extract from the left side of the field"},
      {ID_TRANSFORM_EXTRACT_RIGHT, true, false, u"Extract from the right side of the field"},
      {ID_TRANSFORM_REMOVE_LEFT, false, true, u"Remove from the left side of the field"},
      {ID_TRANSFORM_REMOVE_RIGHT, false, false, u"Remove from the right side of the field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.title).ToUtf8());
    auto dialog = MakeDialog({u"abcdef"});
    CString title_seen;
    // The title is copied out while the nested dialog is open. The cast relies on each of these
    // commands opening a CExtractDlg.
    Runner().QueueAnswer(IDOK, [&](CDialogLogic& logic) {
      auto& extract = static_cast<CExtractDlg&>(logic);
      title_seen = extract.m_strCaption;
      // Only the count is filled in. That the step is later found to be by count shows that this
      // is the mode a new step starts with.
      extract.m_strCount = u"2";
    });
    EXPECT_TRUE(dialog->OnCommand(c.id));
    EXPECT_EQ(title_seen, c.title);
    // Stops the test here if no step was added, because the next line reads element 0.
    ASSERT_EQ(dialog->m_field.m_arrTransformations.GetSize(), 1);
    const auto& step = static_cast<const CTransformationGroupExtractOrRemove&>(*dialog->m_field.m_arrTransformations[0]);
    EXPECT_EQ(step.m_bExtract, c.extract);
    EXPECT_EQ(step.m_bFromLeft, c.from_left);
    EXPECT_TRUE(step.m_bByCount);
    EXPECT_EQ(step.m_nCount, 2);
    EXPECT_EQ(dialog->GetRowTexts().at(0), step.GetDescription());
    EXPECT_EQ(dialog->GetPreviewRows().size(), 1u);
  }
}

// Changes a remove-from-the-right step from delimiter mode to count mode and checks that the two
// flags the dialog answer does not touch survive.
TEST_F(TransformFieldTest, ModifyOfAnExtractStepOpensItsModeAndKeepsItsSide) {
  auto dialog = MakeDialog({u"$30K - $50K"});
  auto step = std::make_unique<CTransformationGroupExtractOrRemove>();
  step->m_bExtract = false;
  step->m_bFromLeft = false;
  step->m_bByCount = false;
  step->m_strDelimiter = u" - ";
  step->m_bIncludeDelimiter = true;
  dialog->m_field.AddTransformation(std::move(step));
  dialog->OnInitDialog();
  // Removing from the right up to and including " - " turns "$30K - $50K" into "$30K".
  EXPECT_EQ(dialog->GetPreviewRows().at(0).transformed, u"$30K");

  // The starting values are the opposite of what is expected, so the checks fail if the queued
  // lambda never runs.
  int mode_seen = -1;
  bool delimiter_enabled = false, count_enabled = true, include_enabled = false, match_enabled = false;
  Runner().QueueAnswer(IDOK, [&](CDialogLogic& logic) {
    auto& extract = static_cast<CExtractDlg&>(logic);
    mode_seen = extract.m_nMode;
    delimiter_enabled = extract.IsControlEnabled(CExtractDlg::IDC_DELIMITER);
    include_enabled = extract.IsControlEnabled(CExtractDlg::IDC_INCLUDE);
    match_enabled = extract.IsControlEnabled(CExtractDlg::IDC_MATCH_CASE);
    count_enabled = extract.IsControlEnabled(CExtractDlg::IDC_COUNT);
    // Mode 0 is by count and mode 1 by delimiter. Removing 3 characters from the right of "$30K -
    // $50K" takes away "50K" and leaves "$30K - $".
    extract.m_nMode = 0;
    extract.m_strCount = u"3";
  });
  dialog->SetSelectedRow(0);
  dialog->OnModify();
  EXPECT_EQ(mode_seen, 1);
  EXPECT_TRUE(delimiter_enabled && include_enabled && match_enabled);
  EXPECT_FALSE(count_enabled);
  const auto& changed = static_cast<const CTransformationGroupExtractOrRemove&>(*dialog->m_field.m_arrTransformations[0]);
  EXPECT_FALSE(changed.m_bExtract);
  EXPECT_FALSE(changed.m_bFromLeft);
  EXPECT_TRUE(changed.m_bByCount);
  EXPECT_EQ(dialog->GetPreviewRows().at(0).transformed, u"$30K - $");
}

// The count is checked in both modes, so an empty count is refused even when the step goes by
// delimiter.
TEST_F(TransformFieldTest, ExtractCountMustBeAnInteger) {
  struct Case {
    CString text;
    int mode;
    bool ok;
  };
  // 2147483647 is the largest 32-bit signed value and is accepted, while one more is refused. The
  // twenty nines do not fit 64 bits either, and zero is allowed.
  for (const Case& c : std::vector<Case>{{u"", 0, false},
                                         {u"", 1, false},
                                         {u"12a", 0, false},
                                         {u"2147483648", 0, false},
                                         {u"99999999999999999999", 1, false},
                                         {u"2147483647", 0, true},
                                         {u"0", 1, true}}) {
    SCOPED_TRACE(c.text.ToUtf8());
    CExtractDlg dialog;
    dialog.OnInitDialog();
    dialog.m_nMode = c.mode;
    dialog.m_strCount = c.text;
    EXPECT_EQ(dialog.OnOK(), c.ok);
    EXPECT_EQ(TakeMessages(), c.ok ? std::vector<CString>{} : std::vector<CString>{u"Enter an integer."});
  }
}

TEST_F(TransformFieldTest, StartCommandRunsOnceShownAndCancelLeavesNoStep) {
  auto dialog = MakeDialog({u"1"});
  dialog->m_nStartCommand = ID_TRANSFORM_CONVERT_TO_NUMBER;
  dialog->OnInitDialog();
  // Opening the dialog only starts a 500 ms timer. The test calls OnTimer itself instead of
  // waiting for it.
  EXPECT_EQ(dialog->GetTimers().at(CTransformFieldDlg::kStartTimer), 500u);
  Runner().QueueAnswer(IDCANCEL);
  dialog->OnTimer(CTransformFieldDlg::kStartTimer);
  EXPECT_EQ(Runner().GetShownDialogs(), std::vector<UINT>{CConvertToNumberDlg::IDD});
  // The timer has to be gone after its first tick, or the command would run again.
  EXPECT_TRUE(dialog->GetTimers().empty());
  EXPECT_EQ(dialog->m_field.m_arrTransformations.GetSize(), 0);
  // With no step in the chain the preview shows the source value unchanged.
  EXPECT_EQ(Rows(*dialog), (std::vector<std::pair<CString, CString>>{{u"1", u"1"}}));
}

// An empty message marks a name that is accepted. GENDER clashes with gender, so the comparison
// ignores case.
TEST_F(TransformFieldTest, NameIsTrimmedAndMustBeNewInItsTable) {
  struct Case {
    CString name;
    CString message;
    CString stored;
  };
  for (const Case& c : std::vector<Case>{{u"  Income band ", u"", u"Income band"},
                                         {u"   ", u"Name is empty.", u""},
                                         {u"GENDER", u"This name already exists.", u"GENDER"}}) {
    SCOPED_TRACE(c.name.ToUtf8());
    CTransformFieldDlg dialog(nullptr);
    dialog.m_otherFieldNames = {u"gender", u"lname"};
    dialog.m_strFieldName = c.name;
    EXPECT_EQ(dialog.OnOK(), c.message.IsEmpty());
    EXPECT_EQ(TakeMessages(), c.message.IsEmpty() ? std::vector<CString>{} : std::vector<CString>{c.message});
    // The trimmed name is written back even when it is refused: three spaces end up as an empty
    // string.
    EXPECT_EQ(dialog.m_strFieldName, c.stored);
  }
}

// The mapping steps on customer.marital_status of the FoodMart CSVs, fetched by the real script.
class MappingStepTest : public TransformTest {
 protected:
  void SetUp() override {
    // The base class has to run first, because it fills the services that the document is given
    // below.
    TransformTest::SetUp();
    doc_ = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
    doc_->UseServices(services_);
    // The sample does not link this column, so the field is added to the table first.
    CField* source = LinkCustomerColumn(*doc_, u"marital_status");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use dialog_
    // without checking it.
    ASSERT_NE(source, nullptr);
    // The file written here holds only M. An S among the offered values therefore comes from the
    // fetch.
    dialog_ = MakeDialog({u"M"}, doc_.get());
    dialog_->m_field.m_pTable = source->m_pTable;
    dialog_->m_field.m_strSourceFieldName = source->m_strName;
  }

  // Answers the mapping dialog: the values it offers, and value moved into a new group name.
  void AnswerMapping(std::vector<CString>& offered, const CString& value, const CString& name) {
    // The lambda runs later, when the dialog opens, so offered must still exist then. The value
    // and the name are captured as copies.
    Runner().QueueAnswer(IDOK, [&offered, value, name](CDialogLogic& logic) {
      auto& mapping = static_cast<COneToOneMappingDlg&>(logic);
      offered = mapping.GetValues();
      const auto found = std::find(offered.begin(), offered.end(), value);
      // When the value is missing the mapping stays as it was opened, and the caller's check of
      // offered fails.
      if (found == offered.end()) return;
      // With nothing selected in the tree the value goes into a group of its own. That group is
      // the last one, hence the index of size minus one below.
      mapping.SetTreeSelection({});
      mapping.SetListSelection({static_cast<int>(found - offered.begin())});
      mapping.OnAddToGroup();
      mapping.EndLabelEdit(static_cast<int>(mapping.GetGroups().size()) - 1, name, false);
    });
  }

  // Declared before the dialog so that it is destroyed after it, since the dialog was given a raw
  // pointer to the document.
  std::unique_ptr<CTarnwickDoc> doc_;
  std::unique_ptr<CTransformFieldDlg> dialog_;
};

TEST_F(MappingStepTest, AddsFetchEachTimeModifiesOnceAndOfferTheValuesBeforeTheStep) {
  std::vector<CString> offered;
  AnswerMapping(offered, u"M", u"Married");
  dialog_->OnCommand(ID_TRANSFORM_MAPPING);
  EXPECT_EQ(Sorted(offered), (std::vector<CString>{u"M", u"S"}));
  // The fixture raises this counter each time the fetch's wait dialog runs, so it counts fetches.
  EXPECT_EQ(fetch_waits_, 1);
  ASSERT_EQ(dialog_->m_field.m_arrTransformations.GetSize(), 1);

  AnswerMapping(offered, u"S", u"Single");
  dialog_->OnCommand(ID_TRANSFORM_MAPPING);
  // The second step is offered the output of the first, where M has already become Married.
  EXPECT_EQ(Sorted(offered), (std::vector<CString>{u"Married", u"S"}));
  EXPECT_EQ(fetch_waits_, 2);
  EXPECT_EQ(Sorted({dialog_->GetPreviewRows().at(0).transformed, dialog_->GetPreviewRows().at(1).transformed}),
            (std::vector<CString>{u"Married", u"Single"}));

  // The first Modify raises the count from 2 to 3 and the second leaves it at 3, so the fetched
  // values are kept between the two.
  for (int modify_idx = 0; modify_idx < 2; ++modify_idx) {
    SCOPED_TRACE(modify_idx);
    Runner().QueueAnswer(IDOK, [&offered](CDialogLogic& logic) {
      offered = static_cast<COneToOneMappingDlg&>(logic).GetValues();
    });
    dialog_->SetSelectedRow(1);
    dialog_->OnModify();
    EXPECT_EQ(offered, std::vector<CString>{u"Married"});  // "S" is placed in the step's group
    EXPECT_EQ(fetch_waits_, 3);
  }
  const auto& second =
      static_cast<const CTransformationGroupOneToOneMapping&>(*dialog_->m_field.m_arrTransformations[1]);
  // Both passes pressed OK without changing anything, so the group made earlier must still be
  // there and alone.
  ASSERT_EQ(second.m_arrCategories.GetSize(), 1);
  EXPECT_EQ(second.m_arrCategories[0]->m_strCategory, u"Single");
}

TEST_F(MappingStepTest, AFailedFetchChangesNothing) {
  // A table the folder does not have: the host fails on the query.
  dialog_->m_field.m_pTable->m_strSourceName = u"no_such_table";
  dialog_->OnCommand(ID_TRANSFORM_MAPPING);
  const auto messages = TakeMessages();
  ASSERT_EQ(messages.size(), 1u);
  // Only the fixed first 20 characters are compared, because the rest is the script host's own
  // text.
  EXPECT_EQ(messages[0].Left(20), u"An error has occured");
  EXPECT_GT(messages[0].GetLength(), 21);  // with the host's message
  EXPECT_EQ(dialog_->m_field.m_arrTransformations.GetSize(), 0);
  EXPECT_EQ(dialog_->m_strSourceDataFile, folder_.File("source.txt"));
}

// The diagram's commands reach the dialog through the services: a new field named like another
// field of the table is refused, while the field being modified keeps its own name.
TEST_F(TransformFieldTest, DiagramCommandsOpenTheDialogAndTakeItsChain) {
  auto doc = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
  doc->UseServices(services_);
  CField* plain = FindFoodMartField(*doc, u"customer", u"gender");
  ASSERT_NE(plain, nullptr);
  CTable* customer = plain->m_pTable;
  const int fields_before = customer->m_arrFields.GetSize();

  std::vector<CString> first_rows;
  Runner().QueueAnswer(IDOK, [&first_rows](CDialogLogic& logic) {
    auto& dialog = static_cast<CTransformFieldDlg&>(logic);
    for (const auto& row : dialog.GetPreviewRows()) first_rows.push_back(row.source);
    dialog.m_strFieldName = u"Gender";  // the sample's transformed field has this name
    dialog.m_field.AddTransformation(Append(u"!"));
  });
  // The name in the first answer is refused, so the dialog needs this second one.
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) { static_cast<CTransformFieldDlg&>(logic).m_strFieldName = u"Sex"; });
  // Cleared first, so that finding it set afterwards can only be due to the call.
  customer->m_bPreviewChanged = false;
  ASSERT_TRUE(TransformField(*doc, *plain, -1));
  EXPECT_TRUE(customer->m_bPreviewChanged);  // the table's preview runs again, with the new column
  EXPECT_EQ(TakeMessages(), std::vector<CString>{u"This name already exists."});
  // The preview shows the column's sample rows, fetched by the real script.
  EXPECT_EQ(first_rows.size(), 101u);
  EXPECT_TRUE(std::all_of(first_rows.begin(), first_rows.end(), [](const CString& v) { return v == u"F" || v == u"M"; }));
  ASSERT_EQ(customer->m_arrFields.GetSize(), fields_before + 1);
  CField* made = customer->FindFieldByName(u"Sex");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsTransformed());
  // The one step was added in the refused answer, so a refusal does not lose the chain.
  ASSERT_EQ(made->m_arrTransformations.GetSize(), 1);

  // Modify: the dialog starts from clones of the steps and keeps the field's own name.
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dialog = static_cast<CTransformFieldDlg&>(logic);
    EXPECT_EQ(dialog.m_strFieldName, u"Sex");
    EXPECT_EQ(dialog.GetRowTexts().size(), 1u);
    dialog.m_field.AddTransformation(Append(u"?"));
  });
  customer->m_bPreviewChanged = false;
  ASSERT_TRUE(TransformField(*doc, *made, -1));
  EXPECT_TRUE(customer->m_bPreviewChanged);
  // Sex is already a name in this table, yet no message appears, because the field is not compared
  // with itself.
  EXPECT_EQ(TakeMessages(), std::vector<CString>{});
  EXPECT_EQ(made->m_strName, u"Sex");
  // The added step joins the existing one, and the unchanged field count below shows that the
  // field was modified in place.
  EXPECT_EQ(made->m_arrTransformations.GetSize(), 2);
  EXPECT_EQ(customer->m_arrFields.GetSize(), fields_before + 1);
}
