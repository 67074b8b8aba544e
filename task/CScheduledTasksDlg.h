#pragma once
// "Scheduled Tasks": the scheduler's own window over every work item of the suite (the task
// program's tasks and the designer's cube rebuilds), with status, schedule, next and last run
// and last result; Run, Disable/Enable, Delete and Properties. Rows are read again every second.
#include <vector>

#include "platform/core/dialog_logic.h"
#include "platform/scheduler/scheduler.h"

class CTaskServices;

class CScheduledTasksDlg : public CDialogLogic {
 public:
  enum {
    IDD = 190,
    IDC_LIST = 1004,
    IDC_RUN = 1068,
    IDC_ENABLE = 1070,
    IDC_DELETE = 1014,
    IDC_PROPERTIES = 1015,
  };
  static constexpr UINT_PTR kRefreshTimer = 1;

  struct Row {
    CString name;
    CString status;
    CString schedule;
    CString next_run;
    CString last_run;
    CString last_result;
    bool disabled = false;
    bool task_program_item = false;  // edited in the task editor
  };

  explicit CScheduledTasksDlg(const CTaskServices& services);

  bool OnInitDialog() override;
  void OnTimer(UINT_PTR timer_id) override;
  // Reads every item again; the selection follows its name.
  void FillList();
  void OnRun();
  void OnToggleEnabled();
  void OnDelete();
  void OnProperties();
  void UpdateControls();
  // "Disable" or "Enable", by the selected item.
  CString GetEnableText() const;

  std::vector<Row> m_rows;
  int m_nSel = -1;  // set by the window
  pelmaris::scheduler::Scheduler m_scheduler;

 private:
  const Row* Selected() const;

  const CTaskServices& m_services;
};

// The readable schedule of an item: each trigger's type and description, joined by "; ".
CString ScheduleText(const pelmaris::scheduler::WorkItem& item);
