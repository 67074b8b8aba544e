#include "platform/core/temp_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "platform/core/folders.h"
#include "platform/core/proc_stat.h"

namespace pelmaris::core {
namespace {

constexpr char kOwnerAttribute[] = "user.pelmaris.owner";

// A process by its id and start time, so a reused id is another process.
struct Owner {
  pid_t pid = 0;
  std::uint64_t start_time = 0;
};

std::string OwnerText(const Owner& owner) { return std::to_string(owner.pid) + " " + std::to_string(owner.start_time); }

std::optional<Owner> OwnerOf(int folder_fd) {
  char text[64];
  const ssize_t length = ::fgetxattr(folder_fd, kOwnerAttribute, text, sizeof text - 1);
  if (length <= 0) return std::nullopt;
  text[length] = '\0';
  Owner owner;
  std::istringstream fields(text);
  if (!(fields >> owner.pid >> owner.start_time) || owner.pid <= 0) return std::nullopt;
  return owner;
}

bool IsRunning(const Owner& owner) {
  const std::optional<ProcStat> stat = ReadProcStat(owner.pid);
  return stat && !stat->HasEnded() && stat->start_time == owner.start_time;
}

// A folder of this user directly in the temporary folder whose recorded owner has ended.
bool IsAbandoned(int temp_fd, const char* name) {
  struct stat info {};
  if (::fstatat(temp_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
  const int folder_fd = ::openat(temp_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder_fd < 0) return false;
  const std::optional<Owner> owner = OwnerOf(folder_fd);
  ::close(folder_fd);
  return owner && !IsRunning(*owner);
}

// The names of the temporary folder's entries that running programs were given paths in.
std::set<std::string> FoldersOnCommandLines(const std::string& temp_folder) {
  std::set<std::string> names;
  const std::string prefix = temp_folder + "/";
  DIR* processes = ::opendir("/proc");
  if (!processes) return names;
  while (dirent* entry = ::readdir(processes)) {
    if (!std::all_of(entry->d_name, entry->d_name + std::strlen(entry->d_name), ::isdigit)) continue;
    std::ifstream in(std::string("/proc/") + entry->d_name + "/cmdline", std::ios::binary);
    const std::string arguments((std::istreambuf_iterator<char>(in)), {});
    for (size_t start = 0; start < arguments.size();) {
      const size_t end = std::min(arguments.find('\0', start), arguments.size());
      const std::string argument = arguments.substr(start, end - start);
      // A switch may carry the path after its colon ("/log:<path>").
      const size_t at = argument.find(prefix);
      if (at != std::string::npos) {
        const std::string rest = argument.substr(at + prefix.size());
        names.insert(rest.substr(0, rest.find('/')));
      }
      start = end + 1;
    }
  }
  ::closedir(processes);
  return names;
}

}  // namespace

void RecordTempFolderOwner(const std::string& folder, const std::string& temp_folder) {
  if (folder.size() <= temp_folder.size() + 1 || !folder.starts_with(temp_folder + "/")) return;
  if (folder.find('/', temp_folder.size() + 1) != std::string::npos) return;
  const std::optional<ProcStat> self = ReadProcStat(::getpid());
  if (!self) return;
  const std::string text = OwnerText({::getpid(), self->start_time});
  // Without the attribute the folder has no owner and is never removed by another program.
  ::lsetxattr(folder.c_str(), kOwnerAttribute, text.data(), text.size(), 0);
}

void RemoveAbandonedTempFolders() {
  const std::string temp_folder = (GetProductFolder() + u"/Temp").ToUtf8();
  const int temp_fd = ::open(temp_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (temp_fd < 0) return;  // none yet, or a link
  DIR* listing = ::fdopendir(temp_fd);
  if (!listing) {
    ::close(temp_fd);
    return;
  }
  std::vector<std::string> abandoned;
  while (dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (IsAbandoned(temp_fd, entry->d_name)) abandoned.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  if (abandoned.empty()) return;
  const std::set<std::string> handed_on = FoldersOnCommandLines(temp_folder);
  for (const std::string& name : abandoned) {
    if (!handed_on.contains(name)) DeleteDirectoryRecursive(CString(temp_folder + "/" + name));
  }
}

}  // namespace pelmaris::core
