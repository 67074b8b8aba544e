#pragma once
// A cron daemon for a test: the one that runs already, or one started here (cron -f) and
// stopped by its pid.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/scheduler/scheduler.h"

namespace pelmaris::testing {

class CronDaemon {
 public:
  CronDaemon() = default;
  ~CronDaemon() { Stop(); }
  CronDaemon(const CronDaemon&) = delete;
  CronDaemon& operator=(const CronDaemon&) = delete;

  // Starts one when none runs and waits up to three seconds until it is seen.
  void Start() {
    if (scheduler::IsCronRunning()) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/usr/sbin/cron", "cron", "-f", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int poll = 0; poll < 300 && !scheduler::IsCronRunning(); ++poll) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Stops the daemon started here, if any.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace pelmaris::testing
