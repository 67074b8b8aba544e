#include "browser/views/ui/WindowedBrowserServices.h"

#include <wx/filedlg.h>

#include "browser/views/TopTenDlg.h"
#include "browser/views/ui/MainFrame.h"
#include "browser/views/ui/WaitDlg.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

namespace {

// Null before the frame is built and once it is gone.
CMainFrame* OpenFrame() { return dynamic_cast<CMainFrame*>(pelmaris::ui::CWinAppEx::Get()->GetMainFrame()); }

std::vector<CString> ChooseWorkbooks(const CString& initial_folder) {
  wxFileDialog dialog(pelmaris::ui::DialogParent(), "Add workbooks", pelmaris::ui::ToWx(initial_folder), wxString(),
                      "Excel files (*.xls; *.xlsx)|*.xls;*.xlsx|All files (*.*)|*.*",
                      wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
  std::vector<CString> chosen;
  if (dialog.ShowModal() != wxID_OK) return chosen;
  wxArrayString paths;
  dialog.GetPaths(paths);
  for (const wxString& path : paths) chosen.push_back(pelmaris::ui::ToCString(path));
  return chosen;
}

}  // namespace

void FillWindowedBrowserServices(CBrowserServices& services) {
  services.waitUntilEnded = RunWaitDialog;
  services.waitQuietly = KeepWindowsGoing;
  services.screenLogPixelsY = pelmaris::ui::ScreenPixelsPerInch;
  services.chooseTopFunction = RunTopTenDialog;
  services.chooseWorkbooks = ChooseWorkbooks;
  services.showView = [](int view_type) {
    if (CMainFrame* frame = OpenFrame()) frame->ShowView(view_type);
  };
  services.setFavoritesButtonText = [](const CString& text) {
    if (CMainFrame* frame = OpenFrame()) frame->SetFavoritesButtonText(text);
  };
  services.tellOverMainWindow = [](const CString& text) {
    if (CMainFrame* frame = OpenFrame()) {
      frame->TellWhenShown(text);
    } else {
      AfxMessageBox(text);
    }
  };
}
