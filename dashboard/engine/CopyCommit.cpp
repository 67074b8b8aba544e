#include "dashboard/engine/CopyCommit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dashboard/engine/BackedUpCommit.h"
#include "dashboard/engine/DeadRunFiles.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/engine/TrustedLinks.h"
#include "platform/core/file.h"
#include "platform/core/text_escape.h"

namespace {

CString CopyFailureText(const CString& source, const CString& destination, int code) {
  CString text;
  text.Format(u"Could not copy\r\n\r\n\"%s\"\r\n\r\nto\r\n\r\n\"%s\" \r\n\r\nerror %d: ", pelmaris::core::LogValue(source).GetString(),
              pelmaris::core::LogValue(destination).GetString(), code);
  return text + GetSystemErrorText(code);
}

bool IsFolder(const CString& path) {
  struct stat info {};
  return ::stat(path.ToUtf8().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The run records of a folder published by copy.
const char kCopyTurnName[] = ".pelmaris-publishing";

// The mode bits of the file at path, or -1 when there is none.
int ExistingMode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Copies the bytes of source into a new file at path, never through a link nor over a file,
// with mode's permission bits when mode is not negative, and with the source's times when
// asked. 0, or the system's error code.
int CopyIntoNewFile(const std::string& source, const std::string& path, int mode, bool keepTimes = false) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    const int code = errno;
    ::close(in);
    return code;
  }
  int code = mode >= 0 && ::fchmod(out, static_cast<mode_t>(mode)) != 0 ? errno : 0;
  std::vector<char> buffer(64 * 1024);
  while (code == 0) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || !pelmaris::core::WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) code = errno;
  }
  struct stat times {};
  if (code == 0 && keepTimes && ::fstat(in, &times) == 0) {
    const struct timespec kept[2] = {times.st_atim, times.st_mtim};
    if (::futimens(out, kept) != 0) code = errno;
  }
  // On the disk before it is renamed into place.
  if (code == 0 && ::fsync(out) != 0) code = errno;
  if (::close(out) != 0 && code == 0) code = errno;
  ::close(in);
  if (code != 0) ::unlink(path.c_str());
  return code;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// In a shared folder (sticky bit) only the owner of a file, the folder's owner or root may
// rename over it or remove it.
bool StickyFolderRefuses(const std::string& target) {
  struct stat file {};
  struct stat folder {};
  if (::lstat(target.c_str(), &file) != 0 || ::stat(FolderOf(target).c_str(), &folder) != 0) return false;
  const uid_t me = ::geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && me != 0 && file.st_uid != me && folder.st_uid != me;
}

// Where one published file's bytes go and what the run keeps beside it.
struct CopyPaths {
  std::string target;     // the destination, the links on the way to it followed
  std::string temporary;  // the staged copy
  std::string backup;     // the file it replaces
  bool recorded = false;  // in the destination folder itself, named by the run's record
};

CString BaseName(const std::string& path) { return CString(path.substr(path.rfind('/') + 1)); }

CString LinkRefusedText(const std::string& link) {
  return u"\r\nThe link \"" + pelmaris::core::LogValue(CString(link)) + u"\" belongs to another user and its folder is shared "
         u"(sticky bit): only the user's own links and the folder owner's are followed there.";
}

// Everything that can be known to refuse a file is found before anything is made.
bool PlanCopy(const PublishedFile& file, const CString& run, const std::string& folder, CopyPaths& paths, CString& failure) {
  // A folder, or no name at all, takes no file.
  if (file.destination.IsEmpty() || IsFolder(file.destination)) {
    failure = CopyFailureText(file.source, file.destination, file.destination.IsEmpty() ? ENOENT : EISDIR);
    return false;
  }
  // A link at the destination takes the copy at its target, as cp writes through it: replacing
  // the link would leave the file it names as it was.
  std::string target;
  std::string refused;
  const int code = ResolveTrustedLinks(file.destination.ToUtf8(), target, refused);
  if (code != 0) {
    failure = CopyFailureText(file.source, file.destination, code) + (refused.empty() ? CString() : LinkRefusedText(refused));
    return false;
  }
  const CString path(target);
  paths = {target, PublishingTurn::BesideName(path, run, "new").ToUtf8(), PublishingTurn::BesideName(path, run, "old").ToUtf8(),
           FolderOf(target) == (folder == "/" ? folder : folder + "/")};
  if (!StickyFolderRefuses(paths.target)) return true;
  failure = CopyFailureText(file.source, file.destination, EPERM) + u"\r\nThe file belongs to another user and its folder is shared "
            u"(sticky bit): only that user or the folder's owner may replace it.";
  return false;
}

PublishingTurn::File RecordedFile(const CopyPaths& paths) {
  return {BaseName(paths.target), BaseName(paths.temporary), BaseName(paths.backup)};
}

// A name of the run that someone else took is left to them: the file takes a fresh one, named
// in the record before it is made.
bool TakeFreshName(PublishingTurn& turn, const CString& run, CopyPaths& paths, const char* kind, CString& error) {
  std::string& name = std::string(kind) == "new" ? paths.temporary : paths.backup;
  name = PublishingTurn::BesideName(CString(paths.target), PublishingTurn::FreshTag(run), kind).ToUtf8();
  return !paths.recorded || turn.Add(RecordedFile(paths), error);
}

// Fresh names are drawn at random; a folder that refuses all of these names has another fault.
constexpr int kFreshNameTries = 20;

// What a dead run's record names in the folder, as this user may trust it: only the user's own
// regular files.
DeadRunFile FindOwnFile(const CString& path, CString& why) {
  struct stat info {};
  if (::lstat(path.ToUtf8().c_str(), &info) != 0) {
    if (errno == ENOENT) return DeadRunFile::absent;
    why = GetSystemErrorText(errno);
    return DeadRunFile::unknown;
  }
  if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) return DeadRunFile::present;
  why = S_ISREG(info.st_mode) ? u"it belongs to another user." : u"it is not a regular file.";
  return DeadRunFile::foreign;
}

// A rename between two links of one file leaves both: the backup goes then.
bool PutBackCopy(const CString& from, const CString& to) {
  if (::rename(from.ToUtf8().c_str(), to.ToUtf8().c_str()) != 0) return false;
  ::unlink(from.ToUtf8().c_str());
  return true;
}

// Each file in paths that is still there after an attempt to remove it, in a line of the log.
CString RemoveFiles(const std::vector<std::string>& paths, const char16_t* what) {
  CString left;
  for (const auto& path : paths) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) continue;
    left += u"\r\nThe " + CString(what) + u" \"" + pelmaris::core::LogValue(CString(path)) + u"\" could not be removed: " + GetSystemErrorText(errno);
  }
  return left;
}

bool ClearDeadCopyRun(const std::string& folder, const std::vector<PublishingTurn::File>& files, CString& text) {
  return ClearDeadRun(CString(folder), files,
                      {FindOwnFile, PutBackCopy,
                       [](const std::vector<CString>& paths) {
                         std::vector<std::string> names;
                         for (const auto& path : paths) names.push_back(path.ToUtf8());
                         return RemoveFiles(names, u"file of a run that died");
                       }},
                      text);
}

// The staged copies go in place by rename. A replaced file is first kept under a second name,
// a hard link, or where the folder takes none, a copy of its bytes and times: the page is never
// missing, and a file put back is the file it was.
class CopyCommit final : public BackedUpCommit {
 public:
  CopyCommit(const std::vector<PublishedFile>& files, std::vector<CopyPaths>& paths, PublishingTurn& turn, const CString& run)
      : m_files(files), m_paths(paths), m_turn(turn), m_run(run) {}

 private:
  const char* Target(std::size_t index) const { return m_paths[index].target.c_str(); }
  const char* BackupPath(std::size_t index) const { return m_paths[index].backup.c_str(); }

  Kept KeepOld(std::size_t index, CString& failure) override {
    struct stat info {};
    if (::lstat(Target(index), &info) != 0 && errno == ENOENT) return Kept::nothing;
    int code = EEXIST;
    for (int tries = 0; tries < kFreshNameTries && code == EEXIST; ++tries) {
      if (tries > 0 && !TakeFreshName(m_turn, m_run, m_paths[index], "old", failure)) return Kept::failed;
      code = ::link(Target(index), BackupPath(index)) == 0 ? 0 : errno;
      if (code != 0 && code != EEXIST) code = CopyIntoNewFile(Target(index), BackupPath(index), ExistingMode(Target(index)), true);
    }
    if (code == 0) return Kept::backup;
    failure = CopyFailureText(m_files[index].source, m_files[index].destination, code) +
              u"\r\nThe file in place could not be kept under the backup name \"" + pelmaris::core::LogValue(Backup(index)) + u"\".";
    return Kept::failed;
  }
  bool BackupLeavesFileInPlace() const override { return true; }
  bool PutNew(std::size_t index, CString& failure) override {
    if (::rename(m_paths[index].temporary.c_str(), Target(index)) == 0) return true;
    failure = CopyFailureText(m_files[index].source, m_files[index].destination, errno);
    return false;
  }
  bool PutOldBack(std::size_t index) override { return PutBackCopy(CString(m_paths[index].backup), CString(m_paths[index].target)); }
  bool RemoveNew(std::size_t index) override { return ::unlink(Target(index)) == 0; }
  CString RemoveBackups(const std::vector<std::size_t>& indexes) override {
    std::vector<std::string> backups;
    for (const std::size_t index : indexes) backups.push_back(m_paths[index].backup);
    return RemoveFiles(backups, u"backup");
  }
  CString RemoveUnplaced(std::size_t from) override {
    std::vector<std::string> temporaries;
    for (std::size_t index = from; index < m_paths.size(); ++index) temporaries.push_back(m_paths[index].temporary);
    return RemoveFiles(temporaries, u"temporary file");
  }
  CString Destination(std::size_t index) const override { return m_files[index].destination; }
  CString Backup(std::size_t index) const override { return CString(m_paths[index].backup); }

  const std::vector<PublishedFile>& m_files;
  std::vector<CopyPaths>& m_paths;
  PublishingTurn& m_turn;
  const CString& m_run;
};

// The folder the run locks, where the page and its pictures go, with the links on the way to it
// followed as for the files themselves.
bool CheckCopyFolder(const std::vector<PublishedFile>& files, const std::string& folder, std::string& resolved, CString& failure) {
  std::string refused;
  int code = ResolveTrustedLinks(folder.empty() ? "." : folder, resolved, refused);
  struct stat info {};
  if (code == 0) code = ::stat(resolved.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (code == 0) return true;
  // Said as the copy of the first file would say it.
  failure = CopyFailureText(files.front().source, files.front().destination, code) + (refused.empty() ? CString() : LinkRefusedText(refused));
  return false;
}

// Makes the staged copy of one file; where its name was taken, under a fresh one.
bool Stage(const PublishedFile& file, CopyPaths& paths, PublishingTurn& turn, const CString& run, CString& failure) {
  int code = EEXIST;
  for (int tries = 0; tries < kFreshNameTries && code == EEXIST; ++tries) {
    if (tries > 0 && !TakeFreshName(turn, run, paths, "new", failure)) return false;
    code = CopyIntoNewFile(file.source.ToUtf8(), paths.temporary, ExistingMode(paths.target));
  }
  if (code != 0) failure = CopyFailureText(file.source, file.destination, code);
  return code == 0;
}

// Stages every file beside its destination and puts them in place; the caller holds the
// folder's turn. What a dead run left and this run could not clear is named in notes.
bool PlaceCopies(const std::vector<PublishedFile>& files, PublishingTurn& turn, const std::string& folder, CString& text, CString& notes) {
  if (!turn.RemoveLeftovers([&](const CString&, const std::vector<PublishingTurn::File>& dead, CString& left) {
        return ClearDeadCopyRun(folder, dead, left);
      }, notes)) {
    text = notes.Mid(2);
    notes.Empty();
    return false;
  }
  const CString run = CreateGuidString().Left(8);
  std::vector<CopyPaths> paths(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!PlanCopy(files[i], run, folder, paths[i], text)) return false;
  }
  std::vector<PublishingTurn::File> recorded;
  for (const auto& path : paths) {
    if (path.recorded) recorded.push_back(RecordedFile(path));
  }
  if (!turn.Record(run, recorded, text)) return false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (Stage(files[i], paths[i], turn, run, text)) continue;
    std::vector<std::string> staged;
    for (std::size_t done = 0; done < i; ++done) staged.push_back(paths[done].temporary);
    text += RemoveFiles(staged, u"temporary file");
    return false;
  }
  return CopyCommit(files, paths, turn, run).Run(files.size(), text);
}

}  // namespace

// Under the folder's turn; neither the wait for it nor the copies hold the window.
bool PublishCopies(const std::vector<PublishedFile>& files, const std::string& folder, CDashboardDoc* document, bool unattended,
                   CString& text) {
  std::string resolved;
  if (!CheckCopyFolder(files, folder, resolved, text)) return false;
  PublishingTurn turn(resolved, kCopyTurnName, PublishingTurn::Lock::folder);
  if (!TakeTurn(turn, document, unattended, text)) return false;
  bool placed = false;
  CString notes;
  DoWithWait(document, u"Copying dashboard...", unattended, [&] { placed = PlaceCopies(files, turn, resolved, text, notes); });
  text = placed ? notes + text : text + notes;
  return placed;
}
