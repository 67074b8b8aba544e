// The model dialogs as windows on the FoodMart sample, driven by real events.
#include <gtest/gtest.h>

#include <optional>

#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/listctrl.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/cube_build/ui/CubeBuildWindows.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/CalculatedMemberDlg.h"
#include "designer/shell/DimensionLevelDlg.h"
#include "designer/shell/FilterDateDlg.h"
#include "designer/shell/FilterDistinctValuesDlg.h"
#include "designer/shell/FiltersDlg.h"
#include "designer/shell/FixedMoveableDateDlg.h"
#include "designer/shell/AddFilterDlg.h"
#include "designer/shell/AdvancedExpressionDlg.h"
#include "designer/model/MoveableDate.h"
#include "designer/shell/FieldMenu.h"
#include "designer/shell/MeasureDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/WindowedDesignerServices.h"
#include "platform/core/locale.h"
#include "platform/core/tests/compiled_locales.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/testing/dialog_round_trip.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"
#include "platform/ui/wx_text.h"
#include "samples/foodmart/foodmart_project.h"

namespace ui_testing = pelmaris::ui::testing;
using ui_testing::Boxes;
using ui_testing::ChooseInPopup;
using ui_testing::WhenDialog;

namespace {

// Drives the model dialogs as real windows. A test builds a dialog's logic object, queues a
// WhenDialog callback under the window's title, then calls RunModal. The callback has to be queued
// first, because RunModal does not return before the dialog has closed; it clicks and types inside
// the open window and ends by closing it. A callback that opens a second dialog queues another one
// in the same way. Results are copied to locals of the test, since the controls are gone once
// RunModal returns.
class DialogWindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterDesignerDialogWindows();
    RegisterCubeBuildWindows();
  }
  void SetUp() override {
    // The script host path belongs to the process, not to the document, so TearDown replaces it
    // for the tests that follow.
    SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
    doc_ = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
    FillWindowedDesignerServices(services_);
    doc_->UseServices(services_);
  }
  void TearDown() override { SetScriptHostPath(u""); }

  // Declared before doc_ and so destroyed after it: the document was handed these services in
  // SetUp, and they are still there while it is torn down.
  CDesignerServices services_;
  std::unique_ptr<CTarnwickDoc> doc_;
};

TEST_F(DialogWindowsTest, LevelDialogTakesAFieldFromTheArrowMenuAndShowsSyntaxErrors) {
  CDimension* store = doc_->FindDimension(u"Store");
  ASSERT_NE(store, nullptr);
  CLevel* level = store->m_arrLevels[0];
  CDimensionLevelDlg logic(doc_.get(), level, store);
  logic.LoadFromLevel();
  // The expected names come from the same menu builder the dialog's arrow uses, so the test does
  // not depend on which table of the sample comes first. The first table has index 2 but is
  // reached with two presses of Down: the entry between it and "Advanced..." is not a stop for the
  // keys.
  const CPopupMenu menu = BuildExpressionButtonMenu(*doc_);
  ASSERT_GT(menu.size(), 2u);
  const CString first_table = menu[2].text;
  const CString first_field = menu[2].children.at(0).text;

  CString picked;
  // Stays at -1 until the nested editor callback has read the caret, which is what the wait
  // further down looks for.
  int caret_column = -1;
  CString message_seen;
  WhenDialog(" Dimension Level", [&](wxDialog* dialog) {
    ui_testing::Screenshot("level_dialog");
    wxWindow* arrow = dialog->FindWindow(CDimensionLevelDlg::IDC_ARROW);
    // "Advanced...", then the first table's submenu and its first field.
    ChooseInPopup(arrow, {WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_RETURN});
    // The menu command arrives through the event loop, so the expression is waited for and not
    // read straight after the keys.
    ui_testing::PumpUntil([&] { return logic.m_expression == u"{" + first_table + u"}.{" + first_field + u"}"; }, 5000);
    picked = logic.m_expression;

    // A faulty expression through "Advanced...": the box, then the caret at the error.
    WhenDialog("Advanced expression", [&](wxDialog* editor) {
      ui_testing::Screenshot("advanced_expression_dialog");
      auto* stc = static_cast<wxStyledTextCtrl*>(editor->FindWindow(CAdvancedExpressionDlg::IDC_EXPRESSION));
      stc->SelectAll();
      ui_testing::MoveInto(stc);
      ui_testing::TypeText(stc, "Left(1, 2))");
      // Boxes from earlier steps must go first, or the wait below would end at once on an old
      // message.
      Boxes().ClearMessages();
      ui_testing::Click(editor->FindWindow(IDOK));
      ui_testing::PumpUntil([&] { return !Boxes().GetMessages().empty(); }, 10000);
      // The caret is placed in the text after the box, so the loop runs a little longer before the
      // column is read.
      ui_testing::Pump(300);
      if (!Boxes().GetMessages().empty()) message_seen = Boxes().GetMessages().front().text;
      caret_column = stc->GetColumn(stc->GetCurrentPos());
      // Cancel drops the faulty text, so the level dialog keeps the field picked from the menu and
      // can itself be closed with OK.
      ui_testing::Click(editor->FindWindow(IDCANCEL));
    });
    ChooseInPopup(arrow, {WXK_DOWN, WXK_RETURN});
    // Control comes back here while the editor may still be at work; clicking OK before the caret
    // was read would close the outer dialog too early.
    ui_testing::PumpUntil([&] { return caret_column >= 0; }, 20000);
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(logic), IDOK);
  EXPECT_EQ(picked, u"{" + first_table + u"}.{" + first_field + u"}");
  EXPECT_EQ(message_seen.Left(19), u"Line 1, Column 11\nV");
  EXPECT_EQ(caret_column, 10);  // the extra ")"
  // The dialog's OK leaves the result in the logic object; the level changes with this call, and
  // the next line reads it back for the current query.
  logic.StoreToLevel();
  EXPECT_EQ(level->GetExpression(doc_->GetCurrentQuery()), picked);
}

TEST_F(DialogWindowsTest, LevelPropertiesShowTheirWholeValue) {
  CDimension* store = doc_->FindDimension(u"Store");
  ASSERT_NE(store, nullptr);
  CLevel* level = store->m_arrLevels[0];
  const CString value = u"{employee}.{supervisor_id} & \" / \" & {employee}.{management_role}";
  // Has to come before LoadFromLevel, which copies the level's properties into the dialog's logic.
  AddProperty(*level, u"Manager", doc_->GetCurrentQuery(), value);
  CDimensionLevelDlg logic(doc_.get(), level, store);
  logic.LoadFromLevel();
  // Zero means not measured: if the row is missing the callback ends early, and the check for a
  // width above zero then fails as well.
  int value_width = 0;
  int column_width = 0;
  WhenDialog(" Dimension Level", [&](wxDialog* dialog) {
    auto* list = static_cast<wxListCtrl*>(dialog->FindWindow(CDimensionLevelDlg::IDC_PROPERTIES));
    const long row = list->FindItem(-1, "Manager");
    ASSERT_GE(row, 0);
    value_width = list->GetTextExtent(list->GetItemText(row, 1)).x;
    column_width = list->GetColumnWidth(1);
    ui_testing::Screenshot("level_dialog_long_property");
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  RunModal(logic);
  EXPECT_GT(value_width, 0);
  // The text extent leaves out the padding inside a list cell, so a column exactly as wide as the
  // text would still cut it off. At least 8 more pixels are asked for.
  EXPECT_GE(column_width, value_width + 8);
}

TEST_F(DialogWindowsTest, CalculatedMemberSquareReplacesTheSelectionAndUndoes) {
  CCalculatedMemberDlg logic(nullptr);
  logic.m_pDoc = doc_.get();
  logic.m_name = u"Share";
  logic.m_formula = u"[Store Sales]XX";
  CString after_square;
  CString after_undo;
  WhenDialog("Calculated member", [&](wxDialog* dialog) {
    ui_testing::Screenshot("calculated_member_dialog");
    auto* formula = static_cast<wxStyledTextCtrl*>(dialog->FindWindow(CCalculatedMemberDlg::IDC_FORMULA));
    // "[Store Sales]" is 13 characters long, so positions 13 to 15 select the "XX" behind it.
    // Square puts " ^ 2 " in their place, which gives "[Store Sales] ^ 2 ".
    formula->SetSelection(13, 15);
    // "+", "-", "/", "*", "Square".
    ChooseInPopup(dialog->FindWindow(CCalculatedMemberDlg::IDC_ARROW), {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN});
    ui_testing::PumpUntil([&] { return formula->GetText().Contains("^"); }, 5000);
    after_square = pelmaris::ui::ToCString(formula->GetText());
    ui_testing::MoveInto(formula);
    // One Ctrl+Z has to bring back "XX" and take out " ^ 2 " together, so removing the selection
    // and inserting the new text must form a single undo step.
    ui_testing::PressKey(formula, 'Z', wxMOD_CONTROL);
    ui_testing::Pump(200);
    after_undo = pelmaris::ui::ToCString(formula->GetText());
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(logic), IDOK);
  EXPECT_EQ(after_square, u"[Store Sales] ^ 2 ");
  EXPECT_EQ(after_undo, u"[Store Sales]XX");
  EXPECT_EQ(logic.m_formula, u"[Store Sales]XX");
}

TEST_F(DialogWindowsTest, MeasureDialogShows) {
  CMeasure* measure = nullptr;
  for (const auto& candidate : doc_->m_arrMeasures) {
    // The loop runs to the end, but the test for a null measure keeps the first stored one.
    if (candidate->m_nKind == kMeasureStored && !measure) measure = candidate.get();
  }
  ASSERT_NE(measure, nullptr);
  // Every field away from its default, so a control that shows nothing or the default is seen.
  measure->m_strName = u"Net Units";
  measure->m_strAggregate = u"Max";
  measure->m_nHidden = 1;
  measure->m_nShowAggregate = 1;
  measure->m_strFormat = u"#!#3#n";  // three digits, no thousands separator
  CMeasureDlg logic(measure);
  logic.m_pDoc = doc_.get();
  logic.LoadFromMeasure();
  // Left empty if the dialog does not come up, which the check after RunModal reports apart from
  // wrong contents.
  std::optional<ui_testing::DialogPicture> shown;
  WhenDialog("Measure", [&](wxDialog* dialog) {
    // The controls are read while the window exists, before Cancel closes it. The test covers the
    // way from the measure to the controls, so nothing is stored back.
    shown = ui_testing::ReadDialog(*dialog);
    ui_testing::Screenshot("measure_dialog");
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  EXPECT_EQ(RunModal(logic), IDCANCEL);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->Control(CMeasureDlg::IDC_NAME).text, "Net Units");
  EXPECT_EQ(shown->Control(CMeasureDlg::IDC_VALUE).text, pelmaris::ui::ToWx(logic.m_value));
  // Without this, an empty value in the logic and an empty control would agree in the line above
  // and prove nothing.
  EXPECT_FALSE(logic.m_value.IsEmpty());
  EXPECT_EQ(shown->Control(CMeasureDlg::IDC_FUNCTION).text, "Max");
  EXPECT_EQ(shown->Control(CMeasureDlg::IDC_DIGITS).text, "3");
  EXPECT_EQ(shown->Control(CMeasureDlg::IDC_THOUSANDS).check, 0);
  EXPECT_EQ(shown->Control(CMeasureDlg::IDC_HIDDEN).check, 1);
  EXPECT_EQ(shown->Control(CMeasureDlg::IDC_SHOW_AGGREGATE).check, 1);
}

// Four stages run inside one RunModal: the criterion dialog opens by itself for the preset field,
// its button opens the list of distinct values, the picked values return to the criterion, and OK
// there adds it to the manager's tree.
TEST_F(DialogWindowsTest, FilterManagerAddsAOneOfCriterionFromTheFetchedValues) {
  CQuery* query = doc_->GetCurrentQuery();
  // The sample's own criteria go, so the size of 1 and index 0 checked below can belong to the new
  // criterion alone.
  query->m_criterias.RemoveAll();
  CFiltersDlg logic(&query->m_criterias, QueryTables(query));
  logic.m_pDoc = doc_.get();
  CField* gender = FindFoodMartField(*doc_, u"customer", u"gender");
  ASSERT_NE(gender, nullptr);
  logic.m_pAutoAddField = gender;  // the same add as Add → field, without walking the menu

  bool picker_listed = false;
  std::vector<wxString> values;
  wxString tree_text;
  WhenDialog("Filter Criteria", [&](wxDialog* filter) {
    ui_testing::Screenshot("add_filter_dialog");
    auto* op = static_cast<wxChoice*>(filter->FindWindow(CAddFilterDlg::IDC_OPERATOR));
    ui_testing::PickInCombo(op, op->FindString("is one of"));
    WhenDialog("Distinct values", [&](wxDialog* picker) {
      ui_testing::Screenshot("distinct_values_dialog");
      auto* list = static_cast<wxListCtrl*>(picker->FindWindow(CFilterDistinctValuesDlg::IDC_VALUES));
      // The whole list is copied, so the test can check what was fetched and in which order, not
      // just the two rows it clicks.
      for (long item = 0; item < list->GetItemCount(); ++item) values.push_back(list->GetItemText(item));
      picker_listed = true;
      ui_testing::Click(list, wxPoint(20, 10));
      wxRect second;
      // The height of a row depends on font and theme, so the second row's position is asked for
      // instead of being assumed.
      list->GetItemRect(1, second);
      ui_testing::Pump(350);  // two clicks, not a double click
      ui_testing::Click(list, wxPoint(20, second.y + second.height / 2));  // a plain click adds it
      ui_testing::Click(picker->FindWindow(IDOK));
    });
    ui_testing::Click(filter->FindWindow(CAddFilterDlg::IDC_DISTINCT));
    // The values have to be fetched before the picker can list them, hence the long limit.
    ui_testing::PumpUntil([&] { return picker_listed; }, 30000);
    ui_testing::Pump(200);
    // Queued before the OK click below that leads to it. The condition at the end holds the
    // callback back until the criterion is in the query's list, so the tree is not read while it
    // is still empty.
    WhenDialog("Filter Criterias Manager", [&](wxDialog* manager) {
      ui_testing::Pump(200);
      ui_testing::Screenshot("filters_manager_dialog");
      auto* tree = static_cast<wxTreeCtrl*>(manager->FindWindow(CFiltersDlg::IDC_TREE));
      wxTreeItemIdValue cookie;
      const wxTreeItemId open = tree->GetFirstChild(tree->GetRootItem(), cookie);
      wxTreeItemIdValue inner;
      // The root's first child is a group and the criterion is the first item below it. Without a
      // group the text stays empty and the comparison with the description fails.
      if (open.IsOk()) tree_text = tree->GetItemText(tree->GetFirstChild(open, inner));
      ui_testing::Click(manager->FindWindow(IDOK));
    }, [&] { return query->m_criterias.GetSize() == 1; });
    ui_testing::Click(filter->FindWindow(IDOK));
  });
  RunModal(logic);
  EXPECT_EQ(values, (std::vector<wxString>{"F", "M"}));
  ASSERT_EQ(query->m_criterias.GetSize(), 1);
  EXPECT_EQ(query->m_criterias[0]->m_strOperator, u"is one of");
  // The picked values are stored as one string, one value to a line, parted by a carriage return
  // and line feed.
  EXPECT_EQ(query->m_criterias[0]->m_strValue, u"F\r\nM");
  EXPECT_EQ(pelmaris::ui::ToCString(tree_text), query->m_criterias[0]->GetDescription());
}

TEST_F(DialogWindowsTest, ReturnOnACriterionModifiesItAndLeavesTheManagerOpen) {
  CQuery* query = doc_->GetCurrentQuery();
  query->m_criterias.RemoveAll();
  auto criteria = std::make_unique<CCriteria>();
  criteria->m_pField = FindFoodMartField(*doc_, u"customer", u"gender");
  // Checked before the criterion is moved into the list, while the local pointer still owns it.
  ASSERT_NE(criteria->m_pField, nullptr);
  criteria->m_strOperator = u"equals";
  criteria->m_strValue = u"F";
  criteria->m_nGroup = 1;
  query->m_criterias.Add(std::move(criteria));
  CFiltersDlg logic(&query->m_criterias, QueryTables(query));
  logic.m_pDoc = doc_.get();

  // The criterion dialog's OK and its Cancel: the manager stays open after either.
  const std::vector<int> answers{IDCANCEL, IDOK};
  std::vector<bool> opened;
  std::vector<bool> manager_open;
  WhenDialog("Filter Criterias Manager", [&](wxDialog* manager) {
    auto* tree = static_cast<wxTreeCtrl*>(manager->FindWindow(CFiltersDlg::IDC_TREE));
    for (const int answer : answers) {
      wxTreeItemIdValue cookie;
      // Group and row are looked up anew in each pass, so item ids from before an edit are not
      // used again.
      const wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), cookie);
      wxTreeItemIdValue inner;
      const wxTreeItemId row = tree->GetFirstChild(group, inner);
      wxRect rect;
      // With the last argument true this is the rectangle of the label alone; the call returns
      // false for a row that is not visible. The click lands 4 pixels into the label.
      ASSERT_TRUE(tree->GetBoundingRect(row, rect, true));
      ui_testing::Click(tree, rect.GetPosition() + wxPoint(4, rect.height / 2));
      bool shown = false;
      WhenDialog("Filter Criteria", [&](wxDialog* edit) {
        shown = true;
        ui_testing::Click(edit->FindWindow(answer));
      });
      // The callback for the criterion dialog is already queued here, because this key opens that
      // dialog.
      ui_testing::PressKey(tree, WXK_RETURN);
      ui_testing::PumpUntil([&] { return shown; }, 5000);
      // Gives the manager time to react to the same Return. Were the key also to reach its default
      // button, the manager would be closed by the time it is checked.
      ui_testing::Pump(400);
      opened.push_back(shown);
      manager_open.push_back(manager->IsShown());
      // A closed manager cannot take further clicks. Leaving here after the first pass yields one
      // entry, {false}, which does not match the two expected.
      if (!manager->IsShown()) return;
      if (answer == IDCANCEL) ui_testing::Screenshot("filters_manager_after_return");
    }
    ui_testing::Click(manager->FindWindow(IDOK));
  });
  RunModal(logic);
  EXPECT_EQ(opened, (std::vector<bool>{true, true}));
  EXPECT_EQ(manager_open, (std::vector<bool>{true, true}));
}

// The interval code is split into its two ends. The start is replaced by a moveable date through
// the nested dialog, while the end, 19970630, has to come through untouched.
TEST_F(DialogWindowsTest, DateCriterionThroughTheMoveableDateDialog) {
  CFilterDateDlg logic(u"19970101-19970630");
  logic.m_fieldText = u"{time_by_day}.{the_date}";
  logic.m_operator = u"interval";
  wxString from_text;
  WhenDialog("Filter Criteria - Date Field", [&](wxDialog* dialog) {
    ui_testing::Screenshot("filter_date_dialog");
    WhenDialog("Fixed date or Moveable date", [&](wxDialog* date) {
      ui_testing::Click(date->FindWindow(CFixedMoveableDateDlg::IDC_MOVEABLE));
      auto* base = static_cast<wxChoice*>(date->FindWindow(CFixedMoveableDateDlg::IDC_BASE));
      base->SetSelection(2);  // first day of current month
      auto* offset = static_cast<wxTextCtrl*>(date->FindWindow(CFixedMoveableDateDlg::IDC_OFFSET));
      offset->SelectAll();
      ui_testing::MoveInto(offset);
      ui_testing::TypeText(offset, "-1");
      auto* unit = static_cast<wxChoice*>(date->FindWindow(CFixedMoveableDateDlg::IDC_UNIT));
      // SetSelection on a wxChoice sends no event, so this choice counts when the dialog reads its
      // controls. The first day of the current month moved by -1 months gives the code CBM00001.
      unit->SetSelection(1);  // months
      ui_testing::Pump(100);
      ui_testing::Screenshot("moveable_date_dialog");
      ui_testing::Click(date->FindWindow(IDOK));
    });
    ui_testing::Click(dialog->FindWindow(CFilterDateDlg::IDC_FROM_BUTTON));
    // The nested dialog runs and closes inside this wait; the outer OK must not be clicked before
    // its result has arrived.
    ui_testing::PumpUntil([&] { return logic.m_from == u"CBM00001"; }, 10000);
    ui_testing::Pump(100);
    from_text = static_cast<wxTextCtrl*>(dialog->FindWindow(CFilterDateDlg::IDC_FROM))->GetValue();
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(logic), IDOK);
  EXPECT_EQ(logic.m_from, u"CBM00001");
  EXPECT_EQ(logic.m_to, u"19970630");
  // The field shows the readable form of the date, not the code that is stored.
  EXPECT_EQ(pelmaris::ui::ToCString(from_text), FormatMoveableDate(u"CBM00001", true));
}

// The text a date control shows and takes, whatever the control is made of.
wxTextCtrl* DateText(wxWindow* window) {
  if (auto* text = wxDynamicCast(window, wxTextCtrl)) return text;
  // Searches depth first and returns the first text control found, or null if there is none below
  // the window. The window itself must not be null.
  for (wxWindow* child : window->GetChildren()) {
    if (wxTextCtrl* text = DateText(child)) return text;
  }
  return nullptr;
}

// A fixed date shows and is typed as the desktop writes dates: under pl_PL "1.3.2025" is 1 March.
TEST_F(DialogWindowsTest, FixedDateFollowsTheDesktopsShortDate) {
  struct Case {
    const char* language;
    const char* shown;
    const char* typed;
    bool enter;  // Enter in the date, else a click on OK
  };
  // Both typed texts mean 1 March 2025: day first under pl_PL, month first under C. One stored
  // code, 20250301, is therefore right for both, and a date read in the wrong order would give
  // 20250103.
  const Case cases[] = {{"pl_PL", "17.12.2026", "1.3.2025", false}, {"C", "12/17/2026", "3/1/2025", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const bool posix = std::string(c.language) == "C";
    const auto settings = posix ? pelmaris::core::Locale::Posix() : pelmaris::testing::CompiledLocales::Get().Read(c.language);
    if (!settings) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + c.language);
    // Must be in force before the dialog is built and stay so until RunModal returns. It ends with
    // the loop's pass, so the next case starts from the former locale.
    pelmaris::core::ScopedLocale scope(*settings);
    CFixedMoveableDateDlg logic(u"20261217");
    wxString shown;
    WhenDialog("Fixed date or Moveable date", [&](wxDialog* dialog) {
      wxTextCtrl* text = DateText(dialog->FindWindow(CFixedMoveableDateDlg::IDC_DATE));
      if (text) {
        shown = text->GetValue();
        ui_testing::Screenshot(std::string("fixed_date_") + c.language);
        // The drop-down calendar opens on the shown date and gives it back unchanged.
        if (auto* combo = wxDynamicCast(dialog->FindWindow(CFixedMoveableDateDlg::IDC_DATE), wxComboCtrl)) {
          combo->Popup();
          ui_testing::Pump(300);
          ui_testing::Screenshot(std::string("fixed_date_calendar_") + c.language);
          combo->Dismiss();
          ui_testing::Pump(100);
          EXPECT_EQ(text->GetValue().utf8_string(), c.shown);
        }
        text->SelectAll();
        ui_testing::MoveInto(text);
        ui_testing::TypeText(text, c.typed);
        ui_testing::Pump(100);
        // Escape in the open calendar closes the calendar alone and keeps the typed date.
        if (auto* combo = wxDynamicCast(dialog->FindWindow(CFixedMoveableDateDlg::IDC_DATE), wxComboCtrl)) {
          combo->Popup();
          ui_testing::Pump(300);
          // While the calendar is open the key belongs to the control inside the popup, so it is
          // sent there and not to the text field.
          ui_testing::PressKey(combo->GetPopupControl()->GetControl(), WXK_ESCAPE);
          ui_testing::Pump(200);
          EXPECT_FALSE(combo->IsPopupShown());
          // If Escape closed the dialog as well, there is nothing left to type into, and the
          // checks after RunModal decide.
          if (!dialog->IsShown()) return;
          ui_testing::MoveInto(text);
        }
        if (c.enter) {
          // Enter alone has to take over the typed date and close the dialog with IDOK, so no
          // click on OK follows.
          ui_testing::PressKey(text, WXK_RETURN);
          return;
        }
      }
      ui_testing::Click(dialog->FindWindow(IDOK));
    });
    EXPECT_EQ(RunModal(logic), IDOK);
    EXPECT_EQ(shown.utf8_string(), c.shown);
    EXPECT_EQ(logic.m_code.ToUtf8(), "20250301");
  }
}

}  // namespace
