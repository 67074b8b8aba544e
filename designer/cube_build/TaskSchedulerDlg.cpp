#include "designer/cube_build/TaskSchedulerDlg.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>

#include "platform/core/program_folder.h"
#include "platform/core/ui_services.h"

namespace sched = pelmaris::scheduler;

namespace {

constexpr char16_t kComment[] = u"Created by Pelmaris";

CString LoginName() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry == nullptr ? CString() : CString(entry->pw_name);
}

void ShowFailure(const CString& headline, const sched::Result& result) {
  AfxMessageBox(headline, MB_OK | MB_ICONERROR);
  AfxMessageBox(result.text, MB_OK | MB_ICONERROR);
}

}  // namespace

CTaskSchedulerDlg::CTaskSchedulerDlg(sched::Scheduler scheduler)
    : CDialogLogic(IDD), m_time(GetLocalSystemTime()), m_strUser(LoginName()), m_scheduler(std::move(scheduler)) {}

void CTaskSchedulerDlg::OnTasks() { OpenScheduledTasksFolder(); }

CString RebuildWorkItemName(const CString& cube_name) {
  CString name = cube_name;
  const int length = name.GetLength();
  if (length >= 4 && name[length - 4] == u'.') name = name.Left(length - 4);
  return u"Pelmaris - " + name;
}

sched::TASK_TRIGGER RebuildTrigger(int schedule, int hour, int minute) {
  sched::TASK_TRIGGER trigger;
  std::memset(&trigger, 0, sizeof trigger);
  trigger.cbTriggerSize = sizeof trigger;
  const SYSTEMTIME today = GetLocalSystemTime();
  trigger.wBeginYear = today.wYear;
  trigger.wBeginMonth = today.wMonth;
  trigger.wBeginDay = today.wDay;
  trigger.wStartHour = static_cast<std::uint16_t>(hour);
  trigger.wStartMinute = static_cast<std::uint16_t>(minute);
  if (schedule <= 0 || schedule > 7) {
    trigger.TriggerType = sched::TASK_TIME_TRIGGER_DAILY;
    trigger.Type.Daily.DaysInterval = 1;
    return trigger;
  }
  trigger.TriggerType = sched::TASK_TIME_TRIGGER_WEEKLY;
  trigger.Type.Weekly.WeeksInterval = 1;
  // Monday is 0x2 ... Saturday 0x40; the list ends with Sunday (0x1).
  trigger.Type.Weekly.rgfDaysOfTheWeek = static_cast<std::uint16_t>(schedule == 7 ? 0x1 : 1u << schedule);
  return trigger;
}

bool RegisterScheduledRebuild(const CTaskSchedulerDlg& dlg, const CString& project_path, const CString& cube_name) {
  const CString name = RebuildWorkItemName(cube_name);
  sched::WorkItem item;
  sched::Result created = dlg.m_scheduler.NewWorkItem(name, item);
  if (created.code == sched::E_FILE_EXISTS) {
    const CString question =
        u"The task named '" + name + u"' already exists.\n\nWould you like to replace the existing task with this one ?";
    if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
    if (sched::Result deleted = dlg.m_scheduler.Delete(name); !deleted.Succeeded()) {
      ShowFailure(u"Failed calling ITaskScheduler::Delete ", deleted);
      return false;
    }
    created = dlg.m_scheduler.NewWorkItem(name, item);
  }
  if (!created.Succeeded()) {
    ShowFailure(u"Failed calling ITaskScheduler::NewWorkItem: ", created);
    return false;
  }
  item.application = pelmaris::core::GetSiblingProgramPath(u"tarnwick");  // the windowless program
  item.parameters = u"/build " + sched::QuoteParameter(project_path);  // a quote in the path stays in it
  const int slash = project_path.ReverseFind(u'/');
  if (slash > 0) item.working_folder = project_path.Left(slash);
  item.account_name = dlg.m_strUser;
  item.comment = kComment;
  item.triggers = {RebuildTrigger(dlg.m_nSchedule, dlg.m_time.wHour, dlg.m_time.wMinute)};
  if (sched::Result saved = item.Save(); !saved.Succeeded()) {
    ShowFailure(u"Failed calling Save, error", saved);
    return false;
  }
  if (!sched::IsCronRunning()) {
    AfxMessageBox(u"The task was saved. It will run once the scheduler runs: no cron daemon (cron or crond) is running "
                  u"on this machine.",
                  MB_OK | MB_ICONINFORMATION);
  }
  if (dlg.m_bAdvanced && !sched::OpenScheduledTasks(name)) {
    AfxMessageBox(u"Failed calling ITask : EditWorkItem", MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

void ScheduleCubeRebuild(CTarnwickDoc& doc, const sched::Scheduler& scheduler) {
  if (!doc.SaveBeforeScheduling(u"The project must be saved before its rebuild can be scheduled.\n\nSave it now ?")) return;
  CTaskSchedulerDlg dlg(scheduler);
  if (RunModal(dlg) != IDOK) return;
  RegisterScheduledRebuild(dlg, doc.GetPathName(), doc.GetCubeName());
}

void OpenScheduledTasksFolder() { sched::OpenScheduledTasks(); }
