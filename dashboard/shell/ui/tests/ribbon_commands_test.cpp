// Ribbon commands of the dashboard's window clicked with the real mouse: Recent Dashboards and
// Variables.
#include <gtest/gtest.h>

#include <wx/listbox.h>

#include <filesystem>

#include "dashboard/shell/DocumentCommands.h"
#include "dashboard/shell/VariablesDlg.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/core/program_folder.h"
#include "platform/ui/wx_text.h"

namespace {

namespace fs = std::filesystem;
namespace ui_testing = pelmaris::ui::testing;

class RibbonCommandsTest : public DashboardWindowTest {
 protected:
  // Opens no window, as the two tests need different dashboards: each one saves its file, sets
  // path_ and then calls Open().
  void SetUp() override {
    folder_ = ui_testing::TestHome() + "/ribbon_commands";
    fs::create_directories(folder_);
    app_ = pelmaris::ui::CWinAppEx::Get();
    app_->GetUiServices().ClearMessages();
    app_->LoadStdProfileSettings(8);
    pelmaris::core::SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");  // variable scripts run
  }
  void TearDown() override {
    // The script host path is a setting of the whole process, so it is cleared here to keep later
    // tests from running scripts with it.
    pelmaris::core::SetScriptHostPath(u"");
    DashboardWindowTest::TearDown();
  }

  // A saved dashboard whose one variable, a script, leaves a file behind each time it runs.
  void WriteDashboardWithScriptVariable() {
    path_ = CString(folder_ + "/variables.dashboard");
    CDashboardDoc doc;
    doc.OnNewDocument();
    auto variable = std::make_unique<CVariable>();
    variable->m_strName = u"marker";
    variable->m_nKind = kVariableScript;
    // The script has two lines: the first creates the marker file, which shows that the script
    // ran, and the second sets the value that Preview is expected to show. The marker's path goes
    // into a quoted script string as it is.
    variable->m_strCode = CString(u"CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"" + CString(Marker().string()) +
                                  u"\").Close\r\nvalue=\"ran\"");
    doc.m_arrVariables.Add(std::move(variable));
    ASSERT_TRUE(doc.OnSaveDocument(path_));
  }
  fs::path Marker() const { return fs::path(folder_) / "variable_ran.txt"; }

  std::string folder_;
};

TEST_F(RibbonCommandsTest, RecentDashboardsOpensTheFileDialogAndItsArrowListsTheRecentFiles) {
  path_ = CString(folder_ + "/recent.dashboard");
  {
    CDashboardDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnSaveDocument(path_));
  }
  Open();
  auto& services = app_->GetUiServices();
  services.ClearMessages();

  // The click lands a third of the way across and halfway down, on the button's body and away from
  // its arrow. For a button 60 wide and 40 high that is 20, 20 from its corner.
  const wxRect rect = Frame().GetRibbon().GetButtonRect(CMainFrame::kRecentButton);
  const auto popup = ui_testing::InPopup(
      [&] {
        ui_testing::Click(Frame().GetRibbon().FindButtonBar(CMainFrame::kRecentButton),
                          rect.GetPosition() + wxPoint(rect.width / 3, rect.height / 2));
        ui_testing::Pump(200);
      },
      [](const std::vector<ui_testing::PopupItem>&) { return -1; });
  EXPECT_TRUE(popup.empty()) << "the button itself opens no menu";
  const auto asked = services.GetFileRequests();
  ASSERT_EQ(asked.size(), 1u) << "the button itself opens the file dialog";
  EXPECT_TRUE(asked[0].open);
  EXPECT_TRUE(asked[0].wildcard.StartsWith("Pelmaris Dashboard Files (*.dashboard)|*.dashboard"));

  const auto items = PickRecent(wxString());
  ASSERT_FALSE(items.empty()) << "the arrow opens the drop-down";
  EXPECT_EQ(items[0].label, pelmaris::ui::ToWx(path_));
  EXPECT_EQ(items[0].id, static_cast<int>(ID_FILE_MRU_FILE1));
  // The count is still the 1 from the click on the button, since the messages and requests are not
  // cleared in between.
  EXPECT_EQ(services.GetFileRequests().size(), 1u) << "the arrow asks for no file";

  // From the dashboard's own folder the entry is its name, and picking it opens it.
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process. It is put back right after the pick, before
  // the ASSERT below, which could leave the test early and strand later tests in this folder.
  fs::current_path(folder_);
  // A modified document would bring up the question about saving before another file is opened.
  Doc().SetModifiedFlag(false);
  const auto named = PickRecent("recent.dashboard");
  fs::current_path(before);
  ASSERT_FALSE(named.empty());
  EXPECT_EQ(named[0].label, "recent.dashboard");
  ui_testing::Pump(300);
  EXPECT_EQ(Doc().GetPathName(), path_);
}

TEST_F(RibbonCommandsTest, VariablesListsWithoutRunningAnyAndPreviewRunsTheSelectedOne) {
  WriteDashboardWithScriptVariable();
  Open();
  // The render at opening has to leave its marker before the marker is removed; otherwise a late
  // run of the script could be taken for one caused by the dialog.
  ui_testing::PumpUntil([&] { return fs::exists(Marker()); }, 20000);  // opening renders, which works out every variable
  fs::remove(Marker());
  // Both flags start at the value that fails the test, so a dialog that never appears cannot pass
  // unnoticed.
  bool ran_at_open = true;
  bool ran_at_preview = false;
  // The handler is set before the ribbon click, because the dialog is modal and has to be worked
  // from inside its own loop. The marker is looked at first, before any click in the dialog could
  // run the script.
  ui_testing::WhenDialog("Variables", [&](wxDialog* dialog) {
    ran_at_open = fs::exists(Marker());
    auto* list = static_cast<wxListBox*>(dialog->FindWindow(CVariablesDlg::IDC_LIST));
    ui_testing::Click(list, wxPoint(20, 8));  // the first (and only) row
    ui_testing::Pump(100);
    ui_testing::Click(dialog->FindWindow(CVariablesDlg::IDC_PREVIEW));
    // Pumping keeps the dialog handling events while the script runs, for at most 20 seconds.
    ran_at_preview = ui_testing::PumpUntil([&] { return fs::exists(Marker()); }, 20000);
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ClickRibbon(ID_VARIABLES);
  ASSERT_TRUE(ui_testing::PumpUntil([] { return ui_testing::ShownModalDialog() == nullptr; }, 30000));
  EXPECT_FALSE(ran_at_open) << "opening the list works out no variable";
  EXPECT_TRUE(ran_at_preview) << "Preview works out the selected variable";
  const auto messages = app_->GetUiServices().GetMessages();
  ASSERT_FALSE(messages.empty());
  // Position 0 means the message starts with the script's value.
  EXPECT_EQ(messages.back().text.Find(u"ran"), 0) << "the value is shown";
}

}  // namespace
