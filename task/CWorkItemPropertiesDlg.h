#pragma once
// The properties of a work item that is not one of the task program's tasks (a designer's cube
// rebuild): what it runs, where, as whom and when. Only the schedule can change here: "Change
// Schedule..." edits the first daily, weekly or monthly trigger, and OK saves the item, which
// keeps its last run and result.
#include <vector>

#include "platform/core/dialog_logic.h"
#include "platform/scheduler/scheduler.h"

class CWorkItemPropertiesDlg : public CDialogLogic {
 public:
  enum { IDD = 191, IDC_NAME = 1003, IDC_RUN = 1004, IDC_START_IN = 1005, IDC_COMMENT = 1006, IDC_RUN_AS = 1007,
         IDC_SCHEDULE = 1008, IDC_CHANGE_SCHEDULE = 1009 };

  // Reads the item; a damaged or missing one leaves every field but the name empty.
  CWorkItemPropertiesDlg(const pelmaris::scheduler::Scheduler& scheduler, const CString& name);

  bool OnInitDialog() override;
  // Saves a changed schedule; a refusal is shown and the dialog stays.
  bool OnOK() override;
  void OnChangeSchedule();

  CString m_strName;
  CString m_strRun;  // the program and its parameters
  CString m_strStartIn;
  CString m_strComment;
  CString m_strRunAs;
  CString m_strSchedule;

 private:
  // The trigger "Change Schedule..." edits; -1 when the item has none it can edit.
  int EditableTrigger() const;

  pelmaris::scheduler::Scheduler m_scheduler;
  pelmaris::scheduler::WorkItem m_item;
  bool m_scheduleChanged = false;
};
