#include "dashboard/shell/ui/WaitDlgWindow.h"

#include <wx/sizer.h>
#include <wx/utils.h>

CWaitDlgWindow::CWaitDlgWindow(wxWindow* parent, CWaitDlg& logic) : DialogWindow(parent, logic, "Wait..."), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_progress = new wxGauge(this, CWaitDlg::IDC_PROGRESS, 100, wxDefaultPosition, wxSize(320, 16));
  sizer->Add(m_progress, 0, wxALL | wxEXPAND, 12);
  sizer->Add(MakeButtons(false, true), 0, wxALL | wxALIGN_CENTER, 4);
  SetSizerAndFit(sizer);
  // The dialog has no button for Enter: it goes to the logic, which ends a wait for a process.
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
