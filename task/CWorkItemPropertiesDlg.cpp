#include "task/CWorkItemPropertiesDlg.h"

#include "platform/core/ui_services.h"
#include "task/CScheduledTasksDlg.h"
#include "task/CTaskSchedulerDlg.h"

namespace sched = pelmaris::scheduler;

CWorkItemPropertiesDlg::CWorkItemPropertiesDlg(const sched::Scheduler& scheduler, const CString& name)
    : CDialogLogic(IDD), m_strName(name), m_scheduler(scheduler) {
  if (!m_scheduler.Activate(name, m_item).Succeeded()) return;
  m_strRun = sched::QuoteParameter(m_item.application) + u" " + m_item.parameters;
  m_strStartIn = m_item.working_folder;
  m_strComment = m_item.comment;
  m_strRunAs = m_item.account_name;
  m_strSchedule = ScheduleText(m_item);
}

bool CWorkItemPropertiesDlg::OnInitDialog() {
  EnableControl(IDC_CHANGE_SCHEDULE, EditableTrigger() >= 0);
  return true;
}

int CWorkItemPropertiesDlg::EditableTrigger() const {
  for (std::size_t idx = 0; idx < m_item.triggers.size(); ++idx) {
    const std::int32_t type = m_item.triggers[idx].TriggerType;
    if (type >= sched::TASK_TIME_TRIGGER_DAILY && type <= sched::TASK_TIME_TRIGGER_MONTHLYDATE) return static_cast<int>(idx);
  }
  return -1;
}

void CWorkItemPropertiesDlg::OnChangeSchedule() {
  const int index = EditableTrigger();
  if (index < 0) return;
  TASK_TRIGGER edited = m_item.triggers[static_cast<std::size_t>(index)];
  if (!EditTrigger(edited)) return;
  m_item.triggers[static_cast<std::size_t>(index)] = edited;
  m_strSchedule = ScheduleText(m_item);
  m_scheduleChanged = true;
}

bool CWorkItemPropertiesDlg::OnOK() {
  if (!m_scheduleChanged) return true;
  // Read again: only the schedule is this dialog's to change.
  sched::WorkItem item;
  sched::Result result = m_scheduler.Activate(m_strName, item);
  if (result.Succeeded()) {
    item.triggers = m_item.triggers;
    result = item.Save();
  }
  if (!result.Succeeded()) {
    AfxMessageBox(result.text, MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}
