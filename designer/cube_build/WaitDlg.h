#pragma once
// The designer's small wait dialog ("Please wait...") without its window: it waits for a
// child process and closes by itself once the process has ended. The caller owns the process;
// the dialog neither ends nor terminates it.
#include "platform/core/dialog_logic.h"
#include "platform/core/process.h"

class CWaitDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 289;
  static constexpr int IDC_MESSAGE = 1259;
  static constexpr UINT_PTR kTimerId = 1;
  static constexpr unsigned kTimerMilliseconds = 200;

  // process may be null or not started: the dialog then ends with IDCANCEL at its first tick.
  explicit CWaitDlg(pelmaris::core::Process* process);

  // Hides Cancel when cancelling is not allowed and starts the poll.
  bool OnInitDialog() override;
  // IDOK once the process has ended.
  void OnTimer(UINT_PTR timer_id) override;
  // Cancel button or Escape: closes only when cancelling is allowed.
  bool OnCancel() override { return m_bCancelAllowed; }

  CString m_strMessage = u"Please wait...";
  bool m_bCancelAllowed = true;

 private:
  pelmaris::core::Process* m_pProcess;
};
