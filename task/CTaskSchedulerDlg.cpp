#include "task/CTaskSchedulerDlg.h"

#include <pwd.h>
#include <unistd.h>

#include "platform/core/file.h"
#include "platform/core/folders.h"
#include "platform/core/program_folder.h"
#include "platform/core/ui_services.h"

namespace sched = pelmaris::scheduler;

namespace {

// Work runs as the user who registered it; the item records that login name.
CString CurrentLoginName() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry == nullptr ? CString() : CString(entry->pw_name);
}

}  // namespace

CString GetTasksFolder() { return pelmaris::core::GetCommonAppDataFolder() + u"/Pelmaris/Tasks"; }

CTaskSchedulerDlg::CTaskSchedulerDlg() = default;

CString CTaskSchedulerDlg::GetTaskFilePath() const { return GetTasksFolder() + u"/" + m_taskName + u".task"; }

void CTaskSchedulerDlg::ShowError(const CString& headline, const sched::Result& result) {
  AfxMessageBox(headline, MB_OK | MB_ICONERROR);
  AfxMessageBox(result.text, MB_OK | MB_ICONERROR);
}

bool CTaskSchedulerDlg::RegisterTask() {
  m_createdItem = false;
  m_createdFile = false;
  if (!sched::IsValidWorkItemName(m_taskName)) {
    AfxMessageBox(u"Please enter a valid name for this new task.", MB_OK | MB_ICONERROR);
    return false;
  }
  if (!sched::IsCronRunning()) {
    AfxMessageBox(u"Could not start the 'Schedule' service.\r\n\r\nNo cron daemon (cron or crond) is running on this machine.",
                  MB_OK | MB_ICONERROR);
    return false;
  }
  sched::WorkItem item;
  bool new_item = false;
  if (m_newTask) {
    sched::Result created = m_scheduler.NewWorkItem(m_taskName, item);
    if (created.code == sched::E_FILE_EXISTS) {
      CString question = u"The task named '" + m_taskName +
                         u"' already exists.\n\nWould you like to replace the existing task with this one ?";
      if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
      created = {};
      if (!m_scheduler.Activate(m_taskName, item).Succeeded()) created = m_scheduler.NewWorkItem(m_taskName, item);
      item.triggers.clear();  // the replacing task brings its own schedule
    } else {
      new_item = created.Succeeded();
    }
    if (!created.Succeeded()) {
      ShowError(u"Failed calling ITaskScheduler::NewWorkItem: ", created);
      return false;
    }
  } else if (sched::Result opened = m_scheduler.Activate(m_taskName, item); !opened.Succeeded()) {
    ShowError(u"Failed calling ITaskScheduler::NewWorkItem: ", opened);
    return false;
  }
  pelmaris::core::CreateDirectoryRecursive(GetTasksFolder());
  CFileStatus status;
  m_createdFile = !CFile::GetStatus(GetTaskFilePath(), status);
  try {
    SaveTaskFile(GetTaskFilePath(), m_actions);
  } catch (const CException& e) {
    AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONERROR);
    m_createdFile = false;
    return false;
  }
  item.application = pelmaris::core::GetProgramPath();
  item.parameters = u"\"" + GetTaskFilePath() + u"\"";
  item.working_folder = GetTasksFolder();
  item.comment = kTaskComment;
  item.account_name = CurrentLoginName();
  if (m_triggersChanged) {
    item.triggers.clear();
    for (const auto& trigger : m_triggers) item.triggers.push_back(trigger->m_trigger);
  }
  sched::Result saved = item.Save();
  if (!saved.Succeeded()) {
    AfxMessageBox(saved.text, MB_OK | MB_ICONERROR);
    return false;
  }
  m_createdItem = new_item;
  return true;
}

bool CTaskSchedulerDlg::LoadTriggers() {
  sched::WorkItem item;
  if (!m_scheduler.Activate(m_taskName, item).Succeeded()) return false;
  for (const TASK_TRIGGER& record : item.triggers) {
    auto trigger = std::make_unique<CTaskTrigger>(0);
    trigger->m_trigger = record;
    m_triggers.push_back(std::move(trigger));
  }
  return true;
}

bool CTaskSchedulerDlg::DeleteNewTask() {
  if (m_createdFile) ::unlink(GetTaskFilePath().ToUtf8().c_str());
  m_createdFile = false;
  if (!m_createdItem) return true;
  m_createdItem = false;
  return m_scheduler.Delete(m_taskName).Succeeded();
}

CString StatusText(HRESULT status) {
  if (status == sched::SCHED_S_TASK_RUNNING) return u"Running";
  if (status == sched::SCHED_S_TASK_DISABLED) return u"Disabled";
  return {};
}

std::vector<CString> ListTaskWorkItems(const sched::Scheduler& scheduler) {
  std::vector<CString> names;
  for (const CString& name : scheduler.Enum()) {
    sched::WorkItem item;
    if (!scheduler.Activate(name, item).Succeeded()) continue;
    if (item.comment.CompareNoCase(kTaskComment) == 0) names.push_back(name);
  }
  return names;
}

bool DeleteTask(const sched::Scheduler& scheduler, const CString& name) {
  sched::Result deleted = scheduler.Delete(name);
  if (!deleted.Succeeded() && deleted.code != sched::E_FILE_NOT_FOUND) {
    AfxMessageBox(deleted.text, MB_OK | MB_ICONERROR);
    return false;
  }
  ::unlink((GetTasksFolder() + u"/" + name + u".task").ToUtf8().c_str());
  return true;
}
