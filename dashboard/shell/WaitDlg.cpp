#include "dashboard/shell/WaitDlg.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

// Work that ends within this time shows no dialog (one flashing up over every quick copy says
// nothing); short of the 100 ms a window may be held without one.
constexpr std::chrono::milliseconds kQuietWait{80};

}  // namespace

// Without a started process nothing could end the wait, and with Cancel hidden nobody could.
CWaitDlg::CWaitDlg(pelmaris::core::Process* process)
    : CDialogLogic(IDD), m_ended([process] { return !(process && process->IsStarted() && process->IsRunning()); }) {}

CWaitDlg::CWaitDlg(std::function<bool()> ended) : CDialogLogic(IDD), m_ended(std::move(ended)), m_bOkAllowed(false) {}

bool CWaitDlg::OnInitDialog() {
  ShowControl(IDCANCEL, m_bCancelAllowed);
  m_nProgressPos = 0;
  SetTimer(kTimerId, m_nTimerInterval);
  return true;
}

void CWaitDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id != kTimerId) return;
  m_nProgressPos = (m_nProgressPos + 2) % 100;
  if (!m_ended()) return;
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

void WorkInDialog(const CString& caption, const std::function<void()>& work) {
  std::packaged_task<void()> task(work);
  std::future<void> done = task.get_future();
  {
    std::jthread worker(std::move(task));
    if (done.wait_for(kQuietWait) != std::future_status::ready) {
      CWaitDlg dlg([&done] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
      dlg.m_strCaption = caption;
      dlg.m_bCancelAllowed = false;
      RunModal(dlg);
    }
  }
  done.get();
}
