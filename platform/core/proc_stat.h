#pragma once
// What the kernel tells of a process in /proc/<pid>/stat.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pelmaris::core {

struct ProcStat {
  char state = 0;  // 'R', 'S', ... 'Z' for ended and not yet reaped
  pid_t parent = 0;
  std::string comm;  // the kernel's short program name
  // Clock ticks after boot: with the pid, it names one process even after the pid is reused.
  std::uint64_t start_time = 0;

  bool HasEnded() const { return state == 'Z' || state == 'X'; }
};

// Nothing when the process is gone.
std::optional<ProcStat> ReadProcStat(pid_t pid);

}  // namespace pelmaris::core
