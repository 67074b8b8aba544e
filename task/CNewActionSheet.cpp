#include "task/CNewActionSheet.h"

#include "task/CTaskSchedulerDlg.h"

CNewActionSheet::CNewActionSheet(const pelmaris::scheduler::Scheduler& scheduler)
    : CDialogLogic(CTaskPage::IDD), m_scheduler(scheduler) {
  m_strCaption = u"New Action";
}

bool CNewActionSheet::OnInitDialog() {
  m_taskPage.OnInitDialog(ListTaskWorkItems(m_scheduler));
  m_whenPage.OnInitDialog();
  UpdateControls();
  return true;
}

UINT CNewActionSheet::OnWizardNext(UINT page_id) {
  if (page_id == CTaskPage::IDD) return m_taskPage.OnWizardNext();
  if (page_id == CWhenPage::IDD) return m_whenPage.OnWizardNext();
  return 0;
}

UINT CNewActionSheet::OnWizardBack(UINT page_id) const {
  if (page_id == CWhenPage::IDD) return m_whenPage.OnWizardBack();
  if (page_id == CFinishPage::IDD) return m_taskPage.m_nChoice == 1 ? UINT{CTaskPage::IDD} : UINT{CWhenPage::IDD};
  return 0;
}

void CNewActionSheet::OnSetActive(UINT page_id, const CString& finish_caption) {
  if (page_id == CTaskPage::IDD) UpdateControls();
  if (page_id != CFinishPage::IDD) return;
  m_finishPage.OnSetActive(finish_caption);
  m_bCancelDisabled = true;
  EnableControl(IDCANCEL, false);
}
