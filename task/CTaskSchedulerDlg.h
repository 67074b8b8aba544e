#pragma once
// The task editor ("Task"): a task's name, its actions and its triggers, and its registration
// with the scheduler (its task file and its work item). The window shows the lists and passes
// the selection and the commands in; the import uses an object of this class, never shown, as
// the holder of a task.
#include <array>
#include <memory>
#include <vector>

#include "platform/core/dialog_logic.h"
#include "platform/scheduler/scheduler.h"
#include "task/CTaskActions.h"
#include "task/CTaskTrigger.h"
#include "task/CtaskApp.h"

class CTaskServices;

// The comment that marks the task program's own work items.
inline constexpr char16_t kTaskComment[] = u"Pelmaris Task";

// The folder of task files, which is also the work items' working folder.
CString GetTasksFolder();

class CTaskSchedulerDlg : public CDialogLogic {
 public:
  enum {
    IDD = 174,
    IDC_NAME = 1003,
    IDC_ACTIONS = 1005,
    IDC_TRIGGERS = 1006,
    IDC_ADD_ACTION = 1007,
    IDC_DELETE_ACTION = 1008,
    IDC_MODIFY_ACTION = 1009,
    IDC_MOVE_UP = 1061,
    IDC_MOVE_DOWN = 1062,
    IDC_ADD_TRIGGER = 1010,
    IDC_DELETE_TRIGGER = 1011,
    IDC_MODIFY_TRIGGER = 1012,
  };
  // The "Actions" and "Triggers" pop-up menus.
  enum : UINT {
    ID_ACTION_REBUILD = 32771,
    ID_ACTION_WORKBOOKS = 32772,
    ID_ACTION_COPY = 32773,
    ID_ACTION_FTP = 32774,
    ID_ACTION_EMAIL = 32775,
    ID_TRIGGER_DAILY = 32776,
    ID_TRIGGER_WEEKLY = 32777,
    ID_TRIGGER_MONTHLY = 32778,
    ID_ACTION_COMMAND = 32779,
    ID_ACTION_BLOGGER = 32781,
  };
  struct MenuItem {
    UINT id = 0;  // 0: a separator
    const char16_t* text = u"";
  };
  static const std::vector<MenuItem>& ActionsMenu();
  static const std::vector<MenuItem>& TriggersMenu();

  // An empty name makes a new task. The services outlive the editor.
  explicit CTaskSchedulerDlg(const CTaskServices& services, const CString& task_name = {});

  // Loads an existing task; a task file that cannot be read closes the editor as Cancel
  // (after its messages), so that OK can never write over it.
  bool OnInitDialog() override;
  bool OnOK() override;

  void OnAddAction(UINT command_id);
  void OnModifyAction();
  void OnDeleteAction();
  void OnMoveUp();
  void OnMoveDown();
  void OnAddTrigger(UINT command_id);
  void OnModifyTrigger();
  void OnDeleteTrigger();
  // Enabling of the buttons for the current selection.
  void UpdateControls();
  bool IsNameReadOnly() const { return !m_newTask; }

  // Column widths of the "Colums" profile section: action type, details, trigger type, details.
  void LoadColumnWidths();
  void SaveColumnWidths() const;

  // 0 on success, 1 on failure (a missing file loads nothing and says nothing; a damaged one
  // shows its error and sets m_bUnreadableFile).
  int LoadActions(const CString& path);
  int SaveActions(const CString& path);
  bool LoadTask();

  // TRUE when the work item was saved. Checks come first (name, cron, the name question); the
  // task file is written only then, atomically, so a failed attempt never harms an existing task.
  bool RegisterTask();
  bool LoadTriggers();
  // Removes only what this attempt created.
  bool DeleteNewTask();
  CString GetTaskFilePath() const;

  // Unless a build of that project is listed already (ignoring case), one goes to the front.
  void AddBuildAction(const CString& project_path);
  // Appends the publishing action a task request describes; nothing for an unknown "typetask".
  void AddActionFromTaskMap(const CString& dashboard_path, const TaskMap& map);

  CString m_taskName;
  bool m_newTask = true;
  CTaskActions m_actions;
  std::vector<std::unique_ptr<CTaskTrigger>> m_triggers;
  bool m_triggersChanged = false;
  pelmaris::scheduler::Scheduler m_scheduler;
  int m_nSelAction = -1;  // set by the window
  int m_nSelTrigger = -1;
  std::array<int, 4> m_columnWidths{100, 200, 100, 200};
  bool m_bUnreadableFile = false;

 private:
  void ShowError(const CString& headline, const pelmaris::scheduler::Result& result);
  const CTaskServices& m_services;
  bool m_createdItem = false;
  bool m_createdFile = false;
};

// Runs the time dialog of the record's kind on it; false when cancelled or of another kind.
bool EditTrigger(TASK_TRIGGER& record);
// Text of the task list's status column: "Running", "Disabled", or empty for a ready item.
CString StatusText(HRESULT status);
// Why a name cannot be a task's: the refusal, then what in the name is refused.
CString InvalidTaskNameText(const CString& name);
// The names of the task program's work items, in name order.
std::vector<CString> ListTaskWorkItems(const pelmaris::scheduler::Scheduler& scheduler);
// Deletes the work item first, then the task file; on failure shows the error and keeps the file.
bool DeleteTask(const pelmaris::scheduler::Scheduler& scheduler, const CString& name);
