#include "browser/views/ui/WaitDlg.h"

#include <vector>

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

bool g_waiting = false;

std::vector<std::function<void()>>& Deferred() {
  static std::vector<std::function<void()>> calls;
  return calls;
}

}  // namespace

CWaitDlg::CWaitDlg(wxWindow* parent, Waitable& handle, const CString& title)
    : wxDialog(parent, IDD, title.IsEmpty() ? wxString("Please wait...") : pelmaris::ui::ToWx(title), wxDefaultPosition,
               wxDefaultSize, wxCAPTION),
      m_hThread(handle),
      m_timer(this) {
  m_wndProgress = new wxGauge(this, IDC_WAIT_PROGRESS, 100, wxDefaultPosition, wxSize(260, 20));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_wndProgress, 0, wxEXPAND | wxALL, 12);
  SetSizerAndFit(sizer);
  CentreOnParent();
  // Enter and Escape must not close it, nor may the close box.
  Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) return;
    event.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) { event.Veto(); });
  Bind(wxEVT_TIMER, &CWaitDlg::OnTimer, this, m_timer.GetId());
  m_timer.Start(kTimerMilliseconds);
}

// The bar runs 1 .. 99, 0, 1 ... and never shows full.
void CWaitDlg::OnTimer(wxTimerEvent&) {
  m_nPos = (m_nPos + 1) % 100;
  m_wndProgress->SetValue(m_nPos);
  if (!m_hThread.WaitFor(std::chrono::milliseconds(0))) return;
  m_timer.Stop();
  wxBell();
  EndModal(wxID_OK);
}

bool HoldRefreshWhileWaiting(wxWindow& view, std::function<void()> refresh) {
  if (!g_waiting) return false;
  Deferred().push_back([window = wxWeakRef<wxWindow>(&view), refresh = std::move(refresh)] {
    if (window) refresh();
  });
  return true;
}

void RunWaitDialog(Waitable& handle, const CString& title) {
  CWaitDlg dialog(pelmaris::ui::DialogParent(), handle, title);
  g_waiting = true;
  dialog.ShowModal();
  g_waiting = false;
  std::vector<std::function<void()>> calls;
  calls.swap(Deferred());
  // After the query run that showed the dialog has finished.
  for (auto& call : calls) wxTheApp->CallAfter(std::move(call));
}
