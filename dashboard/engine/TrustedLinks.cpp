#include "dashboard/engine/TrustedLinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

// The kernel gives up after as many links on one path.
constexpr int kMaxLinks = 40;

void PushParts(const std::string& path, std::deque<std::string>& parts) {
  std::deque<std::string> found;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) found.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  parts.insert(parts.begin(), found.begin(), found.end());
}

std::string Parent(const std::string& folder) {
  const auto slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

std::string Joined(const std::string& folder, const std::string& name) { return folder == "/" ? "/" + name : folder + "/" + name; }

// A link in a sticky folder is followed only when it is ours or the folder owner's.
bool MayFollow(const std::string& folder, const struct stat& link) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || (info.st_mode & S_ISVTX) == 0) return true;
  return link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

std::string ReadLink(const std::string& path) {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
  return got < 0 ? std::string() : std::string(buffer.data(), static_cast<std::size_t>(got));
}

}  // namespace

int ResolveTrustedLinks(const std::string& path, std::string& resolved, std::string& refused) {
  std::deque<std::string> parts;
  PushParts(path, parts);
  std::string current = "/";
  if (path.empty() || path[0] != '/') {
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) return errno;
    current = here;
    ::free(here);
  }
  int links = 0;
  bool last_from_link = false;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      current = Parent(current);
      continue;
    }
    const std::string next = Joined(current, part);
    struct stat info {};
    if (::lstat(next.c_str(), &info) != 0) {
      // Only the last part may be missing, and only when no link names it.
      if (errno != ENOENT || !parts.empty() || last_from_link) return errno;
      current = next;
      break;
    }
    if (!S_ISLNK(info.st_mode)) {
      if (!parts.empty() && !S_ISDIR(info.st_mode)) return ENOTDIR;
      current = next;
      continue;
    }
    if (++links > kMaxLinks) return ELOOP;
    if (!MayFollow(current, info)) {
      refused = next;
      return EACCES;
    }
    const std::string target = ReadLink(next);
    if (target.empty()) return errno != 0 ? errno : ENOENT;
    last_from_link = last_from_link || parts.empty();
    if (target[0] == '/') current = "/";
    PushParts(target, parts);
  }
  resolved = current;
  return 0;
}
