#pragma once
// How many cores this process may keep busy at once: what thread pools and speed-ups count by,
// rather than the machine's cores, of which taskset, a cpuset or a container may leave fewer.
#include <filesystem>

namespace pelmaris::core {

// The CPUs of the process's affinity mask, fewer when a cgroup's CPU quota allows less; at
// least 1.
unsigned UsableCores();

// The cores the CPU quotas of the process's cgroups allow (cgroup v2 cpu.max, v1
// cpu.cfs_quota_us over cpu.cfs_period_us, the smallest along the way up), rounded up; 0 when
// none is set. `root` is where /proc and /sys are found: "/" but for tests.
unsigned CgroupCoreLimit(const std::filesystem::path& root);

}  // namespace pelmaris::core
