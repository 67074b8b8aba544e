#pragma once
// The dashboard's main window on a saved file, opened as the program opens it, and the steps its
// windowed tests share: ribbon buttons, tree items, the report preview and the property grid.
#include <gtest/gtest.h>

#include <wx/propgrid/propgrid.h>
#include <wx/treectrl.h>

#include <functional>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "dashboard/shell/ui/MainFrame.h"
#include "dashboard/shell/ui/tests/windowed_services.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"

// The child of parent that reads text (not ok when there is none).
inline wxTreeItemId FindChild(wxTreeCtrl* tree, const wxTreeItemId& parent, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk(); child = tree->GetNextChild(parent, cookie)) {
    if (tree->GetItemText(child) == text) return child;
  }
  return {};
}

class DashboardWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallDashboardWindows(); }

  void TearDown() override {
    if (!app_) return;
    if (app_->GetDocTemplate() && app_->GetDocTemplate()->GetDocument()) Doc().SetModifiedFlag(false);
    app_->AddDocTemplate(nullptr);
    pelmaris::ui::testing::Pump(50);
  }

  // As the program starts on path_: a fresh template, the file, the window on screen.
  void Open() {
    app_ = pelmaris::ui::CWinAppEx::Get();
    app_->AddDocTemplate(nullptr);
    app_->AddDocTemplate(CDashboardApp::MakeDocTemplate(WindowedServices()));
    ASSERT_NE(app_->OpenDocumentFile(path_), nullptr);
    pelmaris::ui::testing::ShowAndWait(&Frame());
    pelmaris::ui::testing::Pump(200);
  }

  CMainFrame& Frame() const { return *static_cast<CMainFrame*>(app_->GetMainFrame()); }
  CDashboardDoc& Doc() const { return *static_cast<CDashboardDoc*>(app_->GetDocTemplate()->GetDocument()); }
  CDashboardView& View() const { return Frame().GetDashboardView(); }
  CMyTreeCtrl& Tree() const { return View().GetTree(); }
  wxPropertyGrid& Grid() const { return *View().GetPropertyGrid().GetGrid(); }

  void ClickRibbon(UINT id) {
    auto& ribbon = Frame().GetRibbon();
    const wxRect rect = ribbon.GetButtonRect(static_cast<int>(id));
    pelmaris::ui::testing::Click(ribbon.FindButtonBar(static_cast<int>(id)),
                                 rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 3));
    pelmaris::ui::testing::Pump(200);
  }
  // Opens the drop-down of Recent Dashboards on its arrow (its upper part is Open) and picks
  // the entry labelled pick (empty: none); the entries seen.
  std::vector<pelmaris::ui::testing::PopupItem> PickRecent(const wxString& pick) {
    auto& ribbon = Frame().GetRibbon();
    const wxRect rect = ribbon.GetButtonRect(CMainFrame::kRecentButton);
    return pelmaris::ui::testing::InPopup(
        [&] {
          pelmaris::ui::testing::Click(ribbon.FindButtonBar(CMainFrame::kRecentButton),
                                       wxPoint(rect.GetRight() - 3, rect.y + rect.height / 2));
        },
        [&pick](const std::vector<pelmaris::ui::testing::PopupItem>& items) {
          for (std::size_t item_idx = 0; item_idx < items.size(); ++item_idx) {
            if (!pick.empty() && items[item_idx].label == pick) return static_cast<int>(item_idx);
          }
          return -1;
        });
  }
  void ClickItem(const wxTreeItemId& item) {
    wxRect rect;
    ASSERT_TRUE(Tree().GetBoundingRect(item, rect, true));
    pelmaris::ui::testing::Click(&Tree(), rect.GetPosition() + wxPoint(4, rect.height / 2));
    pelmaris::ui::testing::Pump(200);
  }
  // Clicks the report's item (the reports are the root's children, in order); it is then shown.
  void SelectReport(int index) {
    wxTreeItemIdValue cookie;
    wxTreeItemId item = Tree().GetFirstChild(Tree().GetRootItem(), cookie);
    for (int step = 0; step < index; ++step) item = Tree().GetNextChild(Tree().GetRootItem(), cookie);
    ClickItem(item);
    ASSERT_EQ(Doc().m_pShownItem, Doc().m_arrReports[index]);
  }

  // The script's answer in the report preview once the page has loaded and ready(answer) holds;
  // the last answer when it never does.
  wxString PreviewScript(const wxString& script, const std::function<bool(const wxString&)>& ready) {
    auto& pane = Frame().GetReportView().GetPane();
    wxString answer;
    pelmaris::ui::testing::PumpUntil(
        [&] {
          pelmaris::ui::testing::WaitLoaded(pane);
          answer = pane.RunScript(script).value_or("");
          return ready(answer);
        },
        20000);
    return answer;
  }
  // The preview's text once it contains the awaited text.
  wxString PreviewTextWith(const wxString& awaited) {
    return PreviewScript("document.body ? document.body.innerText : ''",
                         [&awaited](const wxString& text) { return text.Contains(awaited); });
  }

  pelmaris::ui::CWinAppEx* app_ = nullptr;
  CString path_;
};
