#pragma once
// "Scheduled Tasks": the scheduler's own window over every work item of the suite (the task
// program's tasks and the designer's cube rebuilds), with status, schedule, next and last run
// and last result; Run, Disable/Enable, Delete and Properties. Rows are read again every second.
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/dialog_logic.h"
#include "platform/scheduler/scheduler.h"
#include "task/CronDaemonWatch.h"
#include "task/TaskProgramInstance.h"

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
    IDC_OUTPUT = 1016,  // the selected item's last run output, where it has no log of its own
  };
  static constexpr UINT_PTR kRefreshTimer = 1;
  static constexpr UINT_PTR kRequestTimer = 2;  // requests of later starts (TaskProgramInstance)

  struct Row {
    CString name;
    CString status;
    CString schedule;
    CString next_run;
    CString last_run;
    CString last_result;
    // What the last run wrote, for an item without a log of its own (a rebuild without "/log:").
    CString output;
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
  // What the selected item's last run wrote, where it has no log of its own; empty otherwise.
  CString GetSelectedOutput() const;
  // Selects the named item and opens its properties; says so when there is no such item.
  void OpenProperties(const CString& name);
  // The task list, asked for by a later start: the list this window was opened from shows again
  // (this window closes), else a list opens over this window and takes the later starts'
  // requests while it is open.
  void ShowTaskList();

  std::vector<Row> m_rows;
  int m_nSel = -1;  // set by the window
  CString m_strNotice;  // why schedules do not run now; empty while they do
  CronDaemonWatch m_cronWatch;
  pelmaris::scheduler::Scheduler m_scheduler;
  // The item whose properties open once the window shows (the command line's choice).
  CString m_strOpenProperties;
  // Where later starts of the program hand their requests, while this window is the program's
  // front one; none in the meantime.
  TaskProgramInstance* m_instance = nullptr;
  // Set by the window: brings it to the front.
  std::function<void()> m_bringToFront;
  // Opened from the task list, which is beneath it.
  bool m_bOverTaskList = false;

 private:
  const Row* Selected() const;

  std::optional<TaskProgramRequest> m_pendingRequest;

  const CTaskServices& m_services;
};

// Shows the scheduled-tasks window of the scheduler's store, modal, opening the named item's
// properties when a name is given; it takes the requests of later starts from the instance.
// over_task_list: opened from the task list.
void ShowScheduledTasksWindow(const CTaskServices& services, const pelmaris::scheduler::Scheduler& scheduler,
                              const CString& item_name = {}, TaskProgramInstance* instance = nullptr,
                              bool over_task_list = false);

// The readable schedule of an item: each trigger's type and description, joined by "; ".
CString ScheduleText(const pelmaris::scheduler::WorkItem& item);
// The latest finished run's exit code in words, by the kind of item: "Success (exit 102)" for
// a rebuild, "Failed: exit 1, see the log" for a task; a failed item without a log of its own
// points at the run's output ("Failed: exit 65, see its output below") or says it had none.
// Empty when no run has finished.
CString LastResultText(const pelmaris::scheduler::WorkItem& item);
bool LastRunFailed(const pelmaris::scheduler::WorkItem& item);
