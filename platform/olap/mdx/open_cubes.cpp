#include "platform/olap/mdx/open_cubes.h"

#include <sys/stat.h>

#include <filesystem>
#include <list>
#include <mutex>
#include <tuple>

#include "platform/data/connection_string.h"
#include "platform/olap/olap_provider.h"

namespace pelmaris::olap::mdx {

namespace {

// Cubes opened lately, so that a view's queries do not map and check the file each time.
// An entry is used only while the file is the same one (device, inode, size, change time):
// a rebuilt cube is renamed over the old file and so opens afresh.
class OpenCubes {
 public:
  std::shared_ptr<const Cube> Open(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Cube::Open(path);  // Open reports the error
    const Identity identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    {
      std::lock_guard lock(mutex_);
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->path != path || it->identity != identity) continue;
        std::shared_ptr<const Cube> cube = it->cube;
        entries_.splice(entries_.begin(), entries_, it);
        return cube;
      }
    }
    std::shared_ptr<const Cube> cube = Cube::Open(path);
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& entry) { return entry.path == path; });
    entries_.push_front({path, identity, cube});
    if (entries_.size() > kKept) entries_.pop_back();
    return cube;
  }

 private:
  // A browser, a dashboard or a script works with one or two cubes at a time.
  static constexpr std::size_t kKept = 4;
  using Identity = std::tuple<dev_t, ino_t, off_t, time_t, long>;
  struct Entry {
    std::filesystem::path path;
    Identity identity;
    std::shared_ptr<const Cube> cube;
  };
  std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
};

}  // namespace

CString CubeConnectionString(const CString& cube_path) {
  return u"Provider=MSOLAP.2;DATA SOURCE=" + CString(data::QuoteConnectionValue(cube_path.Str()));
}

std::shared_ptr<const Cube> OpenCubeOfConnection(const CString& connection_string) {
  static OpenCubes open_cubes;
  const OlapConnectionSettings settings =
      OlapConnectionSettings::From(data::ConnectionString::Parse(connection_string.Str()));
  return open_cubes.Open(std::filesystem::absolute(settings.CubeFile()));
}

}  // namespace pelmaris::olap::mdx
