#pragma once
#include <cstdlib>

// While it lives, the programs under test see no cron daemon, whether or not one runs here.
class NoCronDaemon {
 public:
  NoCronDaemon() { ::setenv("PELMARIS_CRON_DAEMONS", "", 1); }
  ~NoCronDaemon() { ::unsetenv("PELMARIS_CRON_DAEMONS"); }
  NoCronDaemon(const NoCronDaemon&) = delete;
  NoCronDaemon& operator=(const NoCronDaemon&) = delete;
};
