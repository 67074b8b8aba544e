#include "platform/core/temp_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
constexpr char kUnknown[] = "-";  // a part of the place that could not be read

// Where a process runs: only a process of this machine, this boot and this process namespace
// can be looked up by its id.
struct Place {
  std::string host;
  std::string boot;
  std::string pid_namespace;

  bool operator==(const Place&) const = default;
};

// A process by its place, id and start time, so a reused id is another process.
struct Owner {
  Place place;  // all empty in a record of an older version
  pid_t pid = 0;
  std::uint64_t start_time = 0;
};

std::string FirstLineOf(const char* file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Text without blanks, so that a record splits back into its fields.
std::string Field(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }), text.end());
  return text.empty() ? kUnknown : text;
}

Place ThisPlace() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  struct stat pid_namespace {};
  const bool has_namespace = ::stat("/proc/self/ns/pid", &pid_namespace) == 0;
  return {Field(host), Field(FirstLineOf("/proc/sys/kernel/random/boot_id")),
          has_namespace ? std::to_string(pid_namespace.st_ino) : kUnknown};
}

// "<pid> <start time> <host> <boot id> <pid namespace>"; older versions wrote the first two only.
std::string OwnerText(const Owner& owner) {
  return std::to_string(owner.pid) + " " + std::to_string(owner.start_time) + " " + owner.place.host + " " +
         owner.place.boot + " " + owner.place.pid_namespace;
}

std::optional<Owner> OwnerOf(int folder_fd) {
  char text[512];
  const ssize_t length = ::fgetxattr(folder_fd, kOwnerAttribute, text, sizeof text - 1);
  if (length <= 0) return std::nullopt;
  text[length] = '\0';
  Owner owner;
  std::istringstream fields(text);
  if (!(fields >> owner.pid >> owner.start_time) || owner.pid <= 0) return std::nullopt;
  fields >> owner.place.host >> owner.place.boot >> owner.place.pid_namespace;
  return owner;
}

bool IsRunning(const Owner& owner) {
  const std::optional<ProcStat> stat = ReadProcStat(owner.pid);
  return stat && !stat->HasEnded() && stat->start_time == owner.start_time;
}

bool IsKnown(const std::string& field) { return !field.empty() && field != kUnknown; }

// A boot id as the kernel writes it (hex digits in groups of 8-4-4-4-12): a record's boot field
// of any other form is not a boot that has ended.
bool IsBootId(const std::string& field) {
  constexpr size_t kLength = 36;
  if (field.size() != kLength) return false;
  for (size_t at = 0; at < kLength; ++at) {
    const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
    if (dash ? field[at] != '-' : !std::isxdigit(static_cast<unsigned char>(field[at]))) return false;
  }
  return true;
}

// Whether the owner has surely ended. Another machine's or namespace's processes cannot be seen
// from here; a boot of this machine other than the running one has ended with all its processes.
bool HasEnded(const Owner& owner, const Place& here) {
  const Place& there = owner.place;
  if (!IsKnown(there.host) || there.host != here.host) return false;
  if (!IsBootId(there.boot) || !IsBootId(here.boot)) return false;
  if (there.boot != here.boot) return true;
  if (!IsKnown(there.pid_namespace) || there.pid_namespace != here.pid_namespace) return false;
  return !IsRunning(owner);
}

std::vector<std::string> EntryNames(int folder_fd) {
  std::vector<std::string> names;
  const int listing_fd = ::dup(folder_fd);
  if (listing_fd < 0) return names;
  DIR* listing = ::fdopendir(listing_fd);
  if (!listing) {
    ::close(listing_fd);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  return names;
}

int OpenFolderAt(int parent_fd, const char* name) {
  return ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Which folder an open folder is, and on which mount: the device alone does not tell a bind
// mount of the same file system.
struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t mount = 0;  // 0 where the kernel tells no mount id
  uid_t owner = 0;

  bool SameFolder(const Identity& other) const { return device == other.device && inode == other.inode; }
  bool SameMount(const Identity& other) const { return device == other.device && mount == other.mount; }
};

std::optional<Identity> IdentityOf(int folder_fd) {
  struct statx info {};
  if (::statx(folder_fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_UID | STATX_MNT_ID, &info) != 0) {
    return std::nullopt;
  }
  return Identity{::makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino,
                  (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0, info.stx_uid};
}

// A folder on the way down from the one being emptied: its name in its parent, which folder it
// was when entered, and its names still to remove.
struct Level {
  std::string name;
  Identity identity;
  std::vector<std::string> names;
};

// Empties a folder by the names it holds, never following a link nor entering another mount (a
// mount point stays, and so do the folders above it). Depth first with one folder open at a
// time, so that no depth runs out of open files: the way back up is "..", taken only while it
// is still the folder that was left.
void RemoveContents(int folder_fd, const Identity& folder) {
  int current_fd = ::dup(folder_fd);
  std::vector<Level> path{{"", folder, EntryNames(folder_fd)}};
  while (current_fd >= 0) {
    if (!path.back().names.empty()) {
      std::string name = std::move(path.back().names.back());
      path.back().names.pop_back();
      if (::unlinkat(current_fd, name.c_str(), 0) == 0) continue;
      const int inner_fd = OpenFolderAt(current_fd, name.c_str());
      if (inner_fd < 0) continue;
      const std::optional<Identity> inner = IdentityOf(inner_fd);
      if (!inner || !inner->SameMount(folder)) {
        ::close(inner_fd);
        continue;
      }
      ::close(current_fd);
      current_fd = inner_fd;
      path.push_back({std::move(name), *inner, EntryNames(inner_fd)});
      continue;
    }
    if (path.size() == 1) break;
    const std::string name = std::move(path.back().name);
    path.pop_back();
    const int parent_fd = OpenFolderAt(current_fd, "..");
    ::close(current_fd);
    current_fd = parent_fd;
    const std::optional<Identity> parent = parent_fd < 0 ? std::nullopt : IdentityOf(parent_fd);
    if (!parent || !parent->SameFolder(path.back().identity)) break;  // moved meanwhile: the rest stays
    ::unlinkat(current_fd, name.c_str(), AT_REMOVEDIR);
  }
  if (current_fd >= 0) ::close(current_fd);
}

// A folder found abandoned: its name and which folder it was when checked.
struct Abandoned {
  std::string name;
  Identity identity;
};

// A folder of this user directly in the temporary folder, on its mount, whose recorded owner has
// ended.
std::optional<Abandoned> CheckFolder(int temp_fd, const Identity& temp, const std::string& name, const Place& here) {
  const int folder_fd = OpenFolderAt(temp_fd, name.c_str());
  if (folder_fd < 0) return std::nullopt;  // gone, a link or no folder
  const std::optional<Identity> folder = IdentityOf(folder_fd);
  const bool checked = folder && folder->owner == ::getuid() && folder->SameMount(temp);
  const std::optional<Owner> owner = checked ? OwnerOf(folder_fd) : std::nullopt;
  ::close(folder_fd);
  if (!owner || !HasEnded(*owner, here)) return std::nullopt;
  return Abandoned{name, *folder};
}

// Removes the folder only while its name still leads to the folder that was checked.
void RemoveCheckedFolder(int temp_fd, const Abandoned& folder) {
  const int folder_fd = OpenFolderAt(temp_fd, folder.name.c_str());
  if (folder_fd < 0) return;
  const std::optional<Identity> identity = IdentityOf(folder_fd);
  if (identity && identity->SameFolder(folder.identity) && identity->SameMount(folder.identity)) {
    RemoveContents(folder_fd, *identity);
    ::unlinkat(temp_fd, folder.name.c_str(), AT_REMOVEDIR);
  }
  ::close(folder_fd);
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
  const std::string text = OwnerText({ThisPlace(), ::getpid(), self->start_time});
  // Without the attribute the folder has no owner and is never removed by another program.
  ::lsetxattr(folder.c_str(), kOwnerAttribute, text.data(), text.size(), 0);
}

void RemoveAbandonedTempFolders() {
  const std::string temp_folder = (GetProductFolder() + u"/Temp").ToUtf8();
  const int temp_fd = ::open(temp_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (temp_fd < 0) return;  // none yet, or a link
  const std::optional<Identity> temp = IdentityOf(temp_fd);
  if (!temp) {
    ::close(temp_fd);
    return;
  }
  const Place here = ThisPlace();
  std::vector<Abandoned> abandoned;
  for (const std::string& name : EntryNames(temp_fd)) {
    if (std::optional<Abandoned> folder = CheckFolder(temp_fd, *temp, name, here)) abandoned.push_back(std::move(*folder));
  }
  // Read after the check: a request handed on is on a command line until the program that took
  // it has moved it into a folder of its own.
  const std::set<std::string> handed_on = abandoned.empty() ? std::set<std::string>() : FoldersOnCommandLines(temp_folder);
  for (const Abandoned& folder : abandoned) {
    if (!handed_on.contains(folder.name)) RemoveCheckedFolder(temp_fd, folder);
  }
  ::close(temp_fd);
}

}  // namespace pelmaris::core
