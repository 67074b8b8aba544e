#include "platform/core/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pelmaris::core {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

bool HasWord(const std::string& list, const std::string& word) {
  const std::vector<std::string> words = Split(list, ',');
  return std::find(words.begin(), words.end(), word) != words.end();
}

fs::path Under(const fs::path& root, const std::string& absolute) { return root / fs::path(absolute).relative_path(); }

// A mounted cgroup hierarchy: where it is mounted and which of its folders is seen there.
struct CgroupMount {
  std::string mount_point;
  std::string hierarchy_root;
};

// The mount of the cgroup2 hierarchy (`controller` empty) or of the v1 hierarchy holding the
// controller.
bool FindMount(const fs::path& root, const std::string& controller, CgroupMount& mount) {
  std::ifstream in(root / "proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const std::vector<std::string> fields = Split(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 5 || fields.end() - dash < 4) continue;
    const std::string& type = dash[1];
    const bool wanted = controller.empty() ? type == "cgroup2" : type == "cgroup" && HasWord(dash[3], controller);
    if (!wanted) continue;
    mount = {fields[4], fields[3]};
    return true;
  }
  return false;
}

// Cores of `quota` microseconds per `period`, rounded up; 0 when there is no quota.
unsigned CoresOf(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<unsigned>(std::max(1LL, (quota + period - 1) / period));
}

unsigned V2Limit(const fs::path& folder) {
  std::ifstream in(folder / "cpu.max");
  std::string quota;
  long long period = 0;
  if (!(in >> quota >> period) || quota == "max") return 0;
  return CoresOf(std::stoll(quota), period);
}

unsigned V1Limit(const fs::path& folder) {
  long long quota = 0, period = 0;
  if (!(std::ifstream(folder / "cpu.cfs_quota_us") >> quota) || !(std::ifstream(folder / "cpu.cfs_period_us") >> period)) {
    return 0;
  }
  return CoresOf(quota, period);
}

unsigned Smaller(unsigned a, unsigned b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

// The smallest limit of the process's folder in a hierarchy and of the folders above it.
template <class ReadLimit>
unsigned LimitAlongTheWay(const fs::path& root, const CgroupMount& mount, std::string path, ReadLimit read) {
  if (mount.hierarchy_root != "/" && path.starts_with(mount.hierarchy_root)) path.erase(0, mount.hierarchy_root.size());
  const fs::path top = Under(root, mount.mount_point);
  const fs::path relative = fs::path(path).relative_path();
  fs::path folder = relative.empty() ? top : top / relative;
  unsigned limit = 0;
  for (;; folder = folder.parent_path()) {
    limit = Smaller(limit, read(folder));
    if (folder == top || !folder.has_relative_path() || folder.parent_path() == folder) break;
  }
  return limit;
}

}  // namespace

unsigned CgroupCoreLimit(const fs::path& root) {
  std::ifstream in(root / "proc/self/cgroup");
  unsigned limit = 0;
  for (std::string line; std::getline(in, line);) {
    // hierarchy-id:controllers:path
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    CgroupMount mount;
    if (controllers.empty() && FindMount(root, "", mount)) {
      limit = Smaller(limit, LimitAlongTheWay(root, mount, path, V2Limit));
    } else if (HasWord(controllers, "cpu") && FindMount(root, "cpu", mount)) {
      limit = Smaller(limit, LimitAlongTheWay(root, mount, path, V1Limit));
    }
  }
  return limit;
}

unsigned UsableCores() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  unsigned cores = sched_getaffinity(0, sizeof mask, &mask) == 0 ? static_cast<unsigned>(CPU_COUNT(&mask))
                                                                  : std::thread::hardware_concurrency();
  cores = Smaller(cores, CgroupCoreLimit("/"));
  return std::max(1u, cores);
}

}  // namespace pelmaris::core
