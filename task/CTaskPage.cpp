/*
 * Holds the wizard page's state and turns the chosen option into enabled controls and the number
 * of the next page.
 */
#include "task/CTaskPage.h"

#include <algorithm>

#include "platform/core/ui_services.h"
#include "platform/scheduler/scheduler.h"
#include "task/CTaskSchedulerDlg.h"

void CTaskPage::OnInitDialog(std::vector<CString> names) {
  std::sort(names.begin(), names.end());
  // The list is sorted before it is stored, so the preselected task is the first by name.
  m_taskNames = std::move(names);
  m_strSelectedTask = m_taskNames.empty() ? CString() : m_taskNames.front();
}

void CTaskPage::ApplyEnabling(CDialogLogic& sheet) const {
  const bool has_tasks = !m_taskNames.empty();
  sheet.EnableControl(IDC_EXISTING, has_tasks);
  // With no tasks this list stays disabled even for choice 1.
  sheet.EnableControl(IDC_TASKS, has_tasks && m_nChoice == 1);
  sheet.EnableControl(IDC_TASK_LABEL, m_nChoice == 1);
  sheet.EnableControl(IDC_NAME, m_nChoice == 0);
  sheet.EnableControl(IDC_NAME_LABEL, m_nChoice == 0);
}

UINT CTaskPage::OnWizardNext() const {
  // The typed name is checked only for a new task.
  if (m_nChoice == 1) return 150;
  // The name becomes a file name and a crontab line: refuse what cannot be either.
  if (!pelmaris::scheduler::IsValidWorkItemName(m_strNewName)) {
    AfxMessageBox(InvalidTaskNameText(m_strNewName));
    return 0;
  }
  return 153;
}
