#include "designer/cube_build/ui/WaitBuildDlgWindow.h"

#include <wx/sizer.h>

#include "platform/ui/wx_text.h"

namespace {
constexpr int kWidth = 380;  // room for a status line such as "1,234,567 rows added"
}  // namespace

CWaitBuildDlgWindow::CWaitBuildDlgWindow(wxWindow* parent, CWaitBuildDlg& logic)
    : DialogWindow(parent, logic, "Build in progress. Please wait..."), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_progress = new wxGauge(this, CWaitBuildDlg::IDC_PROGRESS, CWaitBuildDlg::kProgressRange, wxDefaultPosition,
                           wxSize(kWidth, -1));
  m_status = new wxStaticText(this, CWaitBuildDlg::IDC_STATUS, pelmaris::ui::ToWx(logic.GetStatus()),
                              wxDefaultPosition, wxSize(kWidth, -1), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  sizer->Add(m_progress, 0, wxALL | wxEXPAND, 10);
  sizer->Add(m_status, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
  sizer->Add(MakeButtons(false, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CWaitBuildDlgWindow::RefreshFromLogic() {
  m_progress->SetValue(m_logic.GetProgressPosition());
  const wxString status = pelmaris::ui::ToWx(m_logic.GetStatus());
  if (m_status->GetLabel() != status) m_status->SetLabel(status);
}
