#pragma once
// Whether schedules run now, for the windows that list them. Finding a cron daemon means looking
// through every process of the machine, thousands on a busy one: a window looks when it opens,
// then at a slow pace or when its list changes, never at each refresh.
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/cstring.h"

class CronDaemonWatch {
 public:
  static constexpr std::chrono::seconds kPace{30};

  // look answers whether a cron daemon runs (the scheduler's IsCronRunning unless a test gives
  // its own).
  explicit CronDaemonWatch(std::function<bool()> look = {});

  // Why schedules do not run now, empty while they do, for a list of these names: looked up again
  // when the names differ from the last ones given or kPace has passed since the last look (by
  // the current clock).
  CString Notice(const std::vector<CString>& names);

 private:
  std::function<bool()> look_;
  std::optional<std::chrono::system_clock::time_point> last_look_;
  std::vector<CString> names_;
  bool running_ = false;
};
