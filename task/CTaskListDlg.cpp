/*
 * Runs the main task list and opens the editor, the logs and the scheduled-tasks window from it.
 * One timer updates the statuses each second without touching the rows' order or the selection,
 * while FillTaskList rebuilds the list and drops the selection. A second timer, every 200 ms,
 * takes requests of later starts from the instance and hands them to ServeRequest. While the
 * scheduled-tasks window is on top it holds the instance, and this list polls nothing until that
 * window closes.
 */
#include "task/CTaskListDlg.h"

#include <sys/stat.h>

#include <utility>

#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"
#include "task/CScheduledTasksDlg.h"
#include "task/CTaskSchedulerDlg.h"
#include "task/CtaskApp.h"

namespace sched = pelmaris::scheduler;

namespace {

// Logs are private to the user (they may name servers and accounts).
void MakePrivateFolder(const CString& path) {
  // The mode is set after creation, so a folder that already existed is made private too.
  pelmaris::core::CreateDirectoryRecursive(path);
  ::chmod(path.ToUtf8().c_str(), 0700);
}

// Empty for an idle task, unless its latest run failed: the user sees that without the log.
CString ListStatus(const sched::WorkItem& item) {
  const CString status = StatusText(item.GetStatus());
  // A nonempty status, such as that of a running item, goes before an earlier failure.
  if (!status.IsEmpty() || !LastRunFailed(item)) return status;
  return LastResultText(item);
}

}  // namespace

CTaskListDlg::CTaskListDlg(const CTaskServices& services)
    : CDialogLogic(IDD),
      m_openFolder([](const CString& folder) { pelmaris::core::OpenWithDesktopOrSay(folder); }),
      m_services(services) {}

bool CTaskListDlg::OnInitDialog() {
  m_strLogsFolder = pelmaris::core::GetCommonAppDataFolder() + u"/Pelmaris/Logs";
  MakePrivateFolder(m_strLogsFolder);
  FillTaskList();
  SetTimer(kStatusTimer, 1000);
  SetTimer(kRequestTimer, 200);
  return true;
}

void CTaskListDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id == kRequestTimer && m_instance) {
    // TakeRequest is polled with a null check because m_instance is lent out while the
    // scheduled-tasks window is open.
    if (const std::optional<TaskProgramRequest> request = m_instance->TakeRequest()) ServeRequest(*request);
  }
  if (timer_id != kStatusTimer) return;
  for (Row& row : m_rows) {
    sched::WorkItem item;
    // Changes the text in place, so m_nSel still points at the same task. An item that can no
    // longer be read keeps its last status.
    if (m_scheduler.Activate(row.name, item).Succeeded()) row.status = ListStatus(item);
  }
  WatchCronDaemon();
  UpdateControls();
}

void CTaskListDlg::FillTaskList() {
  m_rows.clear();
  for (const CString& name : ListTaskWorkItems(m_scheduler)) {
    sched::WorkItem item;
    m_scheduler.Activate(name, item);
    m_rows.push_back({name, ListStatus(item)});
  }
  // The old index could now point at another task, so the selection is cleared before the buttons
  // are set.
  m_nSel = -1;
  WatchCronDaemon();
  UpdateControls();
}

void CTaskListDlg::WatchCronDaemon() {
  std::vector<CString> names;
  for (const Row& row : m_rows) names.push_back(row.name);
  m_strNotice = m_cronWatch.Notice(names);
}

const CTaskListDlg::Row* CTaskListDlg::Selected() const {
  if (m_nSel < 0 || m_nSel >= static_cast<int>(m_rows.size())) return nullptr;
  return &m_rows[static_cast<std::size_t>(m_nSel)];
}

void CTaskListDlg::OnNewTask() {
  CTaskSchedulerDlg editor(m_services);
  editor.m_scheduler = m_scheduler;
  // Refills on OK alone, so a cancelled editor leaves the rows and the selection as they are.
  if (RunModal(editor) == IDOK) FillTaskList();
}

void CTaskListDlg::OnModifyTask() {
  const Row* row = Selected();
  if (row == nullptr) return;
  CTaskSchedulerDlg editor(m_services, row->name);
  editor.m_scheduler = m_scheduler;
  if (RunModal(editor) == IDOK) FillTaskList();
}

void CTaskListDlg::OnDeleteTask() {
  const Row* row = Selected();
  if (row == nullptr) return;
  // Copied before the question, so the name asked about is the name deleted even if the rows
  // change meanwhile.
  const CString name = row->name;
  if (AfxMessageBox(u"Are you sure you want to delete this task?\r\n\r\n" + name, MB_YESNO | MB_ICONERROR) != IDYES) {
    return;
  }
  DeleteTask(m_scheduler, name);
  FillTaskList();
}

void CTaskListDlg::OnRunTask() {
  const Row* row = Selected();
  if (row == nullptr) return;
  sched::WorkItem item;
  // The row is not updated here; the next status tick, within about a second, shows the run.
  if (m_scheduler.Activate(row->name, item).Succeeded()) item.Run();
}

void CTaskListDlg::OnShowLogs() {
  const Row* row = Selected();
  if (row == nullptr) return;
  const CString folder = m_strLogsFolder + u"/" + row->name;
  // A task that has never run may have no log folder yet, so it is created before it is opened.
  MakePrivateFolder(folder);
  if (m_openFolder) m_openFolder(folder);
}

void CTaskListDlg::OnTaskScheduler(const CString& item_name) {
  TaskProgramInstance* const instance = std::exchange(m_instance, nullptr);  // the window on top serves
  // The last argument tells that window this list lies beneath it, so a later start asking for the
  // task list closes it instead of opening a second list.
  ShowScheduledTasksWindow(m_services, m_scheduler, item_name, instance, true);
  m_instance = instance;
  FillTaskList();  // items may have gone there
}

// A later start of the program: this list comes to the front and does that start's job.
void CTaskListDlg::ServeRequest(const TaskProgramRequest& request) {
  if (m_bringToFront) m_bringToFront();
  // A request for the task list itself needs no branch, since the list has just come to the front.
  if (request.job == TaskJob::ShowScheduledTasks) OnTaskScheduler(request.argument);
  if (request.job != TaskJob::ImportCreateTaskFile) return;
  // Refills when the import reports true; otherwise the rows and the selection stay.
  if (ImportTaskRequest(m_services, m_scheduler, request.argument)) FillTaskList();
}

void ShowTaskListWindow(const CTaskServices& services, const sched::Scheduler& scheduler, TaskProgramInstance* instance) {
  CTaskListDlg list(services);
  list.m_scheduler = scheduler;
  list.m_instance = instance;
  RunModal(list);
}

void CTaskListDlg::UpdateControls() {
  const Row* row = Selected();
  EnableControl(IDC_MODIFY, row != nullptr);
  EnableControl(IDC_DELETE, row != nullptr);
  EnableControl(IDC_SHOW_LOGS, row != nullptr);
  // Starting a task that is already running is blocked; UpdateControls runs after each status
  // tick, so the button comes back once the run ends.
  EnableControl(IDC_RUN, row != nullptr && row->status != u"Running");
}
