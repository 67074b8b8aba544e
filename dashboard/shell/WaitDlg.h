#pragma once
// The dashboard's wait dialog without its window: a progress bar that sweeps while a child
// process (curl, the mail script) or work on a worker thread runs, closing by itself once it
// has ended. The caller owns what it waits for and reads the outcome afterwards.
#include <functional>

#include "platform/core/dialog_logic.h"
#include "platform/core/process.h"

class CWaitDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 418;
  static constexpr int IDC_PROGRESS = 1034;
  static constexpr UINT_PTR kTimerId = 1;

  explicit CWaitDlg(pelmaris::core::Process* process);
  // Waits until ended answers true. Nothing else closes it: the caller waits for the work to
  // end in any case, and would hold the window meanwhile.
  explicit CWaitDlg(std::function<bool()> ended);

  // Hides Cancel when cancelling is not allowed and starts the poll.
  bool OnInitDialog() override;
  // Moves the bar; IDOK once the process or work has ended.
  void OnTimer(UINT_PTR timer_id) override;
  // Enter ends a wait for a process (its caller sees kStillActive), never one for work.
  bool OnOK() override { return m_bOkAllowed; }
  // Cancel, Escape and the close box end the dialog only while cancelling is allowed.
  bool OnCancel() override { return m_bCancelAllowed; }

  bool m_bCancelAllowed = true;
  UINT m_nTimerInterval = 100;
  int m_nProgressPos = 0;  // 0..98, one sweep every 50 ticks

 private:
  std::function<bool()> m_ended;
  bool m_bOkAllowed = true;
};

// The exit code a caller sees for a process that still runs when the dialog ended (Enter
// pressed): never 0 or 1, so it is reported as a failure.
inline constexpr int kStillActive = 259;

// Waits for the started process in the dialog (caption given, Cancel hidden): the windowed
// program's interactiveWaitRunner. The process's exit code, or kStillActive.
int WaitInDialog(const CString& caption, pelmaris::core::Process& process);

// Runs work on a worker thread; when it takes longer than a moment, the dialog (caption given,
// Cancel hidden) shows until it ends. The windowed program's interactiveWorkRunner; work's
// exception comes out here.
void WorkInDialog(const CString& caption, const std::function<void()>& work);
