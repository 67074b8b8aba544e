#pragma once
// "New Action": the wizard that a task request shows before anything is created. It only
// collects the choices; Finish ends it with IDOK.
#include "platform/core/dialog_logic.h"
#include "platform/scheduler/scheduler.h"
#include "task/CFinishPage.h"
#include "task/CTaskPage.h"
#include "task/CWhenPage.h"

class CNewActionSheet : public CDialogLogic {
 public:
  explicit CNewActionSheet(const pelmaris::scheduler::Scheduler& scheduler);

  // Fills the task page with the program's tasks and the schedule page with the current time.
  bool OnInitDialog() override;
  // The page after page_id, or 0 to stay; Back likewise.
  UINT OnWizardNext(UINT page_id);
  UINT OnWizardBack(UINT page_id) const;
  // Once the finish page was shown, Cancel stays disabled.
  void OnSetActive(UINT page_id, const CString& finish_caption);
  // After a radio button click.
  void UpdateControls() { m_taskPage.ApplyEnabling(*this); }
  bool IsCancelDisabled() const { return m_bCancelDisabled; }

  CTaskPage m_taskPage;
  CWhenPage m_whenPage;
  CFinishPage m_finishPage;

 private:
  pelmaris::scheduler::Scheduler m_scheduler;
  bool m_bCancelDisabled = false;
};
