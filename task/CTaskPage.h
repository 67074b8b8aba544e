#pragma once
// The New Action wizard's first page: a new scheduled task, or an existing task of the program.
#include <vector>

#include "platform/core/dialog_logic.h"

class CTaskPage {
 public:
  enum { IDD = 149, IDC_NEW = 1102, IDC_EXISTING = 1103, IDC_NAME_LABEL = 1109, IDC_NAME = 1003,
         IDC_TASK_LABEL = 1108, IDC_TASKS = 1104 };

  // names: the program's tasks (shown sorted; the first is selected).
  void OnInitDialog(std::vector<CString> names);
  // The enabling that follows the choice (and the absence of tasks).
  void ApplyEnabling(CDialogLogic& sheet) const;
  // The page to go to, or 0 to stay.
  UINT OnWizardNext() const;

  std::vector<CString> m_taskNames;
  CString m_strNewName;
  int m_nChoice = 0;  // 0: a new task, 1: an existing one
  CString m_strSelectedTask;
};
