#pragma once
// "Schedule the cube rebuild": a work item that runs the designer unattended ("/build" and the
// project) every day or on one day of every week. The item runs as the user who registers it,
// so the dialog shows the login name and asks no password.
#include <array>

#include "designer/model/TarnwickDoc.h"
#include "platform/core/ctime.h"
#include "platform/core/dialog_logic.h"
#include "platform/scheduler/scheduler.h"

class CTaskSchedulerDlg : public CDialogLogic {
 public:
  enum {
    IDD = 174,
    IDC_SCHEDULE = 1114,
    IDC_START_TIME = 1111,
    IDC_USER = 1015,
    IDC_ADVANCED = 1115,
    IDC_TASKS = 1120
  };
  // Index 0 "Daily", then one weekday each, Monday to Sunday.
  static constexpr std::array<const char16_t*, 8> kSchedules{u"Daily",          u"Every Monday", u"Every Tuesday",
                                                             u"Every Wednesday", u"Every Thursday", u"Every Friday",
                                                             u"Every Saturday", u"Every Sunday"};

  explicit CTaskSchedulerDlg(pelmaris::scheduler::Scheduler scheduler = pelmaris::scheduler::Scheduler());

  // "Tasks...": the scheduled-tasks window.
  void OnTasks();

  int m_nSchedule = 0;
  SYSTEMTIME m_time;  // the current time until the user picks another
  CString m_strUser;  // the login name (read-only)
  // "Open advanced properties for this task when I click OK": the scheduled-tasks window,
  // where the new item's properties are edited.
  bool m_bAdvanced = false;
  pelmaris::scheduler::Scheduler m_scheduler;
};

// "Pelmaris - " and the cube name, whose three-letter extension goes.
CString RebuildWorkItemName(const CString& cube_name);
// The one trigger of a schedule index (0 daily, 1..7 weekly Monday..Sunday) at hour:minute,
// beginning today.
pelmaris::scheduler::TASK_TRIGGER RebuildTrigger(int schedule, int hour, int minute);
// Creates (or, after the question, replaces) the work item from the dialog's values. An item
// saved while no cron daemon runs is kept, and the user told that it runs once cron does.
// False after its message.
bool RegisterScheduledRebuild(const CTaskSchedulerDlg& dlg, const CString& project_path, const CString& cube_name);
// The command (32849): the dialog, then the work item. The rebuild runs the saved project
// file, so a project never saved is saved first.
void ScheduleCubeRebuild(CTarnwickDoc& doc,
                         const pelmaris::scheduler::Scheduler& scheduler = pelmaris::scheduler::Scheduler());
// The command (32850) and "Tasks...": opens the scheduled-tasks window (every work item).
void OpenScheduledTasksFolder();
