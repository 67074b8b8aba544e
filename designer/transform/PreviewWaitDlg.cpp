/*
 * Lets the base wait handle each tick first, then checks the deadline.
 */
#include "designer/transform/PreviewWaitDlg.h"

void CPreviewWaitDlg::OnTimer(UINT_PTR timer_id) {
  CWaitDlg::OnTimer(timer_id);
  if (HasEnded() || std::chrono::steady_clock::now() < m_deadline) return;
  KillTimer(kTimerId);
  EndDialog(IDCANCEL);
}
