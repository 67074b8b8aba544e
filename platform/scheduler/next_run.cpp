#include "platform/scheduler/next_run.h"

#include "platform/scheduler/cron_block.h"

namespace pelmaris::scheduler {
namespace {

// The rarest day that exists, 29 February, can be eight years from the last one (2096 to 2104);
// a day that never comes (31 February) gives up after that.
constexpr int kMaxDaysAhead = 8 * 366 + 31;

bool FiresOn(const TASK_TRIGGER& trigger, const std::tm& day) {
  switch (trigger.TriggerType) {
    case TASK_TIME_TRIGGER_WEEKLY:
      return (trigger.Type.Weekly.rgfDaysOfTheWeek & (1u << day.tm_wday)) != 0;
    case TASK_TIME_TRIGGER_MONTHLYDATE:
      return (trigger.Type.MonthlyDate.rgfDays & (1u << (day.tm_mday - 1))) != 0 &&
             (trigger.Type.MonthlyDate.rgfMonths & (1u << day.tm_mon)) != 0;
    default:
      return true;
  }
}

}  // namespace

std::optional<std::time_t> NextRunTime(const TASK_TRIGGER& trigger, std::time_t after) {
  if (!CronTimeFields(trigger)) return std::nullopt;
  std::tm today{};
  ::localtime_r(&after, &today);
  for (int day_idx = 0; day_idx <= kMaxDaysAhead; ++day_idx) {
    std::tm start{};
    start.tm_year = today.tm_year;
    start.tm_mon = today.tm_mon;
    start.tm_mday = today.tm_mday + day_idx;
    start.tm_hour = trigger.wStartHour;
    start.tm_min = trigger.wStartMinute;
    start.tm_isdst = -1;
    const std::time_t at = std::mktime(&start);  // normalises the day and fills in the weekday
    if (at > after && FiresOn(trigger, start)) return at;
  }
  return std::nullopt;
}

}  // namespace pelmaris::scheduler
