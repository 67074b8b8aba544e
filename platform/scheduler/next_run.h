#pragma once
// When a trigger's crontab line fires next, in local time as cron reads it.
#include <ctime>
#include <optional>

#include "platform/scheduler/task_trigger.h"

namespace pelmaris::scheduler {

// The first start strictly after `after`; nothing for a trigger that has no crontab line
// (CronTimeFields). Like the line, the begin date plays no part.
std::optional<std::time_t> NextRunTime(const TASK_TRIGGER& trigger, std::time_t after);

}  // namespace pelmaris::scheduler
