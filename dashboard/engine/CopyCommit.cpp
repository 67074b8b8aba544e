#include "dashboard/engine/CopyCommit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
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

using pelmaris::core::LogValue;

CString CopyFailureText(const CString& source, const CString& destination, int code) {
  CString text;
  text.Format(u"Could not copy\r\n\r\n\"%s\"\r\n\r\nto\r\n\r\n\"%s\" \r\n\r\nerror %d: ", LogValue(source).GetString(),
              LogValue(destination).GetString(), code);
  return text + GetSystemErrorText(code);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The destination folder, held open from the walk that checked it.
struct HeldFolder {
  UniqueFd fd;
  std::string path;
};

bool SameFolder(int one, int other) {
  struct stat a {};
  struct stat b {};
  return ::fstat(one, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A published file keeps the permissions of our own earlier file of its name; anything else
// there (another user's, a link) gives it the umask's: -1.
int PublishedMode(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return -1;
  return static_cast<int>(info.st_mode & 0777);
}

// Copies the bytes of in into a new file name in folder, never through a link nor over a file,
// with mode's permission bits when mode is not negative (else the umask's), and with in's times
// when asked; made gets what the new file is. 0, or the system's error code.
int CopyIntoNewFile(int in, int folder, const std::string& name, int mode, bool keepTimes, struct stat& made) {
  const int out = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) return errno;
  int code = mode >= 0 && ::fchmod(out, static_cast<mode_t>(mode)) != 0 ? errno : 0;
  if (code == 0 && ::fstat(out, &made) != 0) code = errno;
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
  if (code != 0) ::unlinkat(folder, name.c_str(), 0);
  return code;
}

// The run's own rendered file, in the user's private temporary folder.
int CopySourceIntoNewFile(const CString& source, int folder, const std::string& name, int mode, struct stat& made) {
  const UniqueFd in(::open(source.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC));
  return in.IsOpen() ? CopyIntoNewFile(in.Get(), folder, name, mode, false, made) : errno;
}

// In a shared folder (sticky bit) only the owner of a file, the folder's owner or root may
// rename over it or remove it.
bool StickyFolderRefuses(const struct stat& folder, const struct stat& file) {
  const uid_t me = ::geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && me != 0 && file.st_uid != me && folder.st_uid != me;
}

// A file in place that takes no second name is copied aside only when it is a regular file the
// run may replace, opened without following a link or waiting on a pipe; the copy is never
// wider open than the file, nor writable by others unless it was ours. info gets what the file
// was.
int CopyAside(int folder, const std::string& name, const std::string& backup, struct stat& info) {
  const UniqueFd in(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat owner {};
  if (!in.IsOpen() || ::fstat(in.Get(), &info) != 0 || ::fstat(folder, &owner) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  if (StickyFolderRefuses(owner, info)) return EPERM;
  const bool ours = info.st_uid == ::geteuid();
  struct stat made {};
  return CopyIntoNewFile(in.Get(), folder, backup, static_cast<int>(info.st_mode & (ours ? 0777 : 0755)), true, made);
}

// Where one published file's bytes go and what the run keeps beside it.
struct CopyPaths {
  TrustedPlace place;     // the folder and name it goes to, the links on the way followed
  std::string temporary;  // the staged copy, beside it
  std::string backup;     // the file it replaces, beside it
  CString recorded;       // its name in the destination folder, or the path of a target elsewhere
  CString placed;         // what the staged copy is, once made
  std::optional<struct stat> copiedFrom;  // the file in place, when its backup is a copy of it

  std::string Shown(const std::string& name) const { return FolderOf(place.path) + name; }
};

bool StickyFolderRefuses(const TrustedPlace& place) {
  struct stat file {};
  struct stat folder {};
  return ::fstatat(place.folder.Get(), place.name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(place.folder.Get(), &folder) == 0 &&
         StickyFolderRefuses(folder, file);
}

CString LinkRefusedText(const RefusedLink& refused) {
  if (refused.why == RefusedLink::Why::none) return CString();
  const CString link = u"\r\nThe link \"" + LogValue(CString(refused.link)) + u"\"";
  if (refused.why == RefusedLink::Why::shared) {
    return link + u" belongs to another user and its folder is shared (sticky bit): only the user's own links and the folder owner's are followed there.";
  }
  return link + u" was not followed: its folder belongs to another user, and a link there is followed only when the link and what it "
                u"leads to are that user's.";
}

bool IsFolderAt(const TrustedPlace& place) {
  struct stat info {};
  return ::fstatat(place.folder.Get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Everything that can be known to refuse a file is found before anything is made.
bool PlanCopy(const PublishedFile& file, const CString& run, const HeldFolder& folder, CopyPaths& paths, CString& failure) {
  const std::string name = BaseName(file.destination.ToUtf8());
  RefusedLink refused;
  const int code = name.empty() ? ENOENT : ResolveTrustedName(folder.fd.Get(), folder.path, name, paths.place, refused);
  if (code != 0) {
    failure = CopyFailureText(file.source, file.destination, code) + LinkRefusedText(refused);
    return false;
  }
  // A folder takes no file; one reached through a link is named with it.
  if (IsFolderAt(paths.place)) {
    failure = CopyFailureText(file.source, file.destination, EISDIR);
    if (!paths.place.link.empty()) {
      failure += u"\r\nThe link \"" + LogValue(CString(paths.place.link)) + u"\" at that name leads to the folder \"" +
                 LogValue(CString(paths.place.path)) + u"\".";
    }
    return false;
  }
  const CString target(paths.place.name);
  paths.temporary = PublishingTurn::BesideName(target, run, "new").ToUtf8();
  paths.backup = PublishingTurn::BesideName(target, run, "old").ToUtf8();
  paths.recorded = SameFolder(paths.place.folder.Get(), folder.fd.Get()) ? target : CString(paths.place.path);
  if (!StickyFolderRefuses(paths.place)) return true;
  failure = CopyFailureText(file.source, file.destination, EPERM) + u"\r\nThe file belongs to another user and its folder is shared "
            u"(sticky bit): only that user or the folder's owner may replace it.";
  return false;
}

PublishingTurn::File RecordedFile(const CopyPaths& paths) {
  return {paths.recorded, CString(paths.temporary), CString(paths.backup), paths.placed};
}

// A name of the run that someone else took is left to them: the file takes a fresh one, named
// in the record before it is made.
bool TakeFreshName(PublishingTurn& turn, const CString& run, CopyPaths& paths, const char* kind, CString& error) {
  std::string& name = std::string(kind) == "new" ? paths.temporary : paths.backup;
  name = PublishingTurn::BesideName(CString(paths.place.name), PublishingTurn::FreshTag(run), kind).ToUtf8();
  return turn.Add(RecordedFile(paths), error);
}

// Fresh names are drawn at random; a folder that refuses all of these names has another fault.
constexpr int kFreshNameTries = 20;

// One file to remove: the folder held open, its name there, and its path for the log.
struct Beside {
  int folder;
  std::string name;
  std::string shown;
};

// Each file still there after an attempt to remove it, in a line of the log.
CString RemoveFiles(const std::vector<Beside>& files, const char16_t* what) {
  CString left;
  for (const auto& file : files) {
    if (::unlinkat(file.folder, file.name.c_str(), 0) == 0 || errno == ENOENT) continue;
    left += u"\r\nThe " + CString(what) + u" \"" + LogValue(CString(file.shown)) + u"\" could not be removed: " + GetSystemErrorText(errno);
  }
  return left;
}

// The staged files of paths[from] to paths[to - 1].
CString RemoveStaged(const std::vector<CopyPaths>& paths, std::size_t from, std::size_t to) {
  std::vector<Beside> temporaries;
  for (std::size_t index = from; index < to; ++index) {
    temporaries.push_back({paths[index].place.folder.Get(), paths[index].temporary, paths[index].Shown(paths[index].temporary)});
  }
  return RemoveFiles(temporaries, u"temporary file");
}

// What a dead run's record names is reached without following any link: a link on the way
// means the folder is no longer the one the run wrote to.
DeadRunFile FindOwnFile(const CString& path, CString& why) {
  TrustedPlace place;
  const int code = ResolveStrictPlace(path.ToUtf8(), place);
  if (code == ENOENT || code == ENOTDIR) return DeadRunFile::absent;
  struct stat info {};
  if (code == 0 && ::fstatat(place.folder.Get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
    return DeadRunFile::absent;
  }
  if (code != 0) {
    why = code == ELOOP ? CString(u"a link stands on the way to it.") : GetSystemErrorText(code);
    return DeadRunFile::foreign;
  }
  if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) return DeadRunFile::present;
  why = S_ISREG(info.st_mode) ? u"it belongs to another user." : u"it is not a regular file.";
  return DeadRunFile::foreign;
}

// A rename between two links of one file leaves both: the backup goes then.
bool PutBackInFolder(int folder, const std::string& backup, const std::string& target) {
  if (::renameat(folder, backup.c_str(), folder, target.c_str()) != 0) return false;
  ::unlinkat(folder, backup.c_str(), 0);
  return true;
}

bool PutBackCopy(const CString& from, const CString& to) {
  TrustedPlace place;
  return ResolveStrictPlace(from.ToUtf8(), place) == 0 && PutBackInFolder(place.folder.Get(), place.name, BaseName(to.ToUtf8()));
}

bool HoldsPlaced(const PublishingTurn::File& file, const CString& target) {
  TrustedPlace place;
  struct stat now {};
  return ResolveStrictPlace(target.ToUtf8(), place) == 0 && ::fstatat(place.folder.Get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         PublishingTurn::Identity(now) == file.placed;
}

CString RemoveDeadRunFiles(const std::vector<CString>& paths) {
  std::vector<TrustedPlace> places(paths.size());
  std::vector<Beside> files;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (ResolveStrictPlace(paths[i].ToUtf8(), places[i]) == 0) files.push_back({places[i].folder.Get(), places[i].name, paths[i].ToUtf8()});
  }
  return RemoveFiles(files, u"file of a run that died");
}

bool ClearDeadCopyRun(const std::string& folder, const std::vector<PublishingTurn::File>& files, CString& text) {
  return ClearDeadRun(CString(folder), files, {FindOwnFile, PutBackCopy, RemoveDeadRunFiles, HoldsPlaced}, text);
}

// The staged copies go in place by rename. A replaced file is first kept under a second name,
// a hard link, or where the folder takes none, a copy of its bytes and times: the page is never
// missing, and a file put back is the file it was. Every step is relative to the folder held
// since the checks, never through a link at a name.
class CopyCommit final : public BackedUpCommit {
 public:
  CopyCommit(const std::vector<PublishedFile>& files, std::vector<CopyPaths>& paths, PublishingTurn& turn, const CString& run)
      : m_files(files), m_paths(paths), m_turn(turn), m_run(run) {}

 private:
  int Folder(std::size_t index) const { return m_paths[index].place.folder.Get(); }
  const char* Target(std::size_t index) const { return m_paths[index].place.name.c_str(); }
  const char* BackupName(std::size_t index) const { return m_paths[index].backup.c_str(); }

  // Every file in place is kept aside before the first is replaced: one that cannot be fails
  // the run with nothing replaced.
  bool Prepare(std::size_t count, CString& text) override {
    for (std::size_t index = 0; index < count; ++index) {
      m_kept.push_back(KeepAside(index, text));
      if (m_kept.back() != Kept::failed) continue;
      // Nothing is replaced: every staged file and every backup goes.
      text += RemoveUnplaced(0) + (m_kept[0] == Kept::backup ? RemoveBackups({0}) : CString());
      return false;
    }
    return true;
  }
  Kept KeepOld(std::size_t index, CString& /*failure*/) override { return m_kept[index]; }

  Kept KeepAside(std::size_t index, CString& failure) {
    struct stat info {};
    if (::fstatat(Folder(index), Target(index), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return Kept::nothing;
    int code = EEXIST;
    for (int tries = 0; tries < kFreshNameTries && code == EEXIST; ++tries) {
      if (tries > 0 && !TakeFreshName(m_turn, m_run, m_paths[index], "old", failure)) return Kept::failed;
      code = ::linkat(Folder(index), Target(index), Folder(index), BackupName(index), 0) == 0 ? 0 : errno;
      if (code == ENOENT) return Kept::nothing;
      if (code == 0 || code == EEXIST) continue;
      code = CopyAside(Folder(index), Target(index), BackupName(index), info);
      if (code == 0) m_paths[index].copiedFrom = info;
    }
    if (code == 0) return Kept::backup;
    failure = CopyFailureText(m_files[index].source, m_files[index].destination, code) +
              u"\r\nThe file in place could not be kept under the backup name \"" + LogValue(Backup(index)) + u"\".";
    if (code == EPERM || code == EINVAL || code == ELOOP) failure += u" Only a regular file that this run may replace is copied aside.";
    return Kept::failed;
  }
  bool BackupLeavesFileInPlace() const override { return true; }
  bool PutNew(std::size_t index, CString& failure) override {
    if (::renameat(Folder(index), m_paths[index].temporary.c_str(), Folder(index), Target(index)) == 0) return true;
    failure = CopyFailureText(m_files[index].source, m_files[index].destination, errno);
    return false;
  }
  bool PutOldBack(std::size_t index) override { return PutBackInFolder(Folder(index), m_paths[index].backup, m_paths[index].place.name); }
  // A backup that is a copy gets the owner and mode of the file it was made from, where this
  // user may give them; else the log says what the file put back lacks.
  CString PutBackNote(std::size_t index) override {
    if (!m_paths[index].copiedFrom) return CString();
    const struct stat& was = *m_paths[index].copiedFrom;
    struct stat now {};
    if (::fstatat(Folder(index), Target(index), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_uid == was.st_uid && now.st_gid == was.st_gid &&
        (now.st_mode & 07777) == (was.st_mode & 07777)) {
      return CString();
    }
    // The owner first: a change of owner clears set-id bits.
    if (::fchownat(Folder(index), Target(index), was.st_uid, was.st_gid, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fchmodat(Folder(index), Target(index), was.st_mode & 07777, 0) == 0) {
      return CString();
    }
    CString text;
    text.Format(u"\r\nThe file \"%s\" was put back as a copy with this user as its owner and mode %04o: its owner (user %u) and mode %04o "
                u"could not be given back.",
                LogValue(Destination(index)).GetString(), static_cast<unsigned>(now.st_mode & 07777), static_cast<unsigned>(was.st_uid),
                static_cast<unsigned>(was.st_mode & 07777));
    return text;
  }
  bool RemoveNew(std::size_t index) override { return ::unlinkat(Folder(index), Target(index), 0) == 0; }
  CString RemoveBackups(const std::vector<std::size_t>& indexes) override {
    std::vector<Beside> backups;
    for (const std::size_t index : indexes) backups.push_back({Folder(index), m_paths[index].backup, m_paths[index].Shown(m_paths[index].backup)});
    return RemoveFiles(backups, u"backup");
  }
  // The backups made beyond from go with the staged files: those files were never replaced.
  CString RemoveUnplaced(std::size_t from) override {
    std::vector<std::size_t> beyond;
    for (std::size_t index = from + 1; index < m_kept.size(); ++index) {
      if (m_kept[index] == Kept::backup) beyond.push_back(index);
    }
    return RemoveStaged(m_paths, from, m_paths.size()) + RemoveBackups(beyond);
  }
  CString Destination(std::size_t index) const override { return m_files[index].destination; }
  CString Backup(std::size_t index) const override { return CString(m_paths[index].Shown(m_paths[index].backup)); }

  const std::vector<PublishedFile>& m_files;
  std::vector<CopyPaths>& m_paths;
  PublishingTurn& m_turn;
  const CString& m_run;
  std::vector<Kept> m_kept;
};

// The folder where the page and its pictures go, held open, with the links on the way to it
// followed as for the files themselves.
bool OpenCopyFolder(const std::vector<PublishedFile>& files, const std::string& folder, HeldFolder& held, CString& failure) {
  RefusedLink refused;
  const int code = OpenTrustedFolder(folder, held.fd, held.path, refused);
  if (code == 0) return true;
  // Said as the copy of the page, the first file copied, would say it.
  failure = CopyFailureText(files.back().source, files.back().destination, code) + LinkRefusedText(refused);
  return false;
}

// Makes the staged copy of one file; where its name was taken, under a fresh one.
bool Stage(const PublishedFile& file, CopyPaths& paths, PublishingTurn& turn, const CString& run, CString& failure) {
  int code = EEXIST;
  for (int tries = 0; tries < kFreshNameTries && code == EEXIST; ++tries) {
    if (tries > 0 && !TakeFreshName(turn, run, paths, "new", failure)) return false;
    const int folder = paths.place.folder.Get();
    struct stat made {};
    code = CopySourceIntoNewFile(file.source, folder, paths.temporary, PublishedMode(folder, paths.place.name), made);
    if (code == 0) paths.placed = PublishingTurn::Identity(made);
  }
  if (code != 0) {
    failure = CopyFailureText(file.source, file.destination, code);
    return false;
  }
  // Only this very file is ever put back over, should the run die.
  return turn.Add(RecordedFile(paths), failure);
}

// Stages every file beside its destination and puts them in place; the caller holds the
// destination's turn. What a dead run left and this run could not clear is named in notes.
bool PlaceCopies(const std::vector<PublishedFile>& files, PublishingTurn& turn, const HeldFolder& folder, CString& text, CString& notes) {
  if (!turn.RemoveLeftovers([&](const CString&, const std::vector<PublishingTurn::File>& dead, CString& left) {
        return ClearDeadCopyRun(folder.path, dead, left);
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
  for (const auto& path : paths) recorded.push_back(RecordedFile(path));
  if (!turn.Record(run, recorded, text)) return false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (Stage(files[i], paths[i], turn, run, text)) continue;
    text += RemoveStaged(paths, 0, i);
    return false;
  }
  return CopyCommit(files, paths, turn, run).Run(files.size(), text);
}

}  // namespace

std::string CopyTurnName(int folder) {
  struct stat info {};
  if (::fstat(folder, &info) != 0) return {};
  return ".pelmaris-copy-" + std::to_string(static_cast<unsigned long long>(info.st_dev)) + "-" + std::to_string(static_cast<unsigned long long>(info.st_ino));
}

// Under the destination's turn; neither the wait for it nor the copies hold the window.
bool PublishCopies(const std::vector<PublishedFile>& files, const std::string& folder, CDashboardDoc* document, bool unattended,
                   CString& text) {
  HeldFolder held;
  if (!OpenCopyFolder(files, folder, held, text)) return false;
  std::string turns;
  if (!PublishingTurn::OwnFolder(turns, text)) return false;
  PublishingTurn turn(turns, CopyTurnName(held.fd.Get()));
  if (!TakeTurn(turn, document, unattended, text)) return false;
  bool placed = false;
  CString notes;
  DoWithWait(document, u"Copying dashboard...", unattended, [&] { placed = PlaceCopies(files, turn, held, text, notes); });
  text = placed ? notes + text : text + notes;
  return placed;
}
