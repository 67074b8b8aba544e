#include "platform/core/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/process.h"
#include "platform/core/program_folder.h"
#include "platform/core/tests/missing_peer.h"

namespace pelmaris::core {
namespace {

namespace fs = std::filesystem;

// A folder standing for "/": the process's cgroup lines and mounts, and cgroup files.
class FakeRoot {
 public:
  FakeRoot() {
    char pattern[] = "/tmp/usable_cores_XXXXXX";
    root_ = mkdtemp(pattern);
  }
  ~FakeRoot() { fs::remove_all(root_); }
  const fs::path& Path() const { return root_; }
  void Write(const std::string& file, const std::string& text) const {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }

 private:
  fs::path root_;
};

constexpr const char* kV2Mount = "41 31 0:38 / /sys/fs/cgroup rw,relatime shared:9 - cgroup2 cgroup2 rw\n";
constexpr const char* kV1Mount = "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n";

TEST(UsableCores, CgroupQuotasAreReadAlongTheWayUp) {
  struct Case {
    const char* name;
    const char* cgroup;
    const char* mounts;
    std::vector<std::pair<const char*, const char*>> files;
    unsigned cores;
  } cases[] = {
      {"v2, the parent's quota", "0::/box/job\n", kV2Mount,
       {{"sys/fs/cgroup/box/job/cpu.max", "max 100000\n"}, {"sys/fs/cgroup/box/cpu.max", "250000 100000\n"}}, 3},
      {"v2, the smaller of two", "0::/box/job\n", kV2Mount,
       {{"sys/fs/cgroup/box/job/cpu.max", "50000 100000\n"}, {"sys/fs/cgroup/box/cpu.max", "400000 100000\n"}}, 1},
      {"v2, no quota", "0::/\n", kV2Mount, {{"sys/fs/cgroup/cpu.max", "max 100000\n"}}, 0},
      {"v1", "4:cpu,cpuacct:/docker/abc\n0::/\n", kV1Mount,
       {{"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "150000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1, no quota", "4:cpu,cpuacct:/\n", kV1Mount,
       {{"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"}, {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       0},
      {"no cgroup files", "", "", {}, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FakeRoot root;
    if (*test.cgroup) root.Write("proc/self/cgroup", test.cgroup);
    if (*test.mounts) root.Write("proc/self/mountinfo", test.mounts);
    for (const auto& [file, text] : test.files) root.Write(file, text);
    EXPECT_EQ(CgroupCoreLimit(root.Path()), test.cores);
  }
}

// Under taskset a program counts the CPUs it was given, not the machine's.
TEST(UsableCores, TasksetGivesTheCount) {
  if (!fs::exists("/usr/bin/taskset")) PELMARIS_MISSING_PEER("taskset (util-linux)");
  const std::optional<CString> child = FindSiblingProgram(u"usable_cores_child");
  ASSERT_TRUE(child.has_value());
  cpu_set_t mask;
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  std::string cpus;
  int given = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && given < 3; ++cpu) {
    if (!CPU_ISSET(cpu, &mask)) continue;
    cpus += (given++ ? "," : "") + std::to_string(cpu);
  }
  const unsigned quota = CgroupCoreLimit("/");
  const auto capped = [quota](int cpu_count) {
    return quota != 0 ? std::min(quota, static_cast<unsigned>(cpu_count)) : static_cast<unsigned>(cpu_count);
  };
  char pattern[] = "/tmp/usable_cores_out_XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  close(fd);
  ProcessOptions options;
  options.argv = {u"/usr/bin/taskset", u"-c", CString(cpus), *child};
  options.stdout_file = CString(pattern);
  Process process;
  ASSERT_TRUE(process.Start(options));
  EXPECT_EQ(process.Wait(), 0);
  unsigned printed = 0;
  std::ifstream(pattern) >> printed;
  fs::remove(pattern);
  EXPECT_EQ(printed, capped(given)) << "taskset -c " << cpus;
  EXPECT_EQ(UsableCores(), capped(CPU_COUNT(&mask)));
}

}  // namespace
}  // namespace pelmaris::core
