#pragma once
// A cron daemon for a test: the one that runs already, or one started here (cron -f) and
// stopped by its pid. A machine runs one cron daemon, and tests of several programs run side
// by side: a test holds the daemon alone, so that no other test stops it under it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

  // Waits for the other tests' use of the daemon to end, starts one when none runs, and waits
  // up to three seconds until it is seen.
  void Start() {
    lock_ = ::open("/tmp/pelmaris-test-cron.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX);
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
  // Stops the daemon started here, if any, and lets the next test have it.
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int lock_ = -1;
};

}  // namespace pelmaris::testing
