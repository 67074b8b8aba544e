#pragma once
// The task editor's values and its work with the scheduler, without a window: registration of
// a task (its task file and its work item), reading its triggers, and undoing a failed new task.
#include <memory>
#include <vector>

#include "platform/scheduler/scheduler.h"
#include "task/CTaskActions.h"
#include "task/CTaskTrigger.h"

// The comment that marks the task program's own work items.
inline constexpr char16_t kTaskComment[] = u"Pelmaris Task";

// The folder of task files, which is also the work items' working folder.
CString GetTasksFolder();

class CTaskSchedulerDlg {
 public:
  CTaskSchedulerDlg();

  // TRUE when the work item was saved. Checks come first (name, cron, the name question); the
  // task file is written only then, atomically, so a failed attempt never harms an existing task.
  bool RegisterTask();
  bool LoadTriggers();
  // Removes only what this attempt created.
  bool DeleteNewTask();
  CString GetTaskFilePath() const;

  CString m_taskName;
  bool m_newTask = true;
  CTaskActions m_actions;
  std::vector<std::unique_ptr<CTaskTrigger>> m_triggers;
  bool m_triggersChanged = false;
  pelmaris::scheduler::Scheduler m_scheduler;

 private:
  void ShowError(const CString& headline, const pelmaris::scheduler::Result& result);
  bool m_createdItem = false;
  bool m_createdFile = false;
};

// Text of the task list's status column.
CString StatusText(HRESULT status);
// The names of the task program's work items, in name order.
std::vector<CString> ListTaskWorkItems(const pelmaris::scheduler::Scheduler& scheduler);
// Deletes the work item first, then the task file; on failure shows the error and keeps the file.
bool DeleteTask(const pelmaris::scheduler::Scheduler& scheduler, const CString& name);
