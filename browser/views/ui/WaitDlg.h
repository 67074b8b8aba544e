#pragma once
// "Please wait...": a moving bar while a query or a script runs; it closes only when that has
// ended (no Cancel, Enter and Escape do nothing).
#include <functional>

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/timer.h>

#include "browser/document/QueryWorker.h"

class CWaitDlg : public wxDialog {
 public:
  static constexpr int IDD = 136;
  static constexpr int IDC_WAIT_PROGRESS = 1002;
  static constexpr int kTimerMilliseconds = 200;

  CWaitDlg(wxWindow* parent, Waitable& handle, const CString& title);

  Waitable& m_hThread;
  int m_nPos = 0;
  wxGauge* m_wndProgress;

 private:
  void OnTimer(wxTimerEvent& event);
  wxTimer m_timer;
};

// Installs the dialog as the document's wait step.
void InstallWaitDialog();
// True while the dialog runs; views defer their refresh until it has closed.
bool IsWaitDialogRunning();
// Runs call now, or right after the running wait dialog has closed.
void RunWhenNotWaiting(std::function<void()> call);
