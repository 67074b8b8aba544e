#include "task/CWorkItemPropertiesDlg.h"

#include "task/CScheduledTasksDlg.h"

namespace sched = pelmaris::scheduler;

CWorkItemPropertiesDlg::CWorkItemPropertiesDlg(const sched::Scheduler& scheduler, const CString& name)
    : CDialogLogic(IDD), m_strName(name) {
  sched::WorkItem item;
  if (!scheduler.Activate(name, item).Succeeded()) return;
  m_strRun = sched::QuoteParameter(item.application) + u" " + item.parameters;
  m_strStartIn = item.working_folder;
  m_strComment = item.comment;
  m_strRunAs = item.account_name;
  m_strSchedule = ScheduleText(item);
}
