#include "platform/scheduler/store_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/folders.h"
#include "platform/core/text_escape.h"

namespace pelmaris::scheduler {
namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// Why a folder that opened is not used; nothing when it is fit.
std::optional<CString> UnfitFolder(const CString& path, const struct stat& status) {
  const CString named = u"The scheduler folder " + pelmaris::core::LogValue(path);
  if (!S_ISDIR(status.st_mode)) return named + u" is not a folder; nothing was changed.";
  if (status.st_uid != ::geteuid()) {
    return named + u" belongs to another user; work is scheduled only from a folder of your own. Nothing was changed.";
  }
  const mode_t mode = status.st_mode & 07777;
  if (mode == kPrivateFolder) return std::nullopt;
  CString text;
  text.Format(u"%s is open to other users (mode %04o); work is scheduled only from a folder that you alone may use "
              u"(0700). Close it with \"chmod 700\" once you know nobody changed what is in it. Nothing was changed.",
              named.GetString(), static_cast<unsigned>(mode));
  return text;
}

CString OpenFailure(const CString& path, int error) {
  const CString named = u"The scheduler folder " + pelmaris::core::LogValue(path);
  if (error == ELOOP || error == ENOTDIR) return named + u" is a link or not a folder; it is not followed. Nothing was changed.";
  return named + u" cannot be opened: " + CString(std::string(std::strerror(error))) + u".";
}

[[noreturn]] void ThrowFileError(int error, const std::string& name) {
  throw CFileException(CFileException::OsErrorToCause(error), error, CString(name));
}

}  // namespace

std::variant<StoreFolder, CString> StoreFolder::Open(const CString& path, bool create) {
  if (create) {
    const int slash = path.ReverseFind(u'/');
    if (slash > 0) pelmaris::core::CreateDirectoryRecursive(path.Left(slash));
    ::mkdir(path.ToUtf8().c_str(), kPrivateFolder);  // an existing one is checked below as it is
  }
  const int fd = ::open(path.ToUtf8().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return OpenFailure(path, errno);
  StoreFolder folder(path, fd);
  struct stat status{};
  if (::fstat(fd, &status) != 0) return OpenFailure(path, errno);
  if (std::optional<CString> unfit = UnfitFolder(path, status)) return *unfit;
  return folder;
}

StoreFolder::StoreFolder(StoreFolder&& other) noexcept : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

StoreFolder& StoreFolder::operator=(StoreFolder&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  path_ = std::move(other.path_);
  fd_ = std::exchange(other.fd_, -1);
  return *this;
}

StoreFolder::~StoreFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> StoreFolder::Read(const std::string& name) const {
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status{};
  std::string bytes;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    char piece[8192];
    for (ssize_t got; (got = ::read(fd, piece, sizeof piece)) > 0;) bytes.append(piece, static_cast<std::size_t>(got));
  }
  const bool plain = S_ISREG(status.st_mode);
  ::close(fd);
  if (!plain) return std::nullopt;
  return bytes;
}

bool StoreFolder::Holds(const std::string& name, const std::string& bytes) const {
  struct stat status{};
  if (::fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const bool private_file = S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                            (status.st_mode & 07777) == kPrivateFile && status.st_nlink == 1;
  return private_file && Read(name) == bytes;
}

void StoreFolder::Write(const std::string& name, const std::string& bytes) const {
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(attempt);
    fd = ::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile);
    if (fd < 0 && errno != EEXIST) ThrowFileError(errno, name);
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    written += static_cast<std::size_t>(put);
  }
  const int error = written < bytes.size() ? (errno != 0 ? errno : EIO) : (::fsync(fd) != 0 ? errno : 0);
  ::close(fd);
  if (error == 0 && ::renameat(fd_, temp.c_str(), fd_, name.c_str()) == 0) return;
  const int failure = error != 0 ? error : errno;
  ::unlinkat(fd_, temp.c_str(), 0);
  ThrowFileError(failure, name);
}

void StoreFolder::Remove(const std::string& name) const { ::unlinkat(fd_, name.c_str(), 0); }

std::vector<std::string> StoreFolder::Names() const {
  std::vector<std::string> names;
  const int copy = ::dup(fd_);  // closedir closes the descriptor it was given
  if (copy < 0) return names;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return names;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace pelmaris::scheduler
