#include "task/CronDaemonWatch.h"

#include <utility>

#include "platform/core/clock.h"
#include "platform/scheduler/scheduler.h"

CronDaemonWatch::CronDaemonWatch(std::function<bool()> look)
    : look_(look ? std::move(look) : std::function<bool()>(pelmaris::scheduler::IsCronRunning)) {}

CString CronDaemonWatch::Notice(const std::vector<CString>& names) {
  const auto now = pelmaris::core::CurrentClock().Now();
  // A clock set back counts as due, so that a look is never put off for longer than the pace.
  const bool due = !last_look_ || now < *last_look_ || now - *last_look_ >= kPace || names != names_;
  if (due) {
    running_ = look_();
    last_look_ = now;
    names_ = names;
  }
  if (running_) return {};
  return u"Schedules do not run now: no cron daemon (cron or crond) is running on this machine.";
}
