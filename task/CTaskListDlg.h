#pragma once
// "Scheduled tasks": the task program's main window. Lists the program's work items with their
// status (refreshed every second) and offers New Task, Modify, Delete, Run and Show Logs.
#include <functional>
#include <vector>

#include "platform/core/dialog_logic.h"
#include "platform/scheduler/scheduler.h"
#include "task/CronDaemonWatch.h"
#include "task/TaskProgramInstance.h"

class CTaskServices;

class CTaskListDlg : public CDialogLogic {
 public:
  enum {
    IDD = 129,
    IDC_LIST = 1004,
    IDC_NEW = 1013,
    IDC_MODIFY = 1015,
    IDC_DELETE = 1014,
    IDC_SHOW_LOGS = 1067,
    IDC_SCHEDULER = 1120,
    IDC_RUN = 1068,
  };
  static constexpr UINT_PTR kStatusTimer = 1;
  static constexpr UINT_PTR kRequestTimer = 2;  // requests of later starts (TaskProgramInstance)

  struct Row {
    CString name;
    CString status;
  };

  explicit CTaskListDlg(const CTaskServices& services);

  bool OnInitDialog() override;
  void OnTimer(UINT_PTR timer_id) override;
  void FillTaskList();
  void OnNewTask();
  void OnModifyTask();
  void OnDeleteTask();
  void OnRunTask();
  void OnShowLogs();
  // The scheduled-tasks window (every work item of the suite), on the named item's properties
  // when a name is given; the list is filled again after.
  void OnTaskScheduler(const CString& item_name = {});
  void UpdateControls();

  CString m_strLogsFolder;
  std::vector<Row> m_rows;
  int m_nSel = -1;  // set by the window
  CString m_strNotice;  // why schedules do not run now; empty while they do
  CronDaemonWatch m_cronWatch;
  pelmaris::scheduler::Scheduler m_scheduler;
  // Opens a folder on the desktop (OpenWithDesktopOrSay).
  std::function<void(const CString& folder)> m_openFolder;
  // Where later starts of the program hand their requests; none while a window opened from
  // here takes them.
  TaskProgramInstance* m_instance = nullptr;
  // Set by the window: brings it to the front.
  std::function<void()> m_bringToFront;

 private:
  const Row* Selected() const;
  void WatchCronDaemon();
  void ServeRequest(const TaskProgramRequest& request);

  const CTaskServices& m_services;
};

// Shows the task list of the scheduler's store, modal; it takes the requests of later starts
// from the instance.
void ShowTaskListWindow(const CTaskServices& services, const pelmaris::scheduler::Scheduler& scheduler,
                        TaskProgramInstance* instance = nullptr);
