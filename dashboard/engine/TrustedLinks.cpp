#include "dashboard/engine/TrustedLinks.h"

#include <fcntl.h>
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

int OpenFolder(int at, const char* name) {
  return ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

enum class Links { trusted, none };

// What a walk carries through the links it follows.
struct WalkState {
  Links links;
  RefusedLink& refused;
  int followed = 0;
};

// The step from folder through link to what it leads to (reached).
RefusedLink::Why Refusal(const struct stat& folder, const struct stat& link, const struct stat& reached) {
  const uid_t me = ::geteuid();
  if ((folder.st_mode & S_ISVTX) != 0 && link.st_uid != me && link.st_uid != folder.st_uid) return RefusedLink::Why::shared;
  if (folder.st_uid == 0 || folder.st_uid == me) return RefusedLink::Why::none;
  return link.st_uid == folder.st_uid && reached.st_uid == folder.st_uid ? RefusedLink::Why::none : RefusedLink::Why::otherOwner;
}

int Walk(UniqueFd current, std::string at, std::deque<std::string> parts, WalkState& state, TrustedPlace& place);

// Follows the link named part in folder, read from the link itself, to the place it leads to,
// which must be there. EAGAIN when it is no longer a link, or what it led to changed while it
// was checked: it is looked at again.
int FollowLink(int folder, const std::string& at, const std::string& part, WalkState& state, TrustedPlace& reached, struct stat& end) {
  const UniqueFd link(::openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!link.IsOpen() || ::fstat(link.Get(), &info) != 0) return errno;
  if (!S_ISLNK(info.st_mode)) return EAGAIN;
  if (state.links == Links::none) return ELOOP;
  std::vector<char> buffer(PATH_MAX);
  const ssize_t got = ::readlinkat(link.Get(), "", buffer.data(), buffer.size());
  if (got <= 0) return got == 0 ? ENOENT : errno;
  const std::string target(buffer.data(), static_cast<std::size_t>(got));
  std::deque<std::string> parts;
  PushParts(target, parts);
  const bool absolute = target[0] == '/';
  UniqueFd start(absolute ? OpenFolder(AT_FDCWD, "/") : ::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!start.IsOpen()) return errno;
  const int code = Walk(std::move(start), absolute ? "/" : at, std::move(parts), state, reached);
  if (code != 0) return code;
  struct stat here {};
  if (::fstatat(reached.folder.Get(), reached.name.c_str(), &end, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(folder, &here) != 0) return errno;
  const RefusedLink::Why why = Refusal(here, info, end);
  if (why == RefusedLink::Why::none) return 0;
  state.refused = {Joined(at, part), why};
  return EACCES;
}

int Walk(UniqueFd current, std::string at, std::deque<std::string> parts, WalkState& state, TrustedPlace& place) {
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      current = UniqueFd(OpenFolder(current.Get(), ".."));
      if (!current.IsOpen()) return errno;
      at = Parent(at);
      continue;
    }
    struct stat info {};
    if (::fstatat(current.Get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !parts.empty()) return errno;
      place = {std::move(current), part, Joined(at, part), {}};
      return 0;
    }
    if (!S_ISLNK(info.st_mode)) {
      if (parts.empty()) {
        place = {std::move(current), part, Joined(at, part), {}};
        return 0;
      }
      if (!S_ISDIR(info.st_mode)) return ENOTDIR;
      UniqueFd next(OpenFolder(current.Get(), part.c_str()));
      if (!next.IsOpen()) {
        if (errno != ENOTDIR) return errno;
        parts.push_front(part);  // became a link since it was looked at
        if (++state.followed > kMaxLinks) return ELOOP;
        continue;
      }
      current = std::move(next);
      at = Joined(at, part);
      continue;
    }
    if (++state.followed > kMaxLinks) return ELOOP;
    TrustedPlace reached;
    struct stat end {};
    const int code = FollowLink(current.Get(), at, part, state, reached, end);
    if (code == EAGAIN) {
      parts.push_front(part);
      continue;
    }
    if (code != 0) return code;
    if (parts.empty()) {
      place = std::move(reached);
      place.link = Joined(at, part);
      return 0;
    }
    if (!S_ISDIR(end.st_mode)) return ENOTDIR;
    // The folder checked is the one held, or the link is looked at again.
    UniqueFd next(reached.name == "." ? ::fcntl(reached.folder.Get(), F_DUPFD_CLOEXEC, 0) : OpenFolder(reached.folder.Get(), reached.name.c_str()));
    struct stat opened {};
    if (!next.IsOpen() || ::fstat(next.Get(), &opened) != 0 || opened.st_dev != end.st_dev || opened.st_ino != end.st_ino) {
      parts.push_front(part);
      continue;
    }
    current = std::move(next);
    at = reached.path;
  }
  // The path names a folder itself ("/", or ending in ".."): its parent holds it.
  if (at == "/") {
    place = {std::move(current), ".", "/", {}};
    return 0;
  }
  const std::string name = at.substr(at.rfind('/') + 1);
  UniqueFd parent(OpenFolder(current.Get(), ".."));
  if (!parent.IsOpen()) return errno;
  place = {std::move(parent), name, at, {}};
  return 0;
}

int Resolve(const std::string& path, Links links, TrustedPlace& place, RefusedLink& refused) {
  std::deque<std::string> parts;
  PushParts(path, parts);
  std::string at = "/";
  if (path.empty() || path[0] != '/') {
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) return errno;
    at = here;
    ::free(here);
  }
  UniqueFd start(OpenFolder(AT_FDCWD, at == "/" ? "/" : "."));
  if (!start.IsOpen()) return errno;
  WalkState state{links, refused};
  return Walk(std::move(start), at, parts, state, place);
}

}  // namespace

int ResolveTrustedPlace(const std::string& path, TrustedPlace& place, RefusedLink& refused) {
  return Resolve(path, Links::trusted, place, refused);
}

int ResolveStrictPlace(const std::string& path, TrustedPlace& place) {
  RefusedLink refused;
  return Resolve(path, Links::none, place, refused);
}

int ResolveTrustedName(int folder, const std::string& folderPath, const std::string& name, TrustedPlace& place, RefusedLink& refused) {
  UniqueFd start(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!start.IsOpen()) return errno;
  WalkState state{Links::trusted, refused};
  return Walk(std::move(start), folderPath, {name}, state, place);
}

int OpenTrustedFolder(const std::string& path, UniqueFd& folder, std::string& resolved, RefusedLink& refused) {
  for (int followed = 0;; ++followed) {
    TrustedPlace place;
    const int code = ResolveTrustedPlace(path.empty() ? "." : path, place, refused);
    if (code != 0) return code;
    UniqueFd opened(place.name == "." ? ::fcntl(place.folder.Get(), F_DUPFD_CLOEXEC, 0) : OpenFolder(place.folder.Get(), place.name.c_str()));
    if (opened.IsOpen()) {
      folder = std::move(opened);
      resolved = place.path;
      return 0;
    }
    // A folder that became a link since it was looked at (and may be a folder again by now) is
    // looked at again: a link is then followed or refused as any other.
    struct stat info {};
    const int failed = errno;
    const bool changing = (failed == ENOTDIR || failed == ELOOP) &&
                          ::fstatat(place.folder.Get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                          (S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode));
    if (!changing || followed >= kMaxLinks) return failed == ELOOP ? ENOTDIR : failed;
  }
}
