#pragma once
// The properties of a work item that is not one of the task program's tasks (a designer's cube
// rebuild): what it runs, where, as whom and when. Shown read-only; the designer registers the
// rebuild again to change it.
#include "platform/core/dialog_logic.h"
#include "platform/scheduler/scheduler.h"

class CWorkItemPropertiesDlg : public CDialogLogic {
 public:
  enum { IDD = 191, IDC_NAME = 1003, IDC_RUN = 1004, IDC_START_IN = 1005, IDC_COMMENT = 1006, IDC_RUN_AS = 1007,
         IDC_SCHEDULE = 1008 };

  // Reads the item; a damaged or missing one leaves every field but the name empty.
  CWorkItemPropertiesDlg(const pelmaris::scheduler::Scheduler& scheduler, const CString& name);

  CString m_strName;
  CString m_strRun;  // the program and its parameters
  CString m_strStartIn;
  CString m_strComment;
  CString m_strRunAs;
  CString m_strSchedule;
};
