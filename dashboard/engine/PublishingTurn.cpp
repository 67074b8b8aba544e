#include "dashboard/engine/PublishingTurn.h"

#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "dashboard/engine/SharedHelpers.h"
#include "platform/core/file.h"
#include "platform/core/folders.h"
#include "platform/core/stable_hash.h"
#include "platform/core/text_escape.h"

namespace {

const char kRecordHeader[] = "pelmaris publishing run 3\n";
// Records of the version before, whose files carry no identity.
const char kOldRecordHeader[] = "pelmaris publishing run 2\n";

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

// This user's lock of a destination, in the shared folder: opened, or made readable by every
// user, who locks it too.
int OpenLockFile(const std::string& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = OpenRegularFile(path);
    if (fd >= 0 || errno != ENOENT) return fd;
    const int made = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (made >= 0 && ::fchmod(made, 0644) == 0) return made;
    if (made >= 0) {
      const int code = errno;
      ::close(made);
      errno = code;
      return -1;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// A folder where a lock file stays as long as its user wants it: root's or this user's, and
// where others may write, one whose files only their owners may remove.
bool IsLockFolder(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) return false;
  return (info.st_mode & 022) == 0 || (info.st_mode & S_ISVTX) != 0;
}

// "user "name"", or "user 4242" when the user has no name here.
CString UserText(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(4096);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return u"user \"" + pelmaris::core::LogValue(CString(std::string(found->pw_name))) + u"\"";
  }
  return u"user " + CString(std::to_string(uid));
}

CString BaseOf(const CString& path) { return path.Mid(path.ReverseFind(u'/') + 1); }

// A published file's name in the destination folder, or the whole path of a file reached
// through the user's own link: every part a name that was published.
bool IsRecordedTarget(const CString& target) {
  if (target.Left(1) != u"/") return PublishingTurn::IsPublishableName(target) && target.ToUtf8().size() <= NAME_MAX;
  for (int start = 1; start <= target.GetLength();) {
    int slash = target.Find(u'/', start);
    if (slash < 0) slash = target.GetLength();
    if (!PublishingTurn::IsPublishableName(target.Mid(start, slash - start))) return false;
    start = slash + 1;
  }
  return true;
}

bool IsHexTag(const std::string& text) {
  return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Whether name is one that a run gives its file of this kind beside target: the usual one, or
// a fresh one taken when that was taken.
bool IsBesideName(const CString& name, const CString& path, const CString& run, const char* kind) {
  const CString target = BaseOf(path);
  if (name == PublishingTurn::BesideName(target, run, kind)) return true;
  const std::string bytes = name.ToUtf8();
  const std::string tail = std::string(".") + kind;
  if (bytes.size() < 8 + tail.size() || !bytes.ends_with(tail)) return false;
  const std::string tag = bytes.substr(bytes.size() - tail.size() - 8, 8);
  return IsHexTag(tag) && name == PublishingTurn::BesideName(target, run + u"-" + CString(tag), kind);
}

std::string RecordBytes(const std::vector<PublishingTurn::File>& files) {
  std::string bytes;
  for (const auto& file : files) {
    for (const CString* field : {&file.target, &file.staged, &file.backup, &file.placed}) bytes += field->ToUtf8() + '\0';
  }
  return bytes;
}

// Empty (not made yet), or a device and inode.
bool IsIdentity(const CString& text) {
  const std::string bytes = text.ToUtf8();
  const auto colon = bytes.find(':');
  const auto digits = [](const std::string& part) {
    return !part.empty() && part.size() <= 20 && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return bytes.empty() || (colon != std::string::npos && digits(bytes.substr(0, colon)) && digits(bytes.substr(colon + 1)));
}

// The files a record of run names; false when it names anything else. A file added last and
// cut short by the run's death was never made: it is not named. An entry of names given again
// says what its staged file is.
bool RecordedFiles(const std::string& bytes, const CString& run, std::vector<PublishingTurn::File>& files) {
  const bool old = bytes.starts_with(kOldRecordHeader);
  if (!old && !bytes.starts_with(kRecordHeader)) return false;
  const std::size_t width = old ? 3 : 4;
  std::vector<CString> fields;
  std::size_t start = sizeof kRecordHeader - 1;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
    fields.emplace_back(bytes.substr(start, end - start));
  }
  for (std::size_t i = 0; i + width <= fields.size(); i += width) {
    const PublishingTurn::File file{fields[i], fields[i + 1], fields[i + 2], old ? CString() : fields[i + 3]};
    if (!IsRecordedTarget(file.target) || !IsBesideName(file.staged, file.target, run, "new") || !IsBesideName(file.backup, file.target, run, "old") ||
        !IsIdentity(file.placed)) {
      return false;
    }
    const auto same = std::find_if(files.begin(), files.end(), [&](const PublishingTurn::File& known) {
      return known.target == file.target && known.staged == file.staged && known.backup == file.backup;
    });
    if (same == files.end()) {
      files.push_back(file);
    } else {
      same->placed = file.placed;
    }
  }
  return true;
}

// Writes bytes at the end of the record and on the disk, before any file it names is made.
bool AppendToRecord(const std::string& path, int flags, const std::string& bytes, CString& error) {
  const int fd = ::open(path.c_str(), flags | O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  const bool written = fd >= 0 && pelmaris::core::WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (!written) {
    error = u"The record of this publishing run \"" + pelmaris::core::LogValue(CString(path)) + u"\" cannot be written: " + ErrorText(errno);
  }
  if (fd >= 0) ::close(fd);
  return written;
}

// The process that holds a lock on the file open at fd, as the kernel lists it: " process 1234
// "dashboard"", or nothing when it cannot be told.
CString LockHolderText(int fd) {
  struct stat info {};
  std::FILE* locks = ::fstat(fd, &info) == 0 ? std::fopen("/proc/locks", "re") : nullptr;
  if (locks == nullptr) return CString();
  char kind[16];
  long pid = 0;
  unsigned major = 0;
  unsigned minor = 0;
  unsigned long long inode = 0;
  char line[256];
  long holder = 0;
  while (holder == 0 && std::fgets(line, sizeof line, locks) != nullptr) {
    // Waiters are listed with "->" and do not hold it.
    if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major, &minor, &inode) == 5 && std::strcmp(kind, "FLOCK") == 0 &&
        major == ::major(info.st_dev) && minor == ::minor(info.st_dev) && inode == info.st_ino) {
      holder = pid;
    }
  }
  std::fclose(locks);
  if (holder == 0) return CString();
  std::FILE* comm = std::fopen(("/proc/" + std::to_string(holder) + "/comm").c_str(), "re");
  char name[64] = "";
  if (comm != nullptr) {
    if (std::fgets(name, sizeof name, comm) == nullptr) name[0] = '\0';
    std::fclose(comm);
  }
  name[std::strcspn(name, "\n")] = '\0';
  struct stat process {};
  const CString user = ::stat(("/proc/" + std::to_string(holder)).c_str(), &process) == 0 ? u" of " + UserText(process.st_uid) : CString();
  CString text;
  text.Format(u"process %ld \"%s\"", holder, pelmaris::core::LogValue(CString(std::string(name))).GetString());
  return text + user + u" holds ";
}

CString LeftRecordText(const std::string& path, const char16_t* why) {
  return u"\r\nThe record of a publishing run \"" + pelmaris::core::LogValue(CString(path)) + u"\" was left as it is: " + why;
}

}  // namespace

PublishingTurn::PublishingTurn(std::string folder, std::string name, std::string locks)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_locks(std::move(locks)) {}

PublishingTurn::~PublishingTurn() {
  if (!m_record.empty()) ::unlink(m_record.c_str());
}

std::string PublishingTurn::LockPath(unsigned long long user) const { return Joined(m_locks, m_name + "." + std::to_string(user) + ".lock"); }

std::string PublishingTurn::RecordPath(const std::string& run) const { return Joined(m_folder, m_name + "." + run + ".run"); }

bool PublishingTurn::OpenLocks(CString& error) {
  using pelmaris::core::LogValue;
  if (!IsLockFolder(m_locks)) {
    error = u"The folder \"" + LogValue(CString(m_locks)) + u"\" where the publishing runs of all users take turns is not a folder of root's "
            u"where only the owner of a file may remove it (sticky bit); nothing was published.";
    return false;
  }
  const unsigned long long me = ::geteuid();
  UniqueFd own(OpenLockFile(LockPath(me)));
  struct stat info {};
  if (!own.IsOpen() || ::fstat(own.Get(), &info) != 0) {
    error = u"The lock \"" + LogValue(CString(LockPath(me))) + u"\" that lets publishing runs take turns cannot be opened: " + ErrorText(errno);
    return false;
  }
  if (info.st_uid != me) {
    error = u"The lock \"" + LogValue(CString(LockPath(me))) + u"\" that lets this user's publishing runs take turns belongs to " +
            UserText(info.st_uid) + u"; nothing was published.";
    return false;
  }
  m_held.emplace_back(me, std::move(own));
  // Every other user's lock of the destination that is there now. A lock that is not its
  // user's own, or that no one else may open, is no one's turn.
  DIR* folder = ::opendir(m_locks.c_str());
  if (folder == nullptr) return true;
  const std::string begin = m_name + ".";
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() <= begin.size() + 5 || !name.starts_with(begin) || !name.ends_with(".lock")) continue;
    const std::string user = name.substr(begin.size(), name.size() - begin.size() - 5);
    if (user.size() > 10 || !std::all_of(user.begin(), user.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const unsigned long long uid = std::stoull(user);
    UniqueFd lock(uid == me ? -1 : OpenRegularFile(Joined(m_locks, name)));
    if (lock.IsOpen() && ::fstat(lock.Get(), &info) == 0 && info.st_uid == uid) m_held.emplace_back(uid, std::move(lock));
  }
  ::closedir(folder);
  std::sort(m_held.begin(), m_held.end(), [](const auto& one, const auto& other) { return one.first < other.first; });
  return true;
}

bool PublishingTurn::Take(std::chrono::milliseconds wait, CString& error) {
  if (TakeLocks(wait, error)) return true;
  // A turn not had holds none of its locks.
  m_held.clear();
  return false;
}

bool PublishingTurn::TakeLocks(std::chrono::milliseconds wait, CString& error) {
  using pelmaris::core::LogValue;
  if (!OpenLocks(error)) return false;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (const auto& [user, lock] : m_held) {
    while (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        error = u"The lock \"" + LogValue(CString(LockPath(user))) + u"\" that lets publishing runs take turns cannot be taken: " + ErrorText(errno);
        return false;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        CString seconds;
        seconds.Format(u"%lld", static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
        error = u"Another publishing run into the same destination did not end within " + seconds + u" seconds (" + LockHolderText(lock.Get()) +
                u"the lock \"" + LogValue(CString(LockPath(user))) + u"\"); nothing was published.";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return true;
}

bool PublishingTurn::RemoveLeftovers(
    const std::function<bool(const CString& run, const std::vector<File>& files, CString& text)>& remove, CString& text) {
  DIR* folder = ::opendir(m_folder.empty() ? "." : m_folder.c_str());
  if (folder == nullptr) return true;
  const std::string begin = m_name + ".";
  std::vector<std::string> runs;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() <= begin.size() + 4 || !name.starts_with(begin) || !name.ends_with(".run")) continue;
    runs.push_back(name.substr(begin.size(), name.size() - begin.size() - 4));
  }
  ::closedir(folder);
  bool cleared = true;
  for (const auto& run : runs) {
    const std::string record = RecordPath(run);
    if (record == m_record) continue;
    const int fd = OpenRegularFile(record);
    if (fd < 0) {
      text += LeftRecordText(record, u"it is not a regular file.");
      continue;
    }
    struct stat info {};
    const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
    const std::string bytes = ours && static_cast<std::size_t>(info.st_size) <= kMaxRecordBytes ? ReadAtMost(fd, kMaxRecordBytes) : std::string();
    ::close(fd);
    std::vector<File> files;
    if (!ours) {
      text += LeftRecordText(record, u"it belongs to another user.");
    } else if (bytes.size() > kMaxRecordBytes || static_cast<std::size_t>(info.st_size) > kMaxRecordBytes) {
      text += LeftRecordText(record, u"it is larger than a record of a run can be.");
    } else if (!RecordedFiles(bytes, CString(run), files)) {
      text += LeftRecordText(record, u"it names files that are not a run's own files in the destination itself.");
    } else if (remove(CString(run), files, text)) {
      ::unlink(record.c_str());
    } else {
      cleared = false;
    }
  }
  return cleared;
}

bool PublishingTurn::Record(const CString& run, const std::vector<File>& files, CString& error) {
  const std::string path = RecordPath(run.ToUtf8());
  const bool written = AppendToRecord(path, O_CREAT | O_EXCL, kRecordHeader + RecordBytes(files), error);
  // Made by this run when it is there at all, unless it was taken.
  if (written || errno != EEXIST) m_record = path;
  return written;
}

bool PublishingTurn::Add(const File& file, CString& error) { return AppendToRecord(m_record, 0, RecordBytes({file}), error); }

bool PublishingTurn::IsPublishableName(const CString& name) {
  if (name.IsEmpty() || name == u"." || name == u"..") return false;
  return name.Find(u'/') < 0 && !pelmaris::core::HasControlCharacter(name);
}

std::string PublishingTurn::SharedLockFolder() {
  struct stat info {};
  return ::lstat("/run/lock", &info) == 0 && S_ISDIR(info.st_mode) ? "/run/lock" : "/var/tmp";
}

CString PublishingTurn::Identity(const struct stat& info) {
  return CString(std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" + std::to_string(static_cast<unsigned long long>(info.st_ino)));
}

bool PublishingTurn::OwnFolder(std::string& folder, CString& error) {
  folder = (pelmaris::core::GetProductFolder() + u"/Publishing").ToUtf8();
  ::mkdir(folder.c_str(), 0700);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0) return true;
  error = u"The folder \"" + pelmaris::core::LogValue(CString(folder)) +
          u"\" where the records of publishing runs are kept is not this user's own folder that no one else may open (0700); nothing was published.";
  return false;
}

CString PublishingTurn::FreshTag(const CString& run) {
  return run + u"-" + CreateGuidString().Left(8);
}

CString PublishingTurn::BesideName(const CString& path, const CString& run, const char* kind) {
  const int slash = path.ReverseFind(u'/');
  std::string name = path.Mid(slash + 1).ToUtf8();
  const std::string tail = "." + run.ToUtf8() + "." + kind;
  if (1 + name.size() + tail.size() > NAME_MAX) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(pelmaris::core::StableHash(name) & 0xFFFFFFFFu));
    // A tag too long to leave room (a record's name may carry any) keeps nothing of the name;
    // such a name is never one of a run's files.
    const std::size_t added = 1 + tail.size() + std::strlen(hash);
    std::size_t keep = added < NAME_MAX ? NAME_MAX - added : 0;
    // Cut where a character begins.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name = name.substr(0, keep) + hash;
  }
  return path.Left(slash + 1) + CString("." + name + tail);
}

