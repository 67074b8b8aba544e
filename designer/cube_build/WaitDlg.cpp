#include "designer/cube_build/WaitDlg.h"

CWaitDlg::CWaitDlg(pelmaris::core::Process* process) : CDialogLogic(IDD), m_pProcess(process) {}

bool CWaitDlg::OnInitDialog() {
  ShowControl(IDCANCEL, m_bCancelAllowed);
  SetTimer(kTimerId, kTimerMilliseconds);
  return true;
}

void CWaitDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id != kTimerId) return;
  // Without a process nothing would ever end the wait, and with Cancel hidden nobody could.
  if (!m_pProcess || !m_pProcess->IsStarted()) {
    KillTimer(kTimerId);
    EndDialog(IDCANCEL);
    return;
  }
  if (m_pProcess->IsRunning()) return;
  KillTimer(kTimerId);
  m_pProcess = nullptr;
  EndDialog(IDOK);
}
