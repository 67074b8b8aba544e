#include "task/CScheduledTasksDlg.h"

#include "platform/core/clock.h"
#include "platform/core/locale.h"
#include "platform/core/ole_date_time.h"
#include "platform/core/ui_services.h"
#include "task/CTaskSchedulerDlg.h"
#include "task/CTaskTrigger.h"
#include "task/CWorkItemPropertiesDlg.h"

namespace sched = pelmaris::scheduler;

namespace {

CString DateTimeText(std::optional<std::time_t> time, const char16_t* none) {
  if (!time) return none;
  const COleDateTime date = COleDateTime::FromTimeT(*time);
  const pelmaris::core::Locale& locale = pelmaris::core::Locale::Current();
  return locale.FormatShortDate(date) + u" " + locale.FormatTime(date);
}

CString ResultText(std::optional<int> exit_code) {
  if (!exit_code) return {};
  CString text;
  text.Format(u"%d", *exit_code);
  return text;
}

CScheduledTasksDlg::Row RowOf(const CString& name, const sched::WorkItem& item) {
  CScheduledTasksDlg::Row row;
  row.name = name;
  row.status = StatusText(item.GetStatus());
  row.schedule = ScheduleText(item);
  row.next_run = DateTimeText(item.GetNextRunTime(pelmaris::core::CurrentTimeT()), u"Never");
  row.last_run = DateTimeText(item.GetMostRecentRunTime(), u"Never");
  row.last_result = ResultText(item.GetExitCode());
  row.disabled = (item.flags & sched::TASK_FLAG_DISABLED) != 0;
  row.task_program_item = item.comment.CompareNoCase(kTaskComment) == 0;
  return row;
}

}  // namespace

CString ScheduleText(const sched::WorkItem& item) {
  CString text;
  for (const TASK_TRIGGER& record : item.triggers) {
    CTaskTrigger trigger(0);
    trigger.m_trigger = record;
    if (!text.IsEmpty()) text += u"; ";
    text += (trigger.GetTypeName() + u" " + trigger.GetDescription()).TrimRight();
  }
  return text;
}

CScheduledTasksDlg::CScheduledTasksDlg(const CTaskServices& services) : CDialogLogic(IDD), m_services(services) {}

bool CScheduledTasksDlg::OnInitDialog() {
  FillList();
  SetTimer(kRefreshTimer, 1000);
  return true;
}

void CScheduledTasksDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id == kRefreshTimer) FillList();
}

void CScheduledTasksDlg::FillList() {
  const Row* selected = Selected();
  const CString selected_name = selected != nullptr ? selected->name : CString();
  m_rows.clear();
  m_nSel = -1;
  for (const CString& name : m_scheduler.Enum()) {
    sched::WorkItem item;
    if (!m_scheduler.Activate(name, item).Succeeded()) continue;  // damaged: nothing to show or run
    if (name == selected_name) m_nSel = static_cast<int>(m_rows.size());
    m_rows.push_back(RowOf(name, item));
  }
  UpdateControls();
}

const CScheduledTasksDlg::Row* CScheduledTasksDlg::Selected() const {
  if (m_nSel < 0 || m_nSel >= static_cast<int>(m_rows.size())) return nullptr;
  return &m_rows[static_cast<std::size_t>(m_nSel)];
}

void CScheduledTasksDlg::OnRun() {
  const Row* row = Selected();
  if (row == nullptr) return;
  sched::WorkItem item;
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
    item.flags ^= sched::TASK_FLAG_DISABLED;
    result = item.Save();
  }
  if (!result.Succeeded()) AfxMessageBox(result.text, MB_OK | MB_ICONERROR);
  FillList();
}

void CScheduledTasksDlg::OnDelete() {
  const Row* row = Selected();
  if (row == nullptr) return;
  const Row chosen = *row;
  if (AfxMessageBox(u"Are you sure you want to delete this task?\r\n\r\n" + chosen.name, MB_YESNO | MB_ICONERROR) != IDYES) {
    return;
  }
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
  EnableControl(IDC_RUN, row != nullptr && row->status != u"Running");
  EnableControl(IDC_ENABLE, row != nullptr);
  EnableControl(IDC_DELETE, row != nullptr);
  EnableControl(IDC_PROPERTIES, row != nullptr);
}

CString CScheduledTasksDlg::GetEnableText() const {
  const Row* row = Selected();
  return row != nullptr && row->disabled ? u"Enable" : u"Disable";
}
