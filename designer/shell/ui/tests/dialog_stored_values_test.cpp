// The model dialogs as windows opened on stored values: each control starts from what the
// model holds, real clicks and keys act as the user means, and an untouched OK changes nothing.
#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/spinbutt.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/AddFilterDlg.h"
#include "designer/shell/CalculatedMemberDlg.h"
#include "designer/shell/DimensionLevelDlg.h"
#include "designer/shell/FilterDistinctValuesDlg.h"
#include "designer/shell/FixedMoveableDateDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"
#include "platform/ui/wx_text.h"

namespace ui_testing = pelmaris::ui::testing;
using pelmaris::ui::ToCString;
using ui_testing::Boxes;
using ui_testing::WhenDialog;

namespace {

// Yields null both when no window under top has the id and when the one found is of another class,
// so a test can check the control's kind and its presence in one go.
template <class T>
T* Find(wxWindow* top, int id) {
  return dynamic_cast<T*>(top->FindWindow(id));
}

// GoogleTest builds a new fixture object for each test, so every test starts from its own document
// holding one query, one table and one numeric field, and no edit leaks into the next test.
class DialogStoredValuesTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each one.
  static void SetUpTestSuite() { RegisterDesignerDialogWindows(); }
  void SetUp() override {
    Boxes().SetTestMode(true);
    Boxes().ClearMessages();
    query_ = AddQuery(doc_, u"Sales");
    doc_.m_nCurrentQuery = 0;
    sales_ = AddTable(*query_, u"Sales");
    amount_ = AddField(*sales_, u"Amount", kAdDouble);
    // The path is held outside the fixture and would outlive it, which is why TearDown sets it
    // back to empty.
    SetScriptHostPath(ScriptHost());
  }
  void TearDown() override { SetScriptHostPath(u""); }

  CTarnwickDoc doc_;
  CQuery* query_ = nullptr;
  CTable* sales_ = nullptr;
  CField* amount_ = nullptr;
};

TEST_F(DialogStoredValuesTest, ModifyingACriterionShowsItsValueAndOkKeepsIt) {
  const struct {
    const char16_t* op;
    const char16_t* value;
    // The edit expected to be visible for the operator: the two comparisons use the single-value
    // edit, while the list operator uses the one that holds a value per line.
    int shown_edit;
  } cases[] = {{u"equals", u"42", CAddFilterDlg::IDC_SINGLE_VALUE},
               {u"is greater than", u"-1.5", CAddFilterDlg::IDC_SINGLE_VALUE},
               {u"is one of", u"1\r\n2", CAddFilterDlg::IDC_LIST_VALUE}};
  for (const auto& row : cases) {
    SCOPED_TRACE(CString(row.op).ToUtf8());
    CAddFilterDlg logic(amount_, &doc_);
    logic.m_fieldText = u"{Sales}.{Amount}";
    logic.m_operator = row.op;
    logic.m_value = row.value;
    // Stays empty if the expected edit is absent or hidden, so the comparison with the stored
    // value below fails instead of the callback crashing.
    CString shown;
    // The callback is set up before RunModal because that call does not return until the dialog
    // ends; the locals it captures by reference are still alive while it runs.
    WhenDialog("Filter Criteria", [&](wxDialog* dialog) {
      ui_testing::Pump(100);
      auto* edit = Find<wxTextCtrl>(dialog, row.shown_edit);
      if (edit && edit->IsShown()) shown = ToCString(edit->GetValue());
      ui_testing::Screenshot("add_filter_modify");
      ui_testing::Click(dialog->FindWindow(IDOK));
      // If OK is refused, Cancel ends the dialog after three seconds, so the test fails on the
      // IDOK check rather than hanging in RunModal.
      if (!ui_testing::PumpUntil([&] { return !dialog->IsShown(); }, 3000)) {
        ui_testing::Click(dialog->FindWindow(IDCANCEL));
      }
    });
    EXPECT_EQ(RunModal(logic), IDOK);
    // The edit hands back bare line feeds while the stored value uses CR LF: "1\n2" becomes
    // "1\r\n2" before the comparison. Single values pass through unchanged.
    shown.Replace(u"\n", u"\r\n");
    EXPECT_EQ(shown, CString(row.value));
    EXPECT_EQ(logic.m_value, CString(row.value));
    EXPECT_TRUE(Boxes().GetMessages().empty());
    Boxes().ClearMessages();
  }
}

TEST_F(DialogStoredValuesTest, PlainClicksToggleDistinctValuesWhenSeveralAreWanted) {
  TempFolder folder;
  const std::u16string values = u"F\r\nM\r\nX\r\n";
  std::string bytes;
  // Writes UTF-16 with the low byte first and no byte order mark: F, U+0046, becomes the bytes 46
  // 00.
  for (char16_t unit : values) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  WriteBytes(folder.File("values.log"), bytes);
  // Both rows get the same four clicks. With several values wanted, the second click on F takes it
  // off again and leaves M and X; with one wanted, each click replaces the last, leaving X. The
  // result has no trailing line break.
  const struct {
    bool multiple;
    const char16_t* result;
  } cases[] = {{true, u"M\r\nX"}, {false, u"X"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.multiple);
    CFilterDistinctValuesDlg logic(row.multiple, folder.File("values.log"));
    WhenDialog("Distinct values", [&](wxDialog* dialog) {
      auto* list = Find<wxListCtrl>(dialog, CFilterDistinctValuesDlg::IDC_VALUES);
      // The rows must be in the list before their rectangles can be asked for and clicked.
      ui_testing::PumpUntil([&] { return list->GetItemCount() == 3; }, 3000);
      const auto click_row = [&](long item) {
        wxRect rect;
        list->GetItemRect(item, rect);
        ui_testing::Click(list, wxPoint(20, rect.y + rect.height / 2));
        ui_testing::Pump(350);  // no double click
      };
      // F on, M on, F off again, X on.
      for (long item : {0, 1, 0, 2}) click_row(item);
      ui_testing::Screenshot(row.multiple ? "distinct_values_toggled" : "distinct_values_single");
      ui_testing::Click(dialog->FindWindow(IDOK));
    });
    EXPECT_EQ(RunModal(logic), IDOK);
    EXPECT_EQ(logic.m_result, CString(row.result));
  }
}

// The stored code ends in a hexadecimal count: 0000C is 12 and shows as -12. One step up gives
// -11, which must be stored as 0000B, proving that the arrow starts from the stored offset and not
// from zero.
TEST_F(DialogStoredValuesTest, TheOffsetArrowCountsOnFromTheStoredOffset) {
  CFixedMoveableDateDlg logic(u"EAM0000C");
  wxString shown;
  wxString after_up;
  WhenDialog("Fixed date or Moveable date", [&](wxDialog* dialog) {
    auto* offset = Find<wxTextCtrl>(dialog, CFixedMoveableDateDlg::IDC_OFFSET);
    auto* spin = Find<wxSpinButton>(dialog, CFixedMoveableDateDlg::IDC_OFFSET_SPIN);
    shown = offset->GetValue();
    // Up: GTK draws the arrows side by side as "-" and "+", the plus on the right.
    ui_testing::Click(spin, wxPoint(spin->GetSize().x * 3 / 4, spin->GetSize().y / 2));
    // Waits for the click to reach the text; on a timeout after_up equals shown and the -11 check
    // fails.
    ui_testing::PumpUntil([&] { return offset->GetValue() != shown; }, 2000);
    after_up = offset->GetValue();
    ui_testing::Screenshot("moveable_date_stored_offset");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(logic), IDOK);
  EXPECT_EQ(shown, "-12");
  EXPECT_EQ(after_up, "-11");
  EXPECT_EQ(logic.m_code, u"EAM0000B");
}

TEST_F(DialogStoredValuesTest, EnterInTheFormulaPressesOk) {
  CCalculatedMemberDlg logic(nullptr);
  logic.m_pDoc = &doc_;
  logic.m_name = u"Half";
  bool closed = false;
  WhenDialog("Calculated member", [&](wxDialog* dialog) {
    auto* formula = Find<wxStyledTextCtrl>(dialog, CCalculatedMemberDlg::IDC_FORMULA);
    ui_testing::MoveInto(formula);
    ui_testing::TypeText(formula, "[Measures].[Amount]/2");
    ui_testing::PressKey(formula, WXK_RETURN);
    // Recorded before the fallback Cancel, so closed is true only if Enter itself ended the
    // dialog.
    closed = ui_testing::PumpUntil([&] { return !dialog->IsShown(); }, 3000);
    if (!closed) ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  EXPECT_EQ(RunModal(logic), IDOK);
  EXPECT_TRUE(closed);
  EXPECT_EQ(logic.m_formula, u"[Measures].[Amount]/2");
}

TEST_F(DialogStoredValuesTest, UntouchedOkOnAStandardLevelLeavesTheProjectFileAsItWas) {
  CDimension* store = AddDimension(doc_, u"Store");
  CLevel* level = AddLevel(*store, u"City", query_, u"{Sales}.{Amount}", kTypeClassText, CString());
  TempFolder folder;
  // The reference copy is saved before the dialog logic exists, so anything that loading, OK or
  // storing alters shows up as a difference in the second file.
  ASSERT_TRUE(doc_.OnSaveDocument(folder.File("before.cubproj")));
  CDimensionLevelDlg logic(&doc_, level, store);
  logic.LoadFromLevel();
  WhenDialog(" Dimension Level", [&](wxDialog* dialog) {
    ui_testing::Pump(100);
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  // An assertion rather than an expectation: without IDOK the test stops here and nothing is
  // written back to the level.
  ASSERT_EQ(RunModal(logic), IDOK);
  logic.StoreToLevel();
  // The level was added without a type, and storing must keep it empty rather than put a default
  // from the dialog in its place.
  EXPECT_EQ(level->m_strLevelType, u"");
  ASSERT_TRUE(doc_.OnSaveDocument(folder.File("after.cubproj")));
  // Compares whole files byte for byte, which also catches changes in fields this test does not
  // name.
  EXPECT_EQ(ReadBytes(folder.File("after.cubproj")), ReadBytes(folder.File("before.cubproj")));
  doc_.SetModifiedFlag(false);
}

}  // namespace
