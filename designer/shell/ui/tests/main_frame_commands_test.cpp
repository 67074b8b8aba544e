// Commands of the main window that the document decides, driven by real clicks and keys: the
// enabling of "New Relation" from every pane, the check before a build, and a refresh that
// cannot connect.
#include <gtest/gtest.h>

#include <wx/ribbon/buttonbar.h>
#include <wx/textctrl.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/MainFrame.h"
#include "designer/shell/ui/ProjectView.h"
#include "designer/sources/SourcesIds.h"
#include "designer/sources/ui/SourcesWindows.h"
#include "platform/core/registry.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/ribbon_menu.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using ui_testing::Boxes;
using ui_testing::Pump;
using ui_testing::PumpUntil;

// Runs the main window on a small project of one query with one table and one field. A test first
// adds what it needs to the document and then calls Open, so the frame is built from the finished
// project. Message boxes are in test mode: their texts are recorded and answers can be queued
// ahead.
class MainFrameCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterDesignerDialogWindows();
    RegisterSourcesWindows();
  }
  void SetUp() override {
    Boxes().SetTestMode(true);
    Boxes().ClearMessages();
    doc_.RegisterShellCommands();
    query_ = AddQuery(doc_, u"Sales");
    doc_.m_nCurrentQuery = 0;
    sales_ = AddTable(*query_, u"Sales");
    amount_ = AddField(*sales_, u"Amount", kAdDouble);
    SetScriptHostPath(ScriptHost());
  }
  void TearDown() override {
    doc_.SetModifiedFlag(false);
    if (frame_) frame_->Destroy();
    // Destroy deletes a top-level window later, from the event loop. Pumping here lets the frame
    // go while the document it shows still exists.
    Pump(50);
    SetScriptHostPath(u"");
  }
  CMainFrame& Open() {
    frame_ = new CMainFrame(doc_);
    frame_->InitialUpdateFrame(true);
    ui_testing::ShowAndWait(frame_);
    Pump(100);
    // Opening the frame must not count as an edit, so the tests start from an unmodified document.
    doc_.SetModifiedFlag(false);
    return *frame_;
  }

  CTarnwickDoc doc_;
  // These three point into objects owned by doc_ and are valid as long as the document keeps them.
  CQuery* query_ = nullptr;
  CTable* sales_ = nullptr;
  CField* amount_ = nullptr;
  CMainFrame* frame_ = nullptr;
};

TEST_F(MainFrameCommandsTest, NewRelationNeedsTwoTablesWhicheverPaneIsActive) {
  CMainFrame& frame = Open();
  ui_testing::Click(&frame.GetProjectView().GetTree());
  ASSERT_TRUE(PumpUntil([&] { return frame.GetActiveView() == &frame.GetProjectView(); }, 3000));
  // F6 walks the panes: tree, diagram, contents, and the tree again.
  for (int pane = 0; pane < 3; ++pane) {
    Pump(200);  // the ribbon follows at idle
    EXPECT_FALSE(frame.GetRibbon().IsButtonEnabled(ID_NEW_RELATIONSHIP)) << "pane " << pane;
    ui_testing::PressKey(wxWindow::FindFocus(), WXK_F6);
    Pump(100);
  }
  AddTable(*query_, u"Customer");
  // Nothing tells the ribbon about the new table; it asks for the button's state again at idle, so
  // the loop must run before the check.
  Pump(200);
  EXPECT_TRUE(frame.GetRibbon().IsButtonEnabled(ID_NEW_RELATIONSHIP));
}

TEST_F(MainFrameCommandsTest, BuildWarnsOfAParentChildDimensionWithoutLevel) {
  // Product gets its level and the project its measure, so Employees is the part left for the
  // check to object to.
  AddLevel(*AddDimension(doc_, u"Product"), u"Name", query_, u"{Sales}.{Amount}");
  AddDimension(doc_, u"Employees", kDimensionParentChild);
  AddMeasure(doc_, u"Amount", u"Sum", query_, u"{Sales}.{Amount}");
  pelmaris::core::RegisterClassesRootKey(u"MSOLAP.2\\Clsid");  // as the program does when it finds its script host
  CMainFrame& frame = Open();
  ui_testing::Click(&frame.GetProjectView().GetTree());
  ui_testing::PressKey(&frame.GetProjectView().GetTree(), WXK_F7);
  ASSERT_TRUE(PumpUntil([&] { return !Boxes().GetMessages().empty(); }, 10000));
  // Employees has no level at all, yet the text speaks of removing others: the warning is worded
  // the same whether there are too few or too many.
  EXPECT_EQ(Boxes().GetMessages().front().text,
            u"[Employees] is a parent-child dimension.\r\n\r\nIt requires only one level.\r\n\r\nPlease remove all other "
            u"levels.");
}

TEST_F(MainFrameCommandsTest, ARefreshThatCannotConnectOffersTheDatabaseProperties) {
  // A driver that does not exist makes the connection fail on the spot, with no database or
  // network needed.
  const CString connection = u"Provider=MSDASQL;Driver={No Such Driver};Database=/nowhere/shop.db;";
  sales_->m_strConnectionString = connection;
  CMainFrame& frame = Open();
  // Has to be queued before the menu command, which asks the question at once.
  Boxes().QueueAnswer(IDYES);  // "Are you sure you want to refresh table definitions?"
  wxString shown;
  ui_testing::WhenDialog("Database", [&](wxDialog* dialog) {
    shown = static_cast<wxTextCtrl*>(dialog->FindWindow(IDC_CONNECTION))->GetValue();
    ui_testing::Screenshot("refresh_database_properties");
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  ui_testing::PickInRibbonMenu(frame.GetRibbon(), ID_CURRENT_QUERY, "Refresh table definitions...");
  // The failure message and the properties dialog both belong to the outcome, so the wait covers
  // the two. Message 0 is the question and message 1 the failure.
  PumpUntil([&] { return Boxes().GetMessages().size() >= 2 && !shown.empty(); }, 10000);
  const auto messages = Boxes().GetMessages();
  ASSERT_EQ(messages.size(), 2u);
  // The first 34 characters are the program's own sentence; whatever follows is not compared.
  EXPECT_EQ(messages[1].text.Left(34), u"Could not connect to the database.");
  EXPECT_EQ(pelmaris::ui::ToCString(shown), connection);
  EXPECT_EQ(sales_->m_strConnectionString, connection);
}

// A dialog opened from a ribbon button takes the pointer: the button must not stay lit after
// it, nor its tooltip stay above the dialog.
TEST_F(MainFrameCommandsTest, RibbonButtonComesToRestAfterItsDialog) {
  CMainFrame& frame = Open();
  auto& ribbon = frame.GetRibbon();
  wxRibbonButtonBar* bar = ribbon.FindButtonBar(ID_FILTER_CRITERIA_MANAGER);
  ASSERT_NE(bar, nullptr);
  const wxRect button = ribbon.GetButtonRect(ID_FILTER_CRITERIA_MANAGER);
  ui_testing::MoveInto(bar, button.GetPosition() + wxPoint(button.width / 2, button.height / 3));
  // Shows that the tooltip really appeared beforehand. Otherwise its absence over the dialog would
  // prove nothing.
  const bool tip_before = PumpUntil([] { return ui_testing::ToolTipShown(); }, 4000);
  bool opened = false;
  // Starts as true, so the test also fails if the callback never runs.
  bool tip_over_dialog = true;
  ui_testing::WhenDialog("Filter Criterias Manager", [&](wxDialog* manager) {
    opened = true;
    Pump(300);
    tip_over_dialog = ui_testing::ToolTipShown();
    ui_testing::Click(manager->FindWindow(IDOK));
  });
  ui_testing::ClickRibbonButton(ribbon, ID_FILTER_CRITERIA_MANAGER);
  // Waits for the dialog to have opened and to be gone again, since the state of the button
  // afterwards is what counts.
  ASSERT_TRUE(PumpUntil([&] { return opened && !ui_testing::ShownModalDialog(); }, 10000));
  Pump(300);
  ui_testing::Screenshot("ribbon_after_filter_manager");
  EXPECT_TRUE(tip_before);
  EXPECT_FALSE(tip_over_dialog);
  EXPECT_EQ(bar->GetHoveredItem(), nullptr);
  EXPECT_EQ(bar->GetActiveItem(), nullptr);
}

}  // namespace
