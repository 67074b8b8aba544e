#pragma once
// The wait for a preview script: the designer's wait dialog, ended with IDCANCEL when the
// script runs past its time limit.
#include <chrono>

#include "designer/cube_build/WaitDlg.h"

class CPreviewWaitDlg : public CWaitDlg {
 public:
  CPreviewWaitDlg(pelmaris::core::Process* process, std::chrono::steady_clock::time_point deadline)
      : CWaitDlg(process), m_deadline(deadline) {}

  void OnTimer(UINT_PTR timer_id) override;

 private:
  std::chrono::steady_clock::time_point m_deadline;
};
