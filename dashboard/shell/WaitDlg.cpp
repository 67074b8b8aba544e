#include "dashboard/shell/WaitDlg.h"

CWaitDlg::CWaitDlg(pelmaris::core::Process* process) : CDialogLogic(IDD), m_hProcess(process) {}

bool CWaitDlg::OnInitDialog() {
  ShowControl(IDCANCEL, m_bCancelAllowed);
  m_nProgressPos = 0;
  SetTimer(kTimerId, m_nTimerInterval);
  return true;
}

void CWaitDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id != kTimerId) return;
  m_nProgressPos = (m_nProgressPos + 2) % 100;
  // Without a started process nothing could end the wait, and with Cancel hidden nobody could.
  if (m_hProcess && m_hProcess->IsStarted() && m_hProcess->IsRunning()) return;
  KillTimer(kTimerId);
  EndDialog(IDOK);
}

int WaitInDialog(const CString& caption, pelmaris::core::Process& process) {
  CWaitDlg dlg(&process);
  dlg.m_strCaption = caption;
  dlg.m_bCancelAllowed = false;
  RunModal(dlg);
  if (process.IsRunning()) return kStillActive;
  return process.GetExitCode().value_or(-1);
}
