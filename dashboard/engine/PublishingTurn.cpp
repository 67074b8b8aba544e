#include "dashboard/engine/PublishingTurn.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/core/file.h"
#include "platform/core/stable_hash.h"
#include "platform/core/text_escape.h"

namespace {

const char kRecordHeader[] = "pelmaris publishing run\n";

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

CString ErrorText(int code) { return CString(std::string(std::strerror(code))); }

// Never through a link, never blocking on a pipe put in its place; a regular file or nothing.
int OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
  ::close(fd);
  errno = EINVAL;
  return -1;
}

// Opened without O_CREAT when it is there: in a shared folder the lock file may be another
// user's, which the system lets no one open with O_CREAT. Made by the first run readable by
// everyone, since a read-only descriptor takes the lock.
int OpenLockFile(const std::string& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = OpenRegularFile(path);
    if (fd >= 0 || errno != ENOENT) return fd;
    const int made = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (made >= 0) {
      ::fchmod(made, 0666);
      return made;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
  return bytes;
}

// The targets a record names.
std::vector<CString> RecordedTargets(const std::string& bytes) {
  std::vector<CString> targets;
  if (!bytes.starts_with(kRecordHeader)) return targets;
  std::size_t start = sizeof kRecordHeader - 1;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
    targets.emplace_back(bytes.substr(start, end - start));
  }
  return targets;
}

}  // namespace

PublishingTurn::PublishingTurn(std::string folder, std::string name, Lock lock)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_lock(lock) {}

PublishingTurn::~PublishingTurn() {
  if (!m_record.empty()) ::unlink(m_record.c_str());
  if (m_fd >= 0) ::close(m_fd);
}

std::string PublishingTurn::LockPath() const {
  if (m_lock == Lock::file) return Joined(m_folder, m_name + ".lock");
  return m_folder.empty() ? std::string(".") : m_folder;
}

std::string PublishingTurn::RecordPath(const std::string& run) const { return Joined(m_folder, m_name + "." + run + ".run"); }

bool PublishingTurn::Take(std::chrono::milliseconds wait, CString& error) {
  using pelmaris::core::LogValue;
  // Any user who may publish into a folder may open it; nothing is left in it.
  m_fd = m_lock == Lock::file ? OpenLockFile(LockPath()) : ::open(LockPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_fd < 0) {
    error = u"The lock \"" + LogValue(CString(LockPath())) + u"\" that lets publishing runs take turns cannot be opened: " + ErrorText(errno);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = u"The lock \"" + LogValue(CString(LockPath())) + u"\" that lets publishing runs take turns cannot be taken: " + ErrorText(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      CString seconds;
      seconds.Format(u"%lld", static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
      error = u"Another publishing run into the same destination did not end within " + seconds +
              u" seconds (lock \"" + LogValue(CString(LockPath())) + u"\"); nothing was published.";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void PublishingTurn::RemoveLeftovers(const std::function<bool(const CString& run, const std::vector<CString>& targets)>& remove) {
  DIR* folder = ::opendir(m_folder.empty() ? "." : m_folder.c_str());
  if (folder == nullptr) return;
  const std::string begin = m_name + ".";
  std::vector<std::string> runs;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() <= begin.size() + 4 || !name.starts_with(begin) || !name.ends_with(".run")) continue;
    runs.push_back(name.substr(begin.size(), name.size() - begin.size() - 4));
  }
  ::closedir(folder);
  for (const auto& run : runs) {
    const std::string record = RecordPath(run);
    if (record == m_record) continue;
    const int fd = OpenRegularFile(record);
    if (fd < 0) continue;
    struct stat info {};
    const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
    const std::string bytes = ours ? ReadAll(fd) : std::string();
    ::close(fd);
    if (ours && remove(CString(run), RecordedTargets(bytes))) ::unlink(record.c_str());
  }
}

bool PublishingTurn::Record(const CString& run, const std::vector<CString>& targets, CString& error) {
  const std::string path = RecordPath(run.ToUtf8());
  std::string bytes = kRecordHeader;
  for (const auto& target : targets) bytes += target.ToUtf8() + '\0';
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) m_record = path;
  // On the disk before the first file it names is made.
  if (fd < 0 || !pelmaris::core::WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    error = u"The record of this publishing run \"" + pelmaris::core::LogValue(CString(path)) + u"\" cannot be written: " + ErrorText(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

CString PublishingTurn::BesideName(const CString& path, const CString& run, const char* kind) {
  const int slash = path.ReverseFind(u'/');
  std::string name = path.Mid(slash + 1).ToUtf8();
  const std::string tail = "." + run.ToUtf8() + "." + kind;
  if (1 + name.size() + tail.size() > NAME_MAX) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(pelmaris::core::StableHash(name) & 0xFFFFFFFFu));
    std::size_t keep = NAME_MAX - 1 - tail.size() - std::strlen(hash);
    // Cut where a character begins.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name = name.substr(0, keep) + hash;
  }
  return path.Left(slash + 1) + CString("." + name + tail);
}

