// The dashboard's window with its variable, dependency and style dialogs, opened from the
// ribbon: a date variable and a picture added there are saved, come back when the file is
// opened again and show in the rendered page; a saved style is renamed and deleted in the
// real styles folder and the Apply Style menu follows at the next selection.
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <ctime>
#include <filesystem>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/DependsDlg.h"
#include "dashboard/shell/DocumentCommands.h"
#include "dashboard/shell/OrganizeStylesDlg.h"
#include "dashboard/shell/SaveStyleDlg.h"
#include "dashboard/shell/StyleFiles.h"
#include "dashboard/shell/VariableEditDlg.h"
#include "dashboard/shell/VariablesDlg.h"
#include "dashboard/shell/ui/DesignerDialogWindows.h"
#include "platform/ui/explorer1.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/wx_text.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmaris::ui::testing;

// The dashboard's own page shows the variable and the picture.
constexpr const char16_t* kTemplate = u"<html><body><p id=\"day\">[pelmarisvariable:rundate]</p><img id=\"pic\" src=\"logo.png\"></body></html>";

// Gives the local calendar day in the form 2024-03-05: ten characters and a terminator, which fit
// the 16 bytes.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  char text[16] = {};
  std::strftime(text, sizeof(text), "%Y-%m-%d", std::localtime(&now));
  return text;
}

// Gives a test its own folder with a saved dashboard in it, opened in the window before the test
// body runs.
class DesignerDialogsE2E : public DashboardWindowTest {
 protected:
  // This hides the base class's static function of the same name, so the base set-up has to be
  // called by hand. The dialog windows are registered here, before a ribbon command can ask for
  // one.
  static void SetUpTestSuite() {
    DashboardWindowTest::SetUpTestSuite();
    RegisterDesignerDialogWindows();
  }

  void SetUp() override {
    // The folder is named after the running test, so the files of one test cannot turn up in
    // another.
    const fs::path folder = fs::path(TestHome()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder);
    folder_ = folder.string();
    path_ = CString((folder / "site.dashboard").string());
    // The file is written by a separate document and then read by Open(), so the window starts
    // from what is on disk.
    CDashboardDoc doc;
    doc.OnNewDocument();
    doc.m_dashboard.SetValue(IDS_TEMPLATE, kTemplate);
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_NAME, u"Sales");
    report->SetValue(IDS_REPORT_TYPE, LoadDashboardString(IDS_TABLE_REPORT));
    doc.m_arrReports.Add(std::move(report));
    ASSERT_TRUE(doc.OnSaveDocument(path_));
    pelmaris::ui::CWinAppEx::Get()->GetUiServices().ClearMessages();
    Open();
  }

  // Keeps the order of the menu items; the tests compare whole vectors, so a changed order fails
  // too.
  std::vector<CString> ApplyStyleNames() const {
    std::vector<CString> names;
    for (const auto& item : Frame().GetApplyStyleItems()) names.push_back(item.name);
    return names;
  }

  std::string folder_;
};

TEST_F(DesignerDialogsE2E, DateVariableAndPictureSurviveSavingAndShowInThePage) {
  // wxImage can write a PNG only while a PNG handler is registered; the lookup avoids adding a
  // second one.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  // The width of 120 is what the page reports as the picture's natural width at the end of the
  // test.
  wxImage picture(120, 80);
  picture.SetRGB(wxRect(0, 0, 120, 80), 30, 140, 90);
  const std::string picture_path = folder_ + "/logo.png";
  ASSERT_TRUE(picture.SaveFile(picture_path, wxBITMAP_TYPE_PNG));

  // The handlers are set up before the clicks that open their dialogs, because a modal dialog
  // holds up the click until it closes. The same holds one level deeper for the date dialog.
  WhenModalWith(CVariablesDlg::IDC_LIST, [&](wxWindow* list_dialog) {
    WhenModalWith(CVariableDateDlg::IDC_SPIN, [&](wxWindow* dialog) {
      auto* name = static_cast<wxTextCtrl*>(dialog->FindWindow(CVariableEditDlg::IDC_NAME));
      Click(name);
      TypeText(name, "RunDate");
      Pump(100);
      Click(dialog->FindWindow(IDOK));
    });
    // The chooser answers index 0 only if the popup lists exactly three entries, and -1 otherwise,
    // so a changed menu is not answered with whatever entry now comes first.
    InPopup([&] { Click(list_dialog->FindWindow(CVariablesDlg::IDC_NEW)); },
            [](const std::vector<PopupItem>& seen) { return seen.size() == 3 ? 0 : -1; });  // "Date"
    auto* list = static_cast<wxListBox*>(list_dialog->FindWindow(CVariablesDlg::IDC_LIST));
    // A new document already brings one variable, so the added one makes two.
    PumpUntil([&] { return list->GetCount() == 2; }, 5000);
    Click(list_dialog->FindWindow(IDOK));
  });
  ClickRibbon(ID_VARIABLES);
  ASSERT_EQ(Doc().m_arrVariables.GetSize(), 2);
  EXPECT_TRUE(Doc().IsModified());

  // The answer must be queued before Add is clicked, which takes its file from this queue.
  app_->GetUiServices().QueueFileAnswer(wxString::FromUTF8(picture_path));
  WhenModalWith(CDependsDlg::IDC_LIST, [&](wxWindow* dialog) {
    Click(dialog->FindWindow(CDependsDlg::IDC_ADD));
    auto* list = static_cast<wxListBox*>(dialog->FindWindow(CDependsDlg::IDC_LIST));
    auto* preview = static_cast<pelmaris::ui::CExplorer1*>(dialog->FindWindow(CDependsDlg::IDC_PREVIEW));
    // Waits for three things: the file is listed, the preview has moved to its temporary page, and
    // that page has finished loading. A screenshot taken earlier could show a half-built preview.
    PumpUntil([&] { return list->GetCount() == 1 && preview->GetPane().GetCurrentUrl().EndsWith("temp.htm") && !preview->GetPane().IsLoading(); },
              10000);
    Pump(300);
    Screenshot("dashboard_e2e_dependencies_added");
    Click(dialog->FindWindow(IDOK));
  });
  ClickRibbon(ID_DEPENDENCIES);
  ASSERT_EQ(Doc().m_arrFileDependencies.GetSize(), 1);

  ClickRibbon(ID_FILE_SAVE);
  // The cleared modified flag shows that the save is done; opening the file before that could read
  // the old content.
  ASSERT_TRUE(PumpUntil([&] { return !Doc().IsModified(); }, 5000));

  Open();  // a second start on the saved file
  ASSERT_EQ(Doc().m_arrVariables.GetSize(), 2);
  // Index 0 is the variable that came with the new document, so the added one is at index 1.
  const CVariable& variable = *Doc().m_arrVariables[1];
  // "RunDate" was typed, but the name is kept in lower case, as the template's placeholder spells
  // it.
  EXPECT_EQ(variable.m_strName, CString(u"rundate"));
  EXPECT_EQ(variable.m_nKind, kVariableDate);
  ASSERT_EQ(Doc().m_arrFileDependencies.GetSize(), 1);
  EXPECT_EQ(Doc().m_arrFileDependencies[0]->m_strName, CString(u"logo.png"));
  EXPECT_EQ(Doc().m_arrFileDependencies[0]->m_nSize, static_cast<int>(fs::file_size(picture_path)));

  ClickItem(Tree().GetRootItem());
  // The script gives an empty text while the paragraph is missing, and the condition goes on
  // waiting until there is text.
  const wxString day = PreviewScript("document.getElementById('day') ? document.getElementById('day').innerText : ''",
                                     [](const wxString& text) { return !text.IsEmpty(); });
  EXPECT_EQ(day, wxString(Today()));
  // An image that has not loaded has a natural width of 0, and a missing element gives -1, so
  // waiting for 120 passes over both.
  const wxString width = PreviewScript("String(document.getElementById('pic') ? document.getElementById('pic').naturalWidth : -1)",
                                       [](const wxString& text) { return text == "120"; });
  EXPECT_EQ(width, "120");
  Screenshot("dashboard_e2e_reopened_page");
}

TEST_F(DesignerDialogsE2E, SavedStylesRenamedAndDeletedInTheStylesFolder) {
  const CString folder = GetStylesFolder() + u"/Dashboard";
  // Styles left by an earlier run would change the expected lists. Removing a folder that does not
  // exist is no error.
  fs::remove_all(folder.ToUtf8());
  // The styles are expected in the Dashboard folder, so the dashboard itself must be the shown
  // item, not a report.
  ASSERT_EQ(Doc().m_pShownItem, &Doc().m_dashboard);
  for (const char* name : {"Ocean", "Sand"}) {
    WhenModalWith(CSaveStyleDlg::IDC_NAMES, [&](wxWindow* dialog) {
      auto* names = static_cast<wxComboBox*>(dialog->FindWindow(CSaveStyleDlg::IDC_NAMES));
      Click(names);
      TypeText(names, name);
      Click(dialog->FindWindow(IDOK));
    });
    ClickRibbon(ID_SAVE_STYLE);
  }
  EXPECT_TRUE(fs::exists((folder + u"/Ocean.dashboardstyle").ToUtf8()));
  EXPECT_EQ(ApplyStyleNames(), (std::vector<CString>{u"Ocean", u"Sand"}));  // offered at once after saving

  WhenModalWith(COrganizeStylesDlg::IDC_TREE, [&](wxWindow* dialog) {
    auto* tree = static_cast<wxTreeCtrl*>(dialog->FindWindow(COrganizeStylesDlg::IDC_TREE));
    PumpUntil([&] { return FindChild(tree, tree->GetRootItem(), "Dashboard").IsOk(); }, 3000);
    const wxTreeItemId styles = FindChild(tree, tree->GetRootItem(), "Dashboard");
    ASSERT_TRUE(styles.IsOk());
    tree->SelectItem(FindChild(tree, styles, "Ocean"));
    Pump(100);
    Click(dialog->FindWindow(COrganizeStylesDlg::IDC_RENAME));
    PumpUntil([&] { return tree->GetEditControl() != nullptr; }, 3000);
    ASSERT_NE(tree->GetEditControl(), nullptr);
    // With the old name selected, typing replaces it; otherwise "Navy" could be added to "Ocean".
    tree->GetEditControl()->SelectAll();
    TypeText(tree->GetEditControl(), "Navy");
    PressKey(tree->GetEditControl(), WXK_RETURN);
    PumpUntil([&] { return tree->GetEditControl() == nullptr; }, 3000);
    tree->SelectItem(FindChild(tree, styles, "Sand"));
    Pump(100);
    app_->GetUiServices().QueueAnswer(IDYES);
    Click(dialog->FindWindow(COrganizeStylesDlg::IDC_DELETE));
    // Looks the folder up again at each poll instead of using the earlier id, so the check does
    // not depend on that id after the deletion.
    PumpUntil([&] { return !FindChild(tree, FindChild(tree, tree->GetRootItem(), "Dashboard"), "Sand").IsOk(); }, 3000);
    Screenshot("dashboard_e2e_organize_styles");
    Click(dialog->FindWindow(IDOK));
  });
  ClickRibbon(ID_ORGANIZE_STYLES);
  std::vector<CString> left;
  for (const StyleFile& style : ListStyleFiles(folder)) left.push_back(style.name);
  EXPECT_EQ(left, std::vector<CString>{u"Navy"});

  // Organizing does not rebuild the menu; the next selection does.
  EXPECT_EQ(ApplyStyleNames(), (std::vector<CString>{u"Ocean", u"Sand"}));
  wxTreeItemIdValue cookie;
  // The root was already the shown item, so the report is selected first to make the click on the
  // root a real change of selection.
  ClickItem(Tree().GetFirstChild(Tree().GetRootItem(), cookie));
  ClickItem(Tree().GetRootItem());
  EXPECT_EQ(ApplyStyleNames(), std::vector<CString>{u"Navy"});
}

}  // namespace
