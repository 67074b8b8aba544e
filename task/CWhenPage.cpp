#include "task/CWhenPage.h"

#include <algorithm>

#include "platform/core/ui_services.h"

void CWhenPage::OnInitDialog() {
  const SYSTEMTIME now = GetLocalSystemTime();
  m_time.wHour = now.wHour;
  m_time.wMinute = now.wMinute;
}

void CWhenPage::SetAllWeekDays(bool checked) { m_bDays.fill(checked); }

UINT CWhenPage::OnWizardNext() const {
  const bool week = std::any_of(m_bDays.begin(), m_bDays.end(), [](bool day) { return day; });
  const bool month = m_dayMask != 0;
  if (week && month) {
    AfxMessageBox(u"You should select \"Days of Week\" OR \"Days of Month\", not both.");
    return 0;
  }
  if (!week && !month) {
    AfxMessageBox(u"You should select at least one \"Day of Week\" or one \"Day of Month\".");
    return 0;
  }
  return 150;
}

std::unique_ptr<CTaskTrigger> CWhenPage::MakeTrigger() const {
  const bool every_day = std::all_of(m_bDays.begin(), m_bDays.end(), [](bool day) { return day; });
  std::uint16_t week_days = 0;
  for (std::size_t day_idx = 0; day_idx < m_bDays.size(); ++day_idx) {
    if (m_bDays[day_idx]) week_days |= static_cast<std::uint16_t>(1u << day_idx);
  }
  std::unique_ptr<CTaskTrigger> trigger;
  if (every_day) {
    trigger = std::make_unique<CTaskTrigger>(1);
  } else if (week_days != 0) {
    trigger = std::make_unique<CTaskTrigger>(2);
    trigger->m_trigger.Type.Weekly.rgfDaysOfTheWeek = week_days;
  } else {
    trigger = std::make_unique<CTaskTrigger>(3);
    trigger->m_trigger.Type.MonthlyDate.rgfDays = m_dayMask;
  }
  trigger->m_trigger.wStartHour = m_time.wHour;
  trigger->m_trigger.wStartMinute = m_time.wMinute;
  return trigger;
}
