// The field action, the two pickers, the dimension and the date part windows on the FoodMart
// sample, driven by real events under Xvfb.
#include <gtest/gtest.h>

#include <array>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "designer/model/Dimension.h"
#include "designer/model/Table.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/ActionDlg.h"
#include "designer/shell/AdvancedExpressionDlg.h"
#include "designer/shell/DimensionDlg.h"
#include "designer/shell/LevelPropertyDlg.h"
#include "designer/shell/SelectDimensionDlg.h"
#include "designer/shell/SelectFieldDlg.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/TimeDimensionDlg.h"
#include "designer/shell/ValueTypeDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/wx_text.h"
#include "samples/foodmart/foodmart_project.h"

namespace ui_testing = pelmaris::ui::testing;

namespace {

using ui_testing::WhenDialog;

// Picks an item of a drop-down list as the user's choice would.
void Choose(wxDialog* dialog, int id, const wxString& item) {
  auto* choice = dynamic_cast<wxChoice*>(dialog->FindWindow(id));
  ASSERT_NE(choice, nullptr);
  ui_testing::PickInCombo(choice, choice->FindString(item));
}

class DesignerDialogWindowsMoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterDesignerDialogWindows(); }
  void SetUp() override { doc_ = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR)); }

  std::unique_ptr<CTarnwickDoc> doc_;
};

TEST_F(DesignerDialogWindowsMoreTest, ActionDialogOffersTheLevelsAndAggregates) {
  CField* country = FindFoodMartField(*doc_, u"store", u"store_country");
  ASSERT_NE(country, nullptr);
  CActionDlg logic(doc_.get(), country);
  logic.m_title = u"[store_country]";
  wxString aggregate_shown;
  bool filter_enabled = false;
  WhenDialog("[store_country]", [&](wxDialog* dialog) {
    ui_testing::Screenshot("action_dialog");
    aggregate_shown = dynamic_cast<wxChoice*>(dialog->FindWindow(CActionDlg::IDC_AGGREGATES))->GetStringSelection();
    filter_enabled = dialog->FindWindow(CActionDlg::IDC_FILTER)->IsEnabled();
    ui_testing::Click(dialog->FindWindow(CActionDlg::IDC_LEVEL));
    Choose(dialog, CActionDlg::IDC_DIMENSIONS, "Store");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(logic), IDOK);
  EXPECT_EQ(aggregate_shown, "Count");  // a text field is counted
  EXPECT_TRUE(filter_enabled);
  const auto outcome = logic.GetOutcome();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->message, WM_ADD_LEVEL_FROM_FIELD);
  EXPECT_EQ(outcome->lParam, reinterpret_cast<LPARAM>(doc_->FindDimension(u"Store")));

  // A transformed field cannot be filtered; a measure takes the chosen aggregate.
  // The sample's transformed "Gender" (a lookup by name would find the plain "gender" first).
  CField* gender = nullptr;
  for (const auto& field : FindFoodMartField(*doc_, u"customer", u"gender")->m_pTable->m_arrFields) {
    if (field->IsTransformed()) gender = field.get();
  }
  ASSERT_NE(gender, nullptr);
  CActionDlg transformed(doc_.get(), gender);
  transformed.m_title = u"[Gender]";
  WhenDialog("[Gender]", [&](wxDialog* dialog) {
    filter_enabled = dialog->FindWindow(CActionDlg::IDC_FILTER)->IsEnabled();
    ui_testing::Click(dialog->FindWindow(CActionDlg::IDC_MEASURE));
    Choose(dialog, CActionDlg::IDC_AGGREGATES, "Max");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(transformed), IDOK);
  EXPECT_FALSE(filter_enabled);
  const auto measure = transformed.GetOutcome();
  ASSERT_TRUE(measure.has_value());
  EXPECT_EQ(measure->message, WM_ADD_MEASURE_FROM_FIELD);
  EXPECT_EQ(measure->lParam, 3);  // Max
}

TEST_F(DesignerDialogWindowsMoreTest, PickersReturnTheChosenObject) {
  CSelectDimensionDlg dimensions(doc_.get());
  wxArrayString items;
  WhenDialog("Select a dimension", [&](wxDialog* dialog) {
    ui_testing::Screenshot("select_dimension_dialog");
    items = dynamic_cast<wxChoice*>(dialog->FindWindow(CSelectDimensionDlg::IDC_LIST))->GetStrings();
    Choose(dialog, CSelectDimensionDlg::IDC_LIST, "Store");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(dimensions), IDOK);
  EXPECT_EQ(items, wxArrayString(4, std::array<const char*, 4>{"Gender", "Product", "Store", "Time"}.data()));
  EXPECT_EQ(dimensions.m_pDimension, doc_->FindDimension(u"Store"));

  CSelectFieldDlg fields(doc_.get());
  wxString first;
  WhenDialog("Select a field", [&](wxDialog* dialog) {
    ui_testing::Screenshot("select_field_dialog");
    auto* choice = dynamic_cast<wxChoice*>(dialog->FindWindow(CSelectFieldDlg::IDC_LIST));
    first = choice->GetString(0);
    Choose(dialog, CSelectFieldDlg::IDC_LIST, choice->GetString(choice->GetCount() - 1));
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(fields), IDOK);
  ASSERT_FALSE(fields.GetItems().empty());
  EXPECT_EQ(first, pelmaris::ui::ToWx(fields.GetItems().front().first));
  EXPECT_EQ(fields.m_pField, fields.GetItems().back().second);
}

TEST_F(DesignerDialogWindowsMoreTest, DimensionAndDatePartWindowsTakeTheirValues) {
  CDimension* store = doc_->FindDimension(u"Store");
  ASSERT_NE(store, nullptr);
  CDimensionDlg dimension(store, doc_.get());
  dimension.LoadFromDimension();
  bool hint_shown = false;
  WhenDialog("Dimension", [&](wxDialog* dialog) {
    auto* all_level = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CDimensionDlg::IDC_ALL_LEVEL_NAME));
    hint_shown = all_level->GetHint() == "<Leave blank if default>";
    ui_testing::Screenshot("dimension_dialog");
    auto* name = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CDimensionDlg::IDC_NAME));
    name->SelectAll();
    ui_testing::MoveInto(name);
    ui_testing::TypeText(name, "Stores");
    ui_testing::Click(dialog->FindWindow(CDimensionDlg::IDC_PARENT_CHILD));
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(dimension), IDOK);
  EXPECT_TRUE(hint_shown);
  EXPECT_EQ(dimension.m_name, u"Stores");
  EXPECT_EQ(dimension.m_kind, 2);

  CTimeDimensionDlg date_part(true);
  WhenDialog("Time dimension", [&](wxDialog* dialog) {
    ui_testing::Screenshot("time_dimension_dialog");
    ui_testing::Click(dialog->FindWindow(1190));  // "Year + Month"
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(date_part), IDOK);
  EXPECT_EQ(date_part.m_datePartCode, u"yearmonth");
}

}  // namespace

namespace {

// The property dialog takes its value from the advanced editor, which asks the value type.
TEST_F(DesignerDialogWindowsMoreTest, PropertyValueAndTypeComeFromTheAdvancedEditor) {
  SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
  CLevelPropertyDlg logic(doc_.get());
  const wxString expression = "Left({customer}.{gender}, 1)";
  bool type_asked = false;
  WhenDialog("Property", [&](wxDialog* dialog) {
    ui_testing::Screenshot("level_property_dialog");
    auto* name = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CLevelPropertyDlg::IDC_NAME));
    ui_testing::MoveInto(name);
    ui_testing::TypeText(name, "Initial");
    WhenDialog("Advanced expression", [&](wxDialog* editor) {
      auto* stc = dynamic_cast<wxStyledTextCtrl*>(editor->FindWindow(CAdvancedExpressionDlg::IDC_EXPRESSION));
      ui_testing::MoveInto(stc);
      ui_testing::TypeText(stc, expression);
      WhenDialog("Value type", [&](wxDialog* types) {
        type_asked = true;
        ui_testing::Screenshot("value_type_dialog");
        Choose(types, CValueTypeDlg::IDC_VALUE_TYPE, "Text");
        ui_testing::Click(types->FindWindow(IDOK));
      });
      ui_testing::Click(editor->FindWindow(IDOK));
    });
    ui_testing::ChooseInPopup(dialog->FindWindow(CLevelPropertyDlg::IDC_ARROW), {WXK_DOWN, WXK_RETURN});
    ui_testing::PumpUntil([&] { return !logic.m_value.IsEmpty(); }, 20000);
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(logic), IDOK);
  SetScriptHostPath(u"");
  EXPECT_TRUE(type_asked);
  EXPECT_EQ(logic.m_name, u"Initial");
  EXPECT_EQ(logic.m_value, pelmaris::ui::ToCString(expression));
  EXPECT_EQ(logic.m_valueType, u"Text");
}

}  // namespace
