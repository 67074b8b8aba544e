#include "designer/cube_build/ui/WaitDlgWindow.h"

#include <wx/sizer.h>

#include "platform/ui/wx_text.h"

CWaitDlgWindow::CWaitDlgWindow(wxWindow* parent, CWaitDlg& logic)
    : DialogWindow(parent, logic, "Please wait..."), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_message = new wxStaticText(this, CWaitDlg::IDC_MESSAGE, "Please wait...", wxDefaultPosition, wxSize(260, -1));
  sizer->Add(m_message, 0, wxALL | wxEXPAND, 12);
  sizer->Add(MakeButtons(false, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CWaitDlgWindow::TransferIn() {
  m_message->SetLabel(pelmaris::ui::ToWx(m_logic.m_strMessage));
  Fit();
}
