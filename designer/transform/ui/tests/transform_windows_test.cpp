// The transform dialogs as windows on the FoodMart sample, driven by real events under Xvfb.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/cube_build/ui/CubeBuildWindows.h"
#include "designer/model/ScriptHost.h"
#include "designer/transform/ConvertToDateDlg.h"
#include "designer/transform/ExtractDlg.h"
#include "designer/transform/GroupIntoRangesDlg.h"
#include "designer/transform/OneToOneMappingDlg.h"
#include "designer/transform/RangeDlg.h"
#include "designer/transform/TransformFieldDlg.h"
#include "designer/transform/TransformReplaceDlg.h"
#include "designer/model/tests/transformation_builders.h"
#include "designer/transform/tests/transform_test_support.h"
#include "designer/transform/ui/TransformWindows.h"
#include "platform/core/process.h"
#include "platform/core/text_codec.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"
#include "platform/ui/wx_text.h"
#include "samples/foodmart/foodmart_project.h"

namespace ui_testing = pelmaris::ui::testing;

namespace {

using ui_testing::Boxes;
using ui_testing::ChooseInPopup;
using ui_testing::WhenDialog;

// Null when the dialog has no window with this id or when that window is not a T. The callers use
// the result unchecked, so id and type must both match.
template <class T>
T* Find(wxWindow* dialog, int id) {
  return dynamic_cast<T*>(dialog->FindWindow(id));
}

// In the list's client coordinates. Only the height is centred: x lies 30 pixels from the row's
// left edge, however wide the row is. A row at x 0, y 40 with height 24 gives (30, 52).
wxPoint RowCentre(wxListCtrl* list, long row) {
  wxRect rect;
  list->GetItemRect(row, rect);
  return {rect.x + 30, rect.y + rect.height / 2};
}

// Any nonzero modifiers value holds Control, whichever flag it is, so that the click adds the row
// to the selection. The key goes up again after the click; left down, it would turn the clicks
// that follow into Control clicks.
void ClickRow(wxListCtrl* list, long row, int modifiers = 0) {
  wxUIActionSimulator simulator;
  if (modifiers) simulator.KeyDown(WXK_CONTROL);
  ui_testing::Click(list, RowCentre(list, row));
  if (modifiers) simulator.KeyUp(WXK_CONTROL);
  ui_testing::Pump(100);
}

// A drag slow enough for the list's drag threshold (it counts motion events, which GTK merges
// when they come faster than it draws).
void SlowDrag(wxWindow* window, wxPoint from, wxPoint to) {
  // The simulated button goes down wherever the pointer is, so the pointer has to be on the start
  // point first.
  ui_testing::MoveInto(window, from);
  wxUIActionSimulator simulator;
  simulator.MouseDown();
  ui_testing::Pump(50);
  constexpr int kSteps = 20;
  for (int step = 1; step <= kSteps; ++step) {
    // Multiplying before dividing keeps the integer steps even and makes the last one land exactly
    // on the target: over 50 pixels, step 1 moves 50 * 1 / 20 = 2 and step 20 the full 50.
    const wxPoint point = from + wxPoint((to.x - from.x) * step / kSteps, (to.y - from.y) * step / kSteps);
    // Both points are in the window's client coordinates, while the simulator wants screen
    // coordinates. The target may lie outside the window, as it does when a row is dragged to
    // another control.
    simulator.MouseMove(window->ClientToScreen(point));
    ui_testing::Pump(40);
  }
  simulator.MouseUp();
  ui_testing::Pump(100);
}

// Every test here follows one pattern. It fills a dialog's logic object, hands WhenDialog an
// action for the window with a given title, and then calls RunModal, which returns only when the
// action has closed the dialog. The action drives the window with simulated input and stores what
// it sees in locals; the expectations on them come after RunModal.
class TransformWindowsTest : public ::testing::Test {
 protected:
  // The registrations are made once for the whole suite, before any test calls RunModal, which
  // needs them to find the window for a dialog.
  static void SetUpTestSuite() {
    RegisterTransformWindows();
    RegisterCubeBuildWindows();
  }
  // Boxes() is shared by the tests, and the extract dialog's test compares the whole list of
  // messages, so one left by an earlier test would make it fail.
  void SetUp() override {
    SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
    Boxes().ClearMessages();
  }
  void TearDown() override { SetScriptHostPath(u""); }

  // A new folder for each test, since gtest builds a new fixture object each time; the tests can
  // therefore reuse names such as values.txt.
  TempFolder folder_;
};

// Adds two Replace steps through the popup, checks the preview and the Up and Down buttons on the
// first and last row, then moves the second step up and accepts.
TEST_F(TransformWindowsTest, TransformDialogAddsAStepFromThePopupAndMovesIt) {
  auto doc = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
  CField* source = LinkCustomerColumn(*doc, u"yearly_income");
  ASSERT_NE(source, nullptr);
  CTransformFieldDlg logic(doc.get());
  logic.m_field.m_pTable = source->m_pTable;
  logic.m_field.m_strSourceFieldName = source->m_strName;
  logic.m_strWorkFolder = folder_.Str();
  logic.m_strSourceDataFile = folder_.File("sample.log");
  uint32_t process_id = 0;
  auto fetch = doc->FetchDistinctValues(&logic.m_field, false, false, folder_.File("sample.vbs"), logic.m_strSourceDataFile,
                                        folder_.File("sample.err"), &process_id);
  ASSERT_TRUE(fetch && fetch->IsStarted());
  // The dialog takes its sample from the file this fetch writes, so the fetch has to end before
  // the dialog opens.
  fetch->Wait();
  logic.m_strBasedOn = u"customer.yearly_income";
  logic.m_strFieldName = u"Income";

  // Each flag starts as the opposite of what is expected, so an action that never ran, or stopped
  // early, fails the test instead of passing on its defaults.
  bool up_first = true, down_first = false, up_last = false, down_last = true;
  long preview_rows = 0;
  wxString transformed;
  WhenDialog("Transform Field", [&](wxDialog* dialog) {
    auto* steps = Find<wxListCtrl>(dialog, CTransformFieldDlg::IDC_STEPS);
    auto* preview = Find<wxListCtrl>(dialog, CTransformFieldDlg::IDC_PREVIEW);
    ui_testing::PumpUntil([&] { return preview->GetItemCount() > 0; }, 10000);
    ui_testing::Screenshot("transform_field_dialog");
    // The first pass removes "$", the second writes out the thousands: "$10K - $30K" becomes "10K
    // - 30K" and then "10000 - 30000".
    for (const auto& [find, replacement] : {std::pair{"$", ""}, std::pair{"K", "000"}}) {
      // The nested action is set before the popup is used, because the choice there opens the
      // Replace dialog. The init captures copy the two pointers: C++17 does not let a lambda
      // capture structured bindings directly.
      WhenDialog("Replace", [find = find, replacement = replacement](wxDialog* replace) {
        ui_testing::Screenshot("transform_replace_dialog");
        auto* find_edit = Find<wxTextCtrl>(replace, CTransformReplaceDlg::IDC_FIND);
        ui_testing::MoveInto(find_edit);
        ui_testing::TypeText(find_edit, find);
        auto* replacement_edit = Find<wxTextCtrl>(replace, CTransformReplaceDlg::IDC_REPLACEMENT);
        ui_testing::MoveInto(replacement_edit);
        ui_testing::TypeText(replacement_edit, replacement);
        ui_testing::Click(replace->FindWindow(IDOK));
      });
      // Categories, ranges, date, number, then Replace.
      const int rows_before = steps->GetItemCount();
      ChooseInPopup(dialog->FindWindow(CTransformFieldDlg::IDC_ADD),
                    {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN});
      // The step appears only after the Replace dialog has closed. The wait compares with the
      // count taken before, since on the second pass the list already holds a row.
      ui_testing::PumpUntil([&] { return steps->GetItemCount() > rows_before; }, 20000);
    }
    // A row count alone would end this wait at once, as the preview was already filled with the
    // unchanged values. The text in the second column shows that the steps have been applied.
    ui_testing::PumpUntil([&] { return preview->GetItemCount() > 0 && !preview->GetItemText(0, 1).Contains("$"); }, 10000);
    preview_rows = preview->GetItemCount();
    transformed = preview->GetItemText(0, 1);
    // The buttons follow the selected row: the first of the two steps can only go down, the last
    // only up.
    ClickRow(steps, 0);
    ui_testing::Pump(200);
    up_first = dialog->FindWindow(CTransformFieldDlg::IDC_UP)->IsEnabled();
    down_first = dialog->FindWindow(CTransformFieldDlg::IDC_DOWN)->IsEnabled();
    ClickRow(steps, 1);
    ui_testing::Pump(200);
    up_last = dialog->FindWindow(CTransformFieldDlg::IDC_UP)->IsEnabled();
    down_last = dialog->FindWindow(CTransformFieldDlg::IDC_DOWN)->IsEnabled();
    ui_testing::Screenshot("transform_field_dialog_two_steps");
    // Acts on row 1, still selected from the last click. The values come out the same in either
    // order, so the move is checked by the row texts after RunModal.
    ui_testing::Click(dialog->FindWindow(CTransformFieldDlg::IDC_UP));
    ui_testing::Pump(300);
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(logic), IDOK);
  EXPECT_EQ(logic.m_field.m_arrTransformations.GetSize(), 2);
  EXPECT_GT(preview_rows, 10);
  EXPECT_FALSE(transformed.Contains("$"));
  EXPECT_FALSE(transformed.Contains("K"));
  EXPECT_FALSE(up_first);
  EXPECT_TRUE(down_first);
  EXPECT_TRUE(up_last);
  EXPECT_FALSE(down_last);
  // Up moved "K" before "$".
  EXPECT_EQ(logic.GetRowTexts().at(0), u"Replace 'K' by '000'");
}

// A custom step that does not compile: the host's error (the script's path, its line and the
// message) shows whole, in lines no wider than the preview, and the dialog stays on the screen.
TEST_F(TransformWindowsTest, AStepsErrorIsWrappedWithinTheDialog) {
  auto doc = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
  CField* source = LinkCustomerColumn(*doc, u"yearly_income");
  ASSERT_NE(source, nullptr);
  CTransformFieldDlg logic(doc.get());
  logic.m_field.m_pTable = source->m_pTable;
  logic.m_field.m_strSourceFieldName = source->m_strName;
  // The script's path is part of the error message. A long name makes the message too wide for one
  // line, and its blanks and letters outside ASCII must survive the wrapping.
  const CString work = folder_.File("Łódź Ørsted, a work folder with a long name for the preview script");
  std::filesystem::create_directories(work.ToUtf8());
  logic.m_strWorkFolder = work;
  logic.m_strSourceDataFile = folder_.File("sample.log");
  // Writes the sample directly, so this test needs no fetch from the database.
  WriteValuesFile(logic.m_strSourceDataFile, {u"$10K - $30K", u"Ø Ł"});
  // The open parenthesis and the missing operand keep the script from compiling, whatever the
  // values are.
  logic.m_field.AddTransformation(Custom(u"a = (a +"));
  logic.m_strBasedOn = u"customer.yearly_income";
  logic.m_strFieldName = u"Income";

  wxString shown;
  int message_width = 0;
  int preview_width = 0;
  wxRect dialog_rect;
  WhenDialog("Transform Field", [&](wxDialog* dialog) {
    auto* message = Find<wxStaticText>(dialog, CTransformFieldDlg::IDC_MESSAGE);
    // The label stays empty until the preview has run and failed; the short pump after it gives
    // the dialog time to lay itself out before it is measured.
    ui_testing::PumpUntil([&] { return !message->GetLabel().empty(); }, 10000);
    ui_testing::Pump(200);
    ui_testing::Screenshot("transform_field_dialog_step_error");
    shown = message->GetLabelText();
    // The best size is the width that the widest line of text needs. The control's actual size
    // could hide a line that is cut off.
    message_width = message->GetBestSize().GetWidth();
    preview_width = dialog->FindWindow(CTransformFieldDlg::IDC_PREVIEW)->GetSize().GetWidth();
    dialog_rect = dialog->GetScreenRect();
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  EXPECT_EQ(RunModal(logic), IDCANCEL);
  const CString whole = logic.GetPreviewMessage();
  // The script's name followed by a parenthesis shows that the message is the host's own, with the
  // position of the error.
  EXPECT_GE(whole.Find(u"preview.vbs("), 0) << whole.ToUtf8();
  // The window adds line breaks, and a break may take the place of a blank. Both texts are
  // therefore compared without breaks and blanks, so only a lost, added or changed character makes
  // them differ.
  wxString unwrapped = shown;
  unwrapped.Replace("\n", "");
  wxString expected = pelmaris::ui::ToWx(whole);
  expected.Replace("\n", "");
  expected.Replace(" ", "");
  unwrapped.Replace(" ", "");
  EXPECT_EQ(unwrapped, expected);  // every character is shown
  // Without this check a message left on one line would also pass the comparison above.
  EXPECT_TRUE(shown.Contains("\n")) << shown;
  EXPECT_LE(message_width, preview_width);
  EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(dialog_rect));
}

// Drags F and M together onto the empty part of the tree, names the group this makes, and makes it
// the default. X is left out, so one association with two values is expected.
TEST_F(TransformWindowsTest, MappingDialogMakesAGroupByDragging) {
  COneToOneMappingDlg logic;
  logic.m_strValuesFile = folder_.File("values.txt");
  WriteValuesFile(logic.m_strValuesFile, {u"F", u"M", u"X"});
  bool editing = false, edit_ended = false, still_open = false, bold = false;
  WhenDialog("Transformation field", [&](wxDialog* dialog) {
    auto* list = Find<wxListCtrl>(dialog, COneToOneMappingDlg::IDC_VALUES);
    auto* tree = Find<wxTreeCtrl>(dialog, COneToOneMappingDlg::IDC_TREE);
    ui_testing::Screenshot("mapping_dialog");
    ClickRow(list, 0);
    ClickRow(list, 1, wxMOD_CONTROL);
    // The drop point is 30 pixels above the tree's lower edge, below its items. It goes through
    // screen coordinates into the list's, because SlowDrag measures both points from the window
    // where the drag starts.
    const wxPoint empty_tree = list->ScreenToClient(tree->ClientToScreen(wxPoint(60, tree->GetClientSize().y - 30)));
    // Starts on a row that is already selected, so that the whole selection is dragged and not one
    // row.
    SlowDrag(list, RowCentre(list, 0), empty_tree);
    ui_testing::PumpUntil([&] { return tree->GetEditControl() != nullptr; }, 5000);
    editing = tree->GetEditControl() != nullptr;
    ui_testing::Screenshot("mapping_dialog_new_group");
    // If no label editor opened, the action still runs on to the OK click; RunModal can then
    // return and the expectation on editing reports the failure.
    if (editing) {
      wxTextCtrl* edit = tree->GetEditControl();
      edit->SelectAll();
      ui_testing::TypeText(edit, "Women");
      // Return must end only the label edit. If it also reached the dialog's default button the
      // dialog would close, which still_open detects.
      ui_testing::PressKey(edit, WXK_RETURN);
    }
    // Waits on the logic object and not on the tree, since the new name has to arrive there to be
    // saved by OK.
    ui_testing::PumpUntil([&] { return !logic.GetGroups().empty() && logic.GetGroups()[0].name == u"Women"; }, 5000);
    ui_testing::Pump(300);
    edit_ended = tree->GetEditControl() == nullptr;
    still_open = dialog->IsShown();
    wxTreeItemIdValue cookie;
    const wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), cookie);
    if (group.IsOk()) {
      wxRect rect;
      // With true the rectangle covers only the item's label and not the full row, so a point 5
      // pixels in from its left edge hits the text.
      tree->GetBoundingRect(group, rect, true);
      ui_testing::Click(tree, rect.GetPosition() + wxPoint(5, rect.height / 2));
      ui_testing::Pump(200);
      ui_testing::Click(dialog->FindWindow(COneToOneMappingDlg::IDC_MAKE_DEFAULT));
      ui_testing::Pump(300);
      // The group is looked up again because making it the default may rebuild the tree, and an
      // item id from before would then no longer be valid.
      const wxTreeItemId shown = tree->GetFirstChild(tree->GetRootItem(), cookie);
      bold = shown.IsOk() && tree->IsBold(shown);
    }
    // A click on the selected group may have opened its label again: Escape ends that edit only.
    if (wxTextCtrl* edit = tree->GetEditControl()) ui_testing::PressKey(edit, WXK_ESCAPE);
    ui_testing::PumpUntil([&] { return tree->GetEditControl() == nullptr; }, 3000);
    // Combined with the earlier value, so that a dialog closed by Return is not forgotten here.
    still_open = still_open && dialog->IsShown();
    ui_testing::Screenshot("mapping_dialog_default_group");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(logic), IDOK);
  EXPECT_TRUE(editing);
  EXPECT_TRUE(edit_ended);
  EXPECT_TRUE(still_open);
  EXPECT_TRUE(bold);
  ASSERT_EQ(logic.m_arrAssociations.GetSize(), 1);
  EXPECT_EQ(logic.m_arrAssociations[0]->m_strCategory, u"Women");
  EXPECT_EQ(logic.m_arrAssociations[0]->m_arrValues.GetSize(), 2);
  EXPECT_EQ(logic.m_strDefaultCategory, u"Women");
}

// Only the default group is bold (the later of two named like it); Reset Default, or deleting
// the default group, leaves no default category; an untouched OK keeps one that names no group.
TEST_F(TransformWindowsTest, MappingDialogDefaultGroupAndCategory) {
  // One way to leave the dialog and the default category it must give. With button 0 nothing but
  // OK is clicked.
  struct Case {
    const char* name;
    int button;  // 0: OK untouched
    const char16_t* expected;
  };
  const Case cases[] = {
      {"reset", COneToOneMappingDlg::IDC_RESET_DEFAULT, u""},
      {"delete", COneToOneMappingDlg::IDC_DELETE, u""},
      {"untouched", 0, u"Other"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    COneToOneMappingDlg logic;
    logic.m_strValuesFile = folder_.File("values.txt");
    WriteValuesFile(logic.m_strValuesFile, {u"x"});
    // Two groups share the name of the default category. The category is stored as a name, which
    // cannot tell them apart, so the test pins down that the last one counts as the default.
    for (const char16_t* name : {u"Other", u"Rest", u"Other"}) {
      auto group = std::make_unique<COneToOneAssociation>();
      group->m_strCategory = name;
      group->m_arrValues.Add(CString(name) + u" value");
      logic.m_arrAssociations.Add(std::move(group));
    }
    logic.m_strDefaultCategory = u"Other";
    std::vector<bool> bold;
    WhenDialog("Transformation field", [&](wxDialog* dialog) {
      auto* tree = Find<wxTreeCtrl>(dialog, COneToOneMappingDlg::IDC_TREE);
      wxTreeItemIdValue cookie;
      wxTreeItemId last;
      for (wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), cookie); group.IsOk();
           group = tree->GetNextChild(tree->GetRootItem(), cookie)) {
        // The fonts are read before any button is clicked, so all three cases expect the same
        // result: only the third group is bold.
        bold.push_back(tree->IsBold(group));
        last = group;
      }
      // Delete works on the selected group, so the last one, the default, is clicked first. Reset
      // Default needs no selection here.
      if (each.button == COneToOneMappingDlg::IDC_DELETE && last.IsOk()) {
        wxRect rect;
        tree->GetBoundingRect(last, rect, true);
        ui_testing::Click(tree, rect.GetPosition() + wxPoint(5, rect.height / 2));
        ui_testing::Pump(200);
      }
      if (each.button) ui_testing::Click(dialog->FindWindow(each.button));
      ui_testing::Pump(300);
      if (wxTextCtrl* edit = tree->GetEditControl()) ui_testing::PressKey(edit, WXK_ESCAPE);
      ui_testing::Click(dialog->FindWindow(IDOK));
    });
    EXPECT_EQ(RunModal(logic), IDOK);
    EXPECT_EQ(bold, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(logic.m_strDefaultCategory, CString(each.expected));
  }
}

// Rows dragged from the list show at their places: rows 0 and 2 highlighted, the gap of row 1
// between them left clear.
TEST_F(TransformWindowsTest, MappingDragImageShowsTheRowsAtTheirPlaces) {
  COneToOneMappingDlg logic;
  logic.m_strValuesFile = folder_.File("values.txt");
  WriteValuesFile(logic.m_strValuesFile, {u"Alpha", u"Beta", u"Gamma"});
  // The system's own selection colour, so the test does not depend on the theme in use.
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  std::vector<bool> highlighted;
  WhenDialog("Transformation field", [&](wxDialog* dialog) {
    auto* list = Find<wxListCtrl>(dialog, COneToOneMappingDlg::IDC_VALUES);
    auto* tree = Find<wxTreeCtrl>(dialog, COneToOneMappingDlg::IDC_TREE);
    ClickRow(list, 0);
    ClickRow(list, 2, wxMOD_CONTROL);
    wxRect first, second;
    list->GetItemRect(0, first);
    list->GetItemRect(1, second);
    // The distance between the tops of two neighbouring rows, which also counts any gap between
    // them.
    const int row_height = second.y - first.y;
    const wxPoint from = RowCentre(list, 0);
    // Near the dialog's right edge: the image shows only where no window covers it, beyond
    // that edge.
    const wxPoint to(dialog->GetScreenRect().GetRight() - 30, tree->GetScreenRect().y + 40);
    ui_testing::MoveInto(list, from);
    wxUIActionSimulator simulator;
    simulator.MouseDown();
    ui_testing::Pump(50);
    // SlowDrag does not fit here: it releases the button at the end, and the drag image exists
    // only while the button is down. The steps are counted in screen coordinates, as the target is
    // given in them.
    const wxPoint start = list->ClientToScreen(from);
    for (int step = 1; step <= 20; ++step) {
      simulator.MouseMove(start + wxPoint((to.x - start.x) * step / 20, (to.y - start.y) * step / 20));
      ui_testing::Pump(40);
    }
    ui_testing::Pump(200);
    ui_testing::Screenshot("mapping_drag_image");
    // Taken from where the pointer really is, with the image's corner assumed 8 pixels above and
    // to the left of it. The samples are 60 pixels into the image at mid-row: with rows 20 pixels
    // high, at 10, 30 and 50 below the corner.
    const wxPoint corner = wxGetMousePosition() - wxPoint(8, 8);
    for (int row = 0; row < 3; ++row) {
      highlighted.push_back(ui_testing::ScreenPixel(corner + wxPoint(60, row * row_height + row_height / 2)) == highlight);
    }
    simulator.MouseUp();
    ui_testing::Pump(200);
    if (wxTextCtrl* edit = tree->GetEditControl()) ui_testing::PressKey(edit, WXK_ESCAPE);
    ui_testing::Pump(200);
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  // How the dialog ends does not matter here; only the pixels read during the drag do.
  RunModal(logic);
  EXPECT_EQ(highlighted, (std::vector<bool>{true, false, true}));
}

// Runs a new ranges dialog, accepting the proposal of the init dialog; the rows it shows.
long RangesProposedOnceShown(CGroupIntoRangesDlg& logic) {
  long rows = 0;
  bool init_answered = false;
  // Both actions are set before RunModal, because the init dialog opens inside that one call.
  WhenDialog("Init Ranges", [&](wxDialog* init) {
    ui_testing::Screenshot("init_ranges_dialog");
    ui_testing::Click(init->FindWindow(IDOK));
    // Set only once Click has returned, which is what the condition of the second action waits
    // for.
    init_answered = true;
  });
  // The click's pumping runs timers: without the wait this action could start inside the one
  // above, before the proposal that follows the closed init dialog.
  WhenDialog(
      "Group numbers into ranges",
      [&](wxDialog* dialog) {
        auto* list = Find<wxListCtrl>(dialog, CGroupIntoRangesDlg::IDC_RANGES);
        // If the list never reaches six rows the wait runs out after ten seconds, and the count
        // read next lets the caller's expectation show the real number.
        ui_testing::PumpUntil([&] { return list->GetItemCount() == 6; }, 10000);
        rows = list->GetItemCount();
        ui_testing::Screenshot("group_into_ranges_dialog");
        ui_testing::Click(dialog->FindWindow(IDOK));
      },
      [&] { return init_answered; });
  EXPECT_EQ(RunModal(logic), IDOK);
  return rows;
}

// Checks the proposal twice: as rows in the window, and as the ranges that OK has stored in the
// logic object.
TEST_F(TransformWindowsTest, RangesDialogProposesOnceShown) {
  CGroupIntoRangesDlg logic(1);
  logic.m_strDecimalSymbol = u".";
  EXPECT_EQ(RangesProposedOnceShown(logic), 6);
  EXPECT_EQ(logic.m_arrRanges.GetSize(), 6);
}

// A dialog before it in the same process (as the mapping dialog's tests are) changes the
// timing of the nested init dialog; the ranges dialog still ends with the proposal.
TEST_F(TransformWindowsTest, RangesDialogProposesAfterAnotherDialog) {
  COneToOneMappingDlg mapping;
  mapping.m_strValuesFile = folder_.File("values.txt");
  WriteValuesFile(mapping.m_strValuesFile, {u"F", u"M"});
  // Accepts the mapping dialog as it stands; it is here only to have run and closed before the
  // ranges dialog opens.
  WhenDialog("Transformation field", [](wxDialog* dialog) { ui_testing::Click(dialog->FindWindow(IDOK)); });
  EXPECT_EQ(RunModal(mapping), IDOK);
  CGroupIntoRangesDlg logic(1);
  logic.m_strDecimalSymbol = u".";
  EXPECT_EQ(RangesProposedOnceShown(logic), 6);
  EXPECT_EQ(logic.m_arrRanges.GetSize(), 6);
}

// Modify and OK without a change: the range stays as it was (1234567 is not re-read from a
// rounded text) and its row stays selected with Modify and Delete enabled.
TEST_F(TransformWindowsTest, RangesModifyWithoutAChangeKeepsTheRangeAndItsRow) {
  CGroupIntoRangesDlg logic(0);
  // Big is added first but has the higher bounds. The test expects it in row 1 and, after OK, at
  // index 1, behind Small.
  logic.m_arrRanges.Add(std::make_unique<CRange>(MakeRange(u"Big", 1234567, true, 2345678.25, false, 3)));
  logic.m_arrRanges.Add(std::make_unique<CRange>(MakeRange(u"Small", 0, false, 100, false, 2)));
  wxString lower_shown;
  wxString upper_shown;
  bool selected = false;
  bool modify_enabled = false;
  bool delete_enabled = false;
  WhenDialog("Group numbers into ranges", [&](wxDialog* dialog) {
    auto* list = Find<wxListCtrl>(dialog, CGroupIntoRangesDlg::IDC_RANGES);
    ui_testing::PumpUntil([&] { return list->GetItemCount() == 2; }, 5000);
    ClickRow(list, 1);
    WhenDialog("Range", [&](wxDialog* range) {
      lower_shown = Find<wxTextCtrl>(range, CRangeDlg::IDC_LOWER_BOUND)->GetValue();
      upper_shown = Find<wxTextCtrl>(range, CRangeDlg::IDC_UPPER_BOUND)->GetValue();
      ui_testing::Click(range->FindWindow(IDOK));
    });
    ui_testing::Click(dialog->FindWindow(CGroupIntoRangesDlg::IDC_MODIFY));
    // The text is filled in by the nested action, so it tells that the Range dialog has been open;
    // the pump that follows lets the list update before its selection is read.
    ui_testing::PumpUntil([&] { return !upper_shown.empty(); }, 5000);
    ui_testing::Pump(200);
    selected = list->GetItemState(1, wxLIST_STATE_SELECTED) != 0;
    modify_enabled = dialog->FindWindow(CGroupIntoRangesDlg::IDC_MODIFY)->IsEnabled();
    delete_enabled = dialog->FindWindow(CGroupIntoRangesDlg::IDC_DELETE)->IsEnabled();
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(logic), IDOK);
  EXPECT_EQ(lower_shown, "1234567");
  EXPECT_EQ(upper_shown, "2345678.25");
  EXPECT_TRUE(selected);
  EXPECT_TRUE(modify_enabled);
  EXPECT_TRUE(delete_enabled);
  ASSERT_EQ(logic.m_arrRanges.GetSize(), 2);
  EXPECT_EQ(logic.m_arrRanges[1]->m_strLabel, u"Big");
  // Compared exactly, which works because both bounds have an exact double value (.25 is a power
  // of two). A bound read back from a text of six significant digits would be 1234570.
  EXPECT_EQ(logic.m_arrRanges[1]->m_dLowerBound, 1234567.0);
  EXPECT_EQ(logic.m_arrRanges[1]->m_dUpperBound, 2345678.25);
}

TEST_F(TransformWindowsTest, ExtractDialogFollowsItsModeAndRefusesAnEmptyCount) {
  CExtractDlg logic;
  // The caller sets the title, and WhenDialog has to be given the same text to find the dialog.
  logic.m_strTitle = u"Remove from the right side of the field";
  bool count_enabled = true, delimiter_enabled = false;
  std::vector<CString> messages;
  WhenDialog("Remove from the right side of the field", [&](wxDialog* dialog) {
    ui_testing::Click(dialog->FindWindow(CExtractDlg::IDC_BY_DELIMITER));
    ui_testing::Pump(300);
    count_enabled = dialog->FindWindow(CExtractDlg::IDC_COUNT)->IsEnabled();
    delimiter_enabled = dialog->FindWindow(CExtractDlg::IDC_DELIMITER)->IsEnabled();
    ui_testing::Screenshot("extract_dialog");
    // ChangeValue sets the text without sending a change event, and it works although the field is
    // disabled in this mode. OK still checks the count and refuses the empty field.
    Find<wxTextCtrl>(dialog, CExtractDlg::IDC_COUNT)->ChangeValue("");
    ui_testing::Click(dialog->FindWindow(IDOK));
    ui_testing::Pump(300);
    // Copied while the dialog is open. That RunModal returns IDCANCEL afterwards shows that the
    // refused OK did not close it.
    for (const auto& message : Boxes().GetMessages()) messages.push_back(message.text);
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  EXPECT_EQ(RunModal(logic), IDCANCEL);
  EXPECT_FALSE(count_enabled);
  EXPECT_TRUE(delimiter_enabled);
  EXPECT_EQ(messages, std::vector<CString>{u"Enter an integer."});
}

TEST_F(TransformWindowsTest, DateTokenReplacesTheSelectionUndoably) {
  CConvertToDateDlg logic;
  logic.m_strFormat = u"%D/%Y";
  wxString after, undone;
  WhenDialog("Convert to DATE datatype", [&](wxDialog* dialog) {
    auto* format = Find<wxStyledTextCtrl>(dialog, CConvertToDateDlg::IDC_FORMAT);
    // Positions count from 0 and the end is exclusive: in "%D/%Y" 3 to 5 is "%Y", so the token
    // gives "%D/%MN".
    format->SetSelection(3, 5);
    // "%Y", "%M", then "%MN".
    ChooseInPopup(dialog->FindWindow(CConvertToDateDlg::IDC_TOKENS), {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN});
    ui_testing::PumpUntil([&] { return format->GetText() != "%D/%Y"; }, 5000);
    after = format->GetText();
    ui_testing::Screenshot("convert_to_date_dialog");
    // Opening and cancelling the month names in between must leave the format and its undo history
    // alone.
    WhenDialog("Month names", [](wxDialog* months) {
      ui_testing::Screenshot("month_names_dialog");
      ui_testing::Click(months->FindWindow(IDCANCEL));
    });
    ui_testing::Click(dialog->FindWindow(CConvertToDateDlg::IDC_MODIFY_MONTHS));
    ui_testing::Pump(300);
    ui_testing::MoveInto(format);
    // A single undo has to bring back the whole old text. If removing the selection and inserting
    // the token were two steps, "%D/" would be left.
    ui_testing::PressKey(format, 'Z', wxMOD_CONTROL);
    ui_testing::Pump(200);
    undone = format->GetText();
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(logic), IDOK);
  EXPECT_EQ(after, "%D/%MN");
  EXPECT_EQ(undone, "%D/%Y");
  EXPECT_EQ(logic.m_strFormat, u"%D/%Y");
}

}  // namespace
