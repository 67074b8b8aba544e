/*
 * Builds trigger records with usable starting values and describes them in words for the task
 * editor. The record's TriggerType selects which part of Type is filled in and later read back, so
 * the two must agree.
 */
#include "task/CTaskTrigger.h"

#include <cstring>
#include <ctime>

#include "platform/core/locale.h"
#include "platform/core/ole_date_time.h"

namespace {

constexpr const char16_t* kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};

// Bit 0 is the first entry: 34 has bits 1 and 5 set and gives "Monday, Friday" as names or "2, 6"
// as numbers. With names, count must not exceed 7.
CString JoinSetBits(std::uint32_t bits, int count, bool day_names) {
  CString out;
  for (int bit_idx = 0; bit_idx < count; ++bit_idx) {
    if ((bits & (1u << bit_idx)) == 0) continue;
    if (!out.IsEmpty()) out += u", ";
    if (day_names) {
      out += kDayNames[bit_idx];
    } else {
      CString number;
      number.Format(u"%d", bit_idx + 1);
      out += number;
    }
  }
  return out;
}

}  // namespace

CTaskTrigger::CTaskTrigger(int kind) {
  // Zeroing first leaves the day masks empty, so a weekly or monthly trigger needs days chosen
  // before RegisterTask accepts it.
  std::memset(&m_trigger, 0, sizeof m_trigger);
  m_trigger.cbTriggerSize = sizeof m_trigger;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 124 becomes 2024 and January becomes 1.
  m_trigger.wBeginYear = static_cast<std::uint16_t>(local.tm_year + 1900);
  m_trigger.wBeginMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
  m_trigger.wBeginDay = static_cast<std::uint16_t>(local.tm_mday);
  m_trigger.wStartHour = static_cast<std::uint16_t>(local.tm_hour);
  m_trigger.wStartMinute = static_cast<std::uint16_t>(local.tm_min);
  switch (kind) {
    case 1:
      m_trigger.TriggerType = pelmaris::scheduler::TASK_TIME_TRIGGER_DAILY;
      m_trigger.Type.Daily.DaysInterval = 1;
      break;
    case 2:
      m_trigger.TriggerType = pelmaris::scheduler::TASK_TIME_TRIGGER_WEEKLY;
      m_trigger.Type.Weekly.WeeksInterval = 1;
      break;
    case 3:
      m_trigger.TriggerType = pelmaris::scheduler::TASK_TIME_TRIGGER_MONTHLYDATE;
      // Twelve set bits, one for each month.
      m_trigger.Type.MonthlyDate.rgfMonths = 0xFFF;
      break;
    default:
      break;
  }
}

CString CTaskTrigger::GetTypeName() const {
  switch (m_trigger.TriggerType) {
    case 1: return u"Daily";
    case 2: return u"Weekly";
    case 3: return u"Monthly";
    default: return u"Other";
  }
}

// The user's time format, as Next Run Time shows times.
CString CTaskTrigger::GetStartText() const {
  // The date is only a filler, as the time alone is formatted.
  const COleDateTime start(2000, 1, 1, m_trigger.wStartHour, m_trigger.wStartMinute, 0);
  return u"at " + pelmaris::core::Locale::Current().FormatTime(start);
}

CString CTaskTrigger::GetDescription() const {
  switch (m_trigger.TriggerType) {
    case 1:
      return GetStartText();
    case 2:
      return GetStartText() + u" every " + JoinSetBits(m_trigger.Type.Weekly.rgfDaysOfTheWeek, 7, true);
    case 3:
      // Bits 0 to 30 stand for days 1 to 31.
      return GetStartText() + u" every " + JoinSetBits(m_trigger.Type.MonthlyDate.rgfDays, 31, false);
    default:
      return {};
  }
}
