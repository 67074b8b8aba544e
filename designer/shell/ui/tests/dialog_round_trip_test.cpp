// The designer's dialogs as a table of round trips on the FoodMart sample project: each window
// shows what the model holds, and OK without a change leaves the saved project byte-identical.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/DimensionDlg.h"
#include "designer/shell/MeasureDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "platform/ui/testing/dialog_round_trip.h"

namespace {

using pelmaris::ui::testing::ControlPicture;
using pelmaris::ui::testing::RoundTrip;
using pelmaris::ui::testing::RoundTripResult;

CMeasure* FirstStoredMeasure(CTarnwickDoc& doc) {
  for (const auto& measure : doc.m_arrMeasures) {
    if (measure->m_nKind == kMeasureStored) return measure.get();
  }
  return nullptr;
}

struct Row {
  const char* name;
  // The logic on the project, loaded as its command loads it; null when the project lacks it.
  std::function<std::unique_ptr<CDialogLogic>(CTarnwickDoc&)> make;
  std::function<std::string(const CDialogLogic&)> describe;
  std::function<void(CDialogLogic&)> store;  // what the command does after OK
  std::vector<ControlPicture> expected;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows{
      {"dimension Store",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CDimension* store = doc.FindDimension(u"Store");
         if (!store) return nullptr;
         auto logic = std::make_unique<CDimensionDlg>(store, &doc);
         logic->LoadFromDimension();
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CDimensionDlg&>(logic);
         std::ostringstream out;
         out << dialog.m_name.ToUtf8() << '|' << dialog.m_kind << '|' << dialog.m_allLevelName.ToUtf8() << '|'
             << dialog.m_allowSameNameSiblings;
         return out.str();
       },
       [](CDialogLogic& logic) { static_cast<CDimensionDlg&>(logic).StoreToDimension(); },
       {{CDimensionDlg::IDC_NAME, "text", "Store"},
        {CDimensionDlg::IDC_STANDARD, "radio", "This is a STANDARD dimension", 1},
        {CDimensionDlg::IDC_TIME, "radio", "This is a TIME dimension", 0},
        {CDimensionDlg::IDC_PARENT_CHILD, "radio", "This is a PARENT-CHILD dimension", 0},
        {CDimensionDlg::IDC_SAME_NAME_SIBLINGS, "check", wxString(), 0}}},
      {"first stored measure",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CMeasure* measure = FirstStoredMeasure(doc);
         if (!measure) return nullptr;
         auto logic = std::make_unique<CMeasureDlg>(measure);
         logic->m_pDoc = &doc;
         logic->LoadFromMeasure();
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CMeasureDlg&>(logic);
         std::ostringstream out;
         out << dialog.m_name.ToUtf8() << '|' << dialog.m_value.ToUtf8() << '|' << dialog.m_aggregate.ToUtf8() << '|'
             << dialog.m_digits.ToUtf8() << '|' << dialog.m_hidden << '|' << dialog.m_thousandsSeparator << '|'
             << dialog.m_showAggregateInName;
         return out.str();
       },
       [](CDialogLogic& logic) { static_cast<CMeasureDlg&>(logic).StoreToMeasure(); },
       {{CMeasureDlg::IDC_NAME, "text", "Unit Sales"}, {CMeasureDlg::IDC_HIDDEN, "check", wxString(), 0}}},
  };
  return rows;
}

TEST(DesignerDialogRoundTrip, WindowsShowTheModelAndOkWithoutAChangeKeepsTheFile) {
  RegisterDesignerDialogWindows();
  SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
  TempFolder folder;
  CTarnwickDoc doc;
  ASSERT_TRUE(doc.LoadProjectFile(CString(PELMARIS_SOURCE_DIR) + u"/samples/foodmart/sales.cubproj"));
  ASSERT_TRUE(doc.OnSaveDocument(folder.File("before.cubproj")));
  const std::string before = ReadBytes(folder.File("before.cubproj"));

  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CDialogLogic> logic = row.make(doc);
    ASSERT_NE(logic, nullptr);
    const RoundTripResult trip = RoundTrip(*logic, row.describe);
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    EXPECT_TRUE(trip.messages.empty()) << trip.messages.front().ToUtf8();
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.logic_after, trip.logic_before);
    row.store(*logic);
    ASSERT_TRUE(doc.OnSaveDocument(folder.File("after.cubproj")));
    EXPECT_TRUE(ReadBytes(folder.File("after.cubproj")) == before);
  }
  SetScriptHostPath(u"");
}

}  // namespace
