/*
 * Runs the window over the scheduler's work items, turning each item it can read into a row of
 * text. A one-second timer and the commands that may change items rebuild the rows through
 * FillList, which keeps the selection by name and then sets the buttons. A second timer, every 200
 * ms, takes one request at a time, from the start or from the shared instance, and brings the
 * window forward before serving it. The instance pointer is lent to a task list opened on top and
 * taken back when that closes, so one of the two polls it at a time.
 */
#include "task/CScheduledTasksDlg.h"

#include <algorithm>
#include <utility>

#include "platform/core/ascii.h"
#include "platform/core/clock.h"
#include "platform/core/locale.h"
#include "platform/core/ole_date_time.h"
#include "platform/core/ui_services.h"
#include "task/CTaskListDlg.h"
#include "task/CTaskSchedulerDlg.h"
#include "task/CTaskTrigger.h"
#include "task/CWorkItemPropertiesDlg.h"
#include "task/CtaskApp.h"

namespace sched = pelmaris::scheduler;

namespace {

CString DateTimeText(std::optional<std::time_t> time, const char16_t* none) {
  if (!time) return none;
  const COleDateTime date = COleDateTime::FromTimeT(*time);
  const pelmaris::core::Locale& locale = pelmaris::core::Locale::Current();
  return locale.FormatShortDate(date) + u" " + locale.FormatTime(date);
}

// A rebuild is the designer's program building a cube, whose own success code it returns;
// everything else here is the task program, which returns 0.
bool IsRebuild(const sched::WorkItem& item) {
  // Compares what follows the last slash. Without a slash ReverseFind gives -1, so Mid(0) takes
  // the whole string.
  return item.application.Mid(item.application.ReverseFind(u'/') + 1) == u"tarnwick";
}

// The same number can mean opposite things: 0 is success for a task but a failure for a rebuild.
int SuccessExitCode(const sched::WorkItem& item) { return IsRebuild(item) ? BUILD_EXIT_SUCCESS : TASK_RUN_SUCCESS; }

// The designer's "/log:path" (a lower-case "log" and one separator that is no letter, digit or "/").
bool IsLogSwitch(const CString& argument) {
  // Six characters is the shortest switch with a path, such as "/log:x"; a bare "/log:" has five
  // and does not count. "/logs:x" fails below because its fifth character is a letter.
  if (argument.GetLength() < 6 || (argument[0] != u'/' && argument[0] != u'-') || argument.Mid(1, 3) != u"log") return false;
  const char16_t separator = argument[4];
  return separator != u'/' && !pelmaris::core::IsAsciiLetter(separator) && !pelmaris::core::IsAsciiDigit(separator);
}

// The task program logs every run; a rebuild only where its parameters name a log.
bool HasLogOfItsOwn(const sched::WorkItem& item) {
  if (!IsRebuild(item)) return true;
  const std::optional<std::vector<CString>> args = sched::SplitParameters(item.parameters);
  // Parameters that cannot be split count as naming no log, so the run's output is shown instead.
  return args && std::any_of(args->begin(), args->end(), IsLogSwitch);
}

CScheduledTasksDlg::Row RowOf(const CString& name, const sched::WorkItem& item) {
  CScheduledTasksDlg::Row row;
  row.name = name;
  const HRESULT status = item.GetStatus();
  // An idle item is called "Ready" here, while the task list leaves its status blank.
  row.status = status == sched::SCHED_S_TASK_READY ? CString(u"Ready") : StatusText(status);
  row.schedule = ScheduleText(item);
  row.next_run = DateTimeText(item.GetNextRunTime(pelmaris::core::CurrentTimeT()), u"Never");
  row.last_run = DateTimeText(item.GetMostRecentRunTime(), u"Never");
  row.last_result = LastResultText(item);
  // Output is kept just for items whose result text may point at it; for the others the row's
  // output stays empty.
  if (!HasLogOfItsOwn(item)) {
    row.output = item.GetLastRunOutput();
    row.output.Replace(u"\r\n", u"\n");
  }
  row.disabled = (item.flags & sched::TASK_FLAG_DISABLED) != 0;
  // The comment text, compared without regard to case, marks an item as the task program's. This
  // flag later decides which editor opens and how the item is deleted.
  row.task_program_item = item.comment.CompareNoCase(kTaskComment) == 0;
  return row;
}

}  // namespace

CString LastResultText(const sched::WorkItem& item) {
  const std::optional<int> exit_code = item.GetExitCode();
  // Without a finished run there is no code to judge, so the text stays empty and LastRunFailed is
  // false.
  if (!exit_code) return {};
  CString text;
  if (*exit_code == SuccessExitCode(item)) text.Format(u"Success (exit %d)", *exit_code);
  else if (HasLogOfItsOwn(item)) text.Format(u"Failed: exit %d, see the log", *exit_code);
  else if (item.GetLastRunOutput().Trim().IsEmpty()) text.Format(u"Failed: exit %d, with no output", *exit_code);
  else text.Format(u"Failed: exit %d, see its output below", *exit_code);
  return text;
}

bool LastRunFailed(const sched::WorkItem& item) {
  const std::optional<int> exit_code = item.GetExitCode();
  return exit_code && *exit_code != SuccessExitCode(item);
}

CString ScheduleText(const sched::WorkItem& item) {
  CString text;
  for (const TASK_TRIGGER& record : item.triggers) {
    CTaskTrigger trigger(0);
    trigger.m_trigger = record;
    if (!text.IsEmpty()) text += u"; ";
    // TrimRight drops the joining space when a trigger has no description.
    text += (trigger.GetTypeName() + u" " + trigger.GetDescription()).TrimRight();
  }
  return text;
}

CScheduledTasksDlg::CScheduledTasksDlg(const CTaskServices& services) : CDialogLogic(IDD), m_services(services) {}

bool CScheduledTasksDlg::OnInitDialog() {
  FillList();
  SetTimer(kRefreshTimer, 1000);
  SetTimer(kRequestTimer, 200);
  // Queued rather than opened here, because the properties are modal and would hold up this
  // method; the first request tick opens them.
  if (!m_strOpenProperties.IsEmpty()) m_pendingRequest = TaskProgramRequest{TaskJob::ShowScheduledTasks, m_strOpenProperties};
  return true;
}

void CScheduledTasksDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id == kRefreshTimer) FillList();
  if (timer_id != kRequestTimer) return;
  // The queued request goes before the instance's and is cleared before it is served. Serving can
  // open a modal window, and a tick during that time must not find the same request again.
  std::optional<TaskProgramRequest> request = std::exchange(m_pendingRequest, std::nullopt);
  if (!request && m_instance) request = m_instance->TakeRequest();
  if (!request) return;
  if (m_bringToFront) m_bringToFront();
  if (request->job == TaskJob::ShowTaskList) ShowTaskList();
  // With an empty argument, bringing the window to the front is all there is to do.
  if (request->job == TaskJob::ShowScheduledTasks && !request->argument.IsEmpty()) OpenProperties(request->argument);
  if (request->job == TaskJob::ImportCreateTaskFile) {
    ImportTaskRequest(m_services, m_scheduler, request->argument);
    FillList();
  }
}

void CScheduledTasksDlg::OpenProperties(const CString& name) {
  // Reads the items first, so that one created since the last refresh is found too.
  FillList();
  for (std::size_t idx = 0; idx < m_rows.size(); ++idx) {
    if (m_rows[idx].name != name) continue;
    m_nSel = static_cast<int>(idx);
    UpdateControls();
    // OnProperties refills m_rows, which this loop is walking, so the method must return right
    // after it.
    OnProperties();
    return;
  }
  AfxMessageBox(u"There is no scheduled task named '" + name + u"'.", MB_OK | MB_ICONERROR);
}

void CScheduledTasksDlg::ShowTaskList() {
  // The task list is already beneath, so closing this window shows it; opening another would stack
  // a second list on top.
  if (m_bOverTaskList) {
    EndDialog(IDCANCEL);
    return;
  }
  TaskProgramInstance* const instance = std::exchange(m_instance, nullptr);  // the window on top serves
  ShowTaskListWindow(m_services, m_scheduler, instance);
  m_instance = instance;
  FillList();  // tasks may have changed there
}

void ShowScheduledTasksWindow(const CTaskServices& services, const sched::Scheduler& scheduler, const CString& item_name,
                              TaskProgramInstance* instance, bool over_task_list) {
  // The fields are set before RunModal because OnInitDialog reads the name and the timers use the
  // scheduler and instance.
  CScheduledTasksDlg dialog(services);
  dialog.m_scheduler = scheduler;
  dialog.m_strOpenProperties = item_name;
  dialog.m_instance = instance;
  dialog.m_bOverTaskList = over_task_list;
  RunModal(dialog);
}

void CScheduledTasksDlg::FillList() {
  const Row* selected = Selected();
  // The name is copied because the selected pointer leads into m_rows, which is cleared next.
  const CString selected_name = selected != nullptr ? selected->name : CString();
  m_rows.clear();
  m_nSel = -1;
  for (const CString& name : m_scheduler.Enum()) {
    sched::WorkItem item;
    if (!m_scheduler.Activate(name, item).Succeeded()) continue;  // damaged: nothing to show or run
    // The size before the push is the index the row is about to get. If the selected item is gone,
    // no name matches and m_nSel stays -1.
    if (name == selected_name) m_nSel = static_cast<int>(m_rows.size());
    m_rows.push_back(RowOf(name, item));
  }
  std::vector<CString> names;
  for (const Row& row : m_rows) names.push_back(row.name);
  m_strNotice = m_cronWatch.Notice(names);
  UpdateControls();
}

const CScheduledTasksDlg::Row* CScheduledTasksDlg::Selected() const {
  // m_nSel is set from outside and may be stale, so it is checked against the current rows. The
  // pointer returned holds until the next FillList.
  if (m_nSel < 0 || m_nSel >= static_cast<int>(m_rows.size())) return nullptr;
  return &m_rows[static_cast<std::size_t>(m_nSel)];
}

void CScheduledTasksDlg::OnRun() {
  const Row* row = Selected();
  if (row == nullptr) return;
  sched::WorkItem item;
  // The item is loaded afresh by name, since a row holds just text. One result carries through
  // both steps, so a failed load skips the run and its own message is shown.
  sched::Result result = m_scheduler.Activate(row->name, item);
  if (result.Succeeded()) result = item.Run();
  if (!result.Succeeded()) AfxMessageBox(result.text, MB_OK | MB_ICONERROR);
  FillList();
}

void CScheduledTasksDlg::OnToggleEnabled() {
  const Row* row = Selected();
  if (row == nullptr) return;
  sched::WorkItem item;
  sched::Result result = m_scheduler.Activate(row->name, item);
  if (result.Succeeded()) {
    // Flips the one bit and leaves the other flags alone; the change reaches the scheduler's store
    // with Save.
    item.flags ^= sched::TASK_FLAG_DISABLED;
    result = item.Save();
  }
  if (!result.Succeeded()) AfxMessageBox(result.text, MB_OK | MB_ICONERROR);
  FillList();
}

void CScheduledTasksDlg::OnDelete() {
  const Row* row = Selected();
  if (row == nullptr) return;
  // A copy, because a refresh while the question is open would replace m_rows and leave row
  // dangling.
  const Row chosen = *row;
  if (AfxMessageBox(u"Are you sure you want to delete this task?\r\n\r\n" + chosen.name, MB_YESNO | MB_ICONERROR) != IDYES) {
    return;
  }
  // The task program's own items go through DeleteTask, the same path the task list uses; other
  // items are removed from the scheduler directly.
  if (chosen.task_program_item) {
    DeleteTask(m_scheduler, chosen.name);
  } else if (sched::Result deleted = m_scheduler.Delete(chosen.name); !deleted.Succeeded()) {
    AfxMessageBox(deleted.text, MB_OK | MB_ICONERROR);
  }
  FillList();
}

void CScheduledTasksDlg::OnProperties() {
  const Row* row = Selected();
  if (row == nullptr) return;
  // Both dialogs get the name before they run, and row is not used afterwards, so a refresh behind
  // the open dialog does no harm.
  if (row->task_program_item) {
    CTaskSchedulerDlg editor(m_services, row->name);
    editor.m_scheduler = m_scheduler;
    RunModal(editor);
  } else {
    CWorkItemPropertiesDlg properties(m_scheduler, row->name);
    RunModal(properties);
  }
  FillList();
}

void CScheduledTasksDlg::UpdateControls() {
  const Row* row = Selected();
  // Compares the displayed text, so this must match the wording StatusText gives a running item.
  EnableControl(IDC_RUN, row != nullptr && row->status != u"Running");
  EnableControl(IDC_ENABLE, row != nullptr);
  EnableControl(IDC_DELETE, row != nullptr);
  EnableControl(IDC_PROPERTIES, row != nullptr);
}

CString CScheduledTasksDlg::GetEnableText() const {
  const Row* row = Selected();
  // Reads "Disable" when nothing is selected; the button is disabled then anyway.
  return row != nullptr && row->disabled ? u"Enable" : u"Disable";
}

CString CScheduledTasksDlg::GetSelectedOutput() const {
  const Row* row = Selected();
  return row ? row->output : CString();
}
