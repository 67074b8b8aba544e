#include "dashboard/shell/ui/WaitDlgWindow.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

CWaitDlgWindow::CWaitDlgWindow(wxWindow* parent, CWaitDlg& logic) : DialogWindow(parent, logic, "Wait..."), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The bar lies on a pane that takes the focus, which nothing else in the dialog does: the
  // keys then reach the dialog.
  auto* pane = new wxPanel(this);
  m_progress = new wxGauge(pane, CWaitDlg::IDC_PROGRESS, 100, wxDefaultPosition, wxSize(320, 16));
  auto* paneSizer = new wxBoxSizer(wxVERTICAL);
  paneSizer->Add(m_progress, 0, wxALL | wxEXPAND, 12);
  pane->SetSizer(paneSizer);
  sizer->Add(pane, 0, wxEXPAND);
  sizer->Add(MakeButtons(false, true), 0, wxALL | wxALIGN_CENTER, 4);
  SetSizerAndFit(sizer);
  // The dialog has no button for Enter: it goes to the logic, which ends a wait for a process.
  CallAfter([pane] { pane->SetFocus(); });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    const bool enter = event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER;
    if (!enter || event.GetModifiers() != 0) {
      event.Skip();
      return;
    }
    CallLogic([this] {
      if (m_logic.OnOK()) m_logic.EndDialog(IDOK);
    });
  });
}

void CWaitDlgWindow::RefreshFromLogic() {
  m_progress->SetValue(m_logic.m_nProgressPos);
  if (m_logic.HasEnded() && m_logic.GetResult() == IDOK) wxBell();  // the job is done
}
