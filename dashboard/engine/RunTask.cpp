#include "dashboard/engine/RunTask.h"
#include "platform/core/program_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "dashboard/engine/AppendToLog.h"
#include "dashboard/engine/BackedUpCommit.h"
#include "dashboard/engine/HtmlTemplate.h"
#include "dashboard/engine/PublishingTurn.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/engine/TaskRequest.h"
#include "dashboard/engine/Variable.h"
#include "platform/core/file.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/private_file.h"
#include "platform/core/script_host_message.h"
#include "platform/core/split_array.h"
#include "platform/core/stable_hash.h"
#include "platform/core/text_codec.h"
#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"

namespace {

bool IsOn(const TaskMap& task, const char16_t* key) { return TaskValue(task, key) == u"1"; }

void Report(const CString& text, const CString& logPath, bool unattended) {
  if (unattended) {
    AppendToLog(logPath, text + u"\r\n");
  } else {
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
}

CString FolderPart(const CString& path, char16_t separator) {
  const int slash = path.ReverseFind(separator);
  return slash < 0 ? CString() : path.Left(slash + 1);
}

// A report whose last render failed has no page or picture worth publishing.
bool EveryReportRenderedOrReport(const CDashboardDoc& document, const CString& logPath, bool unattended) {
  for (const auto& report : document.m_arrReports) {
    if (report->m_strError.IsEmpty()) continue;
    Report(u"The dashboard was not published: the report \"" + pelmaris::core::LogValue(report->GetValue(IDS_NAME)) +
               u"\" could not be shown: " + pelmaris::core::LogValue(report->m_strError),
           logPath, unattended);
    return false;
  }
  return true;
}

// A successful unattended run says in its log what went where.
void Note(const CString& text, const CString& logPath, bool unattended) {
  if (unattended) AppendToLog(logPath, text + u"\r\n");
}

// Checked before anything is published, so a refused name publishes nothing at all.
bool EveryNameOrReport(const CDashboardDoc& document, bool withDependencies, const CString& logPath, bool unattended) {
  CString error;
  for (const auto& report : document.m_arrReports) {
    if (!IsChartReport(*report) || CheckPictureName(*report, error)) continue;
    Report(error, logPath, unattended);
    return false;
  }
  for (const auto& file : document.m_arrFileDependencies) {
    if (!withDependencies || !IsPublishedFile(*file) || CheckDependencyName(*file, error)) continue;
    Report(error, logPath, unattended);
    return false;
  }
  return true;
}

// One file of a publishing run: where it comes from, where it goes, and the wait dialog's
// caption while it is uploaded.
struct PublishedFile {
  CString source;
  CString destination;
  CString caption;
};

// In the order the files go into place: the pictures, the embedded files when asked, the page
// last, so that the page never shows before the pictures it names.
std::vector<PublishedFile> FilesToPublish(const CDashboardDoc& document, const CString& folder, bool withDependencies,
                                          const CString& pageDestination) {
  std::vector<PublishedFile> files;
  for (const auto& report : document.m_arrReports) {
    if (!IsChartReport(*report)) continue;
    files.push_back({PicturePath(document, *report), folder + report->m_strImageFileName, u"Uploading " + report->GetValue(IDS_NAME) + u"..."});
  }
  if (withDependencies) {
    for (const auto& file : document.m_arrFileDependencies) {
      if (!IsPublishedFile(*file)) continue;
      files.push_back({document.m_strTempFolder + u"/" + file->m_strName, folder + file->m_strName, u"Uploading " + file->m_strName + u"..."});
    }
  }
  files.push_back({document.m_strTempFolder + u"/result.htm", pageDestination, u"Uploading dashboard..."});
  return files;
}

CString CopyFailureText(const CString& source, const CString& destination, int code) {
  CString text;
  text.Format(u"Could not copy\r\n\r\n\"%s\"\r\n\r\nto\r\n\r\n\"%s\" \r\n\r\nerror %d: ", pelmaris::core::LogValue(source).GetString(),
              pelmaris::core::LogValue(destination).GetString(), code);
  return text + GetSystemErrorText(code);
}

// The file a symbolic link at path names, through every link on the way; false with errno set
// when it cannot be found (a link to a missing file, a loop).
bool FollowLink(CString& path) {
  struct stat info {};
  if (::lstat(path.ToUtf8().c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
  char* resolved = ::realpath(path.ToUtf8().c_str(), nullptr);
  if (resolved == nullptr) return false;
  path = CString(std::string(resolved));
  std::free(resolved);
  return true;
}

bool IsFolder(const CString& path) {
  struct stat info {};
  return ::stat(path.ToUtf8().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Runs into one destination wait this long for each other, then fail.
constexpr std::chrono::seconds kPublishingWait{60};

// The run records of a folder published by copy.
const char kCopyTurnName[] = ".pelmaris-publishing";

// The mode bits of the file at path, or -1 when there is none.
int ExistingMode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Copies the bytes of source into a new file at path, never through a link nor over a file,
// with mode's permission bits when mode is not negative. 0, or the system's error code.
int CopyIntoNewFile(const std::string& source, const std::string& path, int mode) {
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
  std::string target;     // the destination, a link at it followed
  std::string temporary;  // the staged copy
  std::string backup;     // the file it replaces
};

// Everything that can be known to refuse a file is found before anything is made.
bool PlanCopy(const PublishedFile& file, const CString& run, CopyPaths& paths, CString& failure) {
  // A folder, or no name at all, takes no file.
  if (file.destination.IsEmpty() || IsFolder(file.destination)) {
    failure = CopyFailureText(file.source, file.destination, file.destination.IsEmpty() ? ENOENT : EISDIR);
    return false;
  }
  // A link at the destination takes the copy at its target, as cp writes through it: replacing
  // the link would leave the file it names as it was.
  CString target = file.destination;
  if (!FollowLink(target)) {
    failure = CopyFailureText(file.source, file.destination, errno);
    return false;
  }
  paths = {target.ToUtf8(), PublishingTurn::BesideName(target, run, "new").ToUtf8(), PublishingTurn::BesideName(target, run, "old").ToUtf8()};
  if (!StickyFolderRefuses(paths.target)) return true;
  failure = CopyFailureText(file.source, file.destination, EPERM) + u"\r\nThe file belongs to another user and its folder is shared "
            u"(sticky bit): only that user or the folder's owner may replace it.";
  return false;
}

// The file operations that clearing a dead run needs, in the folder or on the server.
struct DeadRunFiles {
  std::function<bool(const CString& path)> exists;
  std::function<void(const CString& from, const CString& to)> move;
  std::function<bool(const std::vector<CString>& paths)> remove;  // true once all are gone
};

// What a dead run left beside its targets. Killed while its files went in place (a staged file
// of it still waits), it had replaced some targets already: each goes back to the file it
// replaced, so the site is the last good run's whole. Then its staged files and backups go.
bool ClearDeadRun(const CString& run, const std::vector<CString>& targets, const DeadRunFiles& files) {
  std::vector<CString> staged;
  std::vector<CString> backups;
  for (const auto& target : targets) {
    staged.push_back(PublishingTurn::BesideName(target, run, "new"));
    backups.push_back(PublishingTurn::BesideName(target, run, "old"));
  }
  if (std::any_of(staged.begin(), staged.end(), files.exists)) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (files.exists(backups[i])) files.move(backups[i], targets[i]);
    }
  }
  staged.insert(staged.end(), backups.begin(), backups.end());
  return files.remove(staged);
}

bool IsRegularFile(const CString& path) {
  struct stat info {};
  return ::lstat(path.ToUtf8().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void MoveFile(const CString& from, const CString& to) { ::rename(from.ToUtf8().c_str(), to.ToUtf8().c_str()); }

// Never through a link.
bool RemoveRegularFiles(const std::vector<CString>& paths) {
  bool gone = true;
  for (const auto& path : paths) {
    if (IsRegularFile(path) && ::unlink(path.ToUtf8().c_str()) != 0) gone = false;
  }
  return gone;
}

bool ClearDeadCopyRun(const CString& run, const std::vector<CString>& targets) {
  return ClearDeadRun(run, targets, {IsRegularFile, MoveFile, RemoveRegularFiles});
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

// The staged copies go in place by rename. A replaced file is first kept under a second name,
// a hard link, or where the folder takes none, a copy of its bytes: the page is never missing.
class CopyCommit final : public BackedUpCommit {
 public:
  CopyCommit(const std::vector<PublishedFile>& files, const std::vector<CopyPaths>& paths) : m_files(files), m_paths(paths) {}

 private:
  const char* Target(std::size_t index) const { return m_paths[index].target.c_str(); }
  const char* BackupPath(std::size_t index) const { return m_paths[index].backup.c_str(); }

  Kept KeepOld(std::size_t index, CString& failure) override {
    struct stat info {};
    if (::lstat(Target(index), &info) != 0 && errno == ENOENT) return Kept::nothing;
    if (::link(Target(index), BackupPath(index)) == 0) return Kept::backup;
    const int code = CopyIntoNewFile(Target(index), BackupPath(index), ExistingMode(Target(index)));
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
  bool PutOldBack(std::size_t index) override {
    if (::rename(BackupPath(index), Target(index)) != 0) return false;
    ::unlink(BackupPath(index));  // a rename between two links of one file leaves both
    return true;
  }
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
  const std::vector<CopyPaths>& m_paths;
};

// The folder the run locks: where the page and its pictures go.
bool CheckCopyFolder(const std::vector<PublishedFile>& files, const std::string& folder, CString& failure) {
  struct stat info {};
  const int code = ::stat(folder.empty() ? "." : folder.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (code == 0) return true;
  // Said as the copy of the first file would say it.
  failure = CopyFailureText(files.front().source, files.front().destination, code);
  return false;
}

// Interactive runs do long work on a worker thread behind the wait dialog, so that the window
// keeps answering; unattended ones do it here.
void DoWithWait(CDashboardDoc* document, const CString& caption, bool unattended, const std::function<void()>& work) {
  if (unattended) {
    work();
    return;
  }
  document->GetServices().interactiveWorkRunner(caption, work);
}

// Another run into the destination may hold it for long.
bool TakeTurn(PublishingTurn& turn, CDashboardDoc* document, bool unattended, CString& error) {
  bool taken = false;
  DoWithWait(document, u"Waiting for another run...", unattended, [&] { taken = turn.Take(kPublishingWait, error); });
  return taken;
}

// Stages every file beside its destination and puts them in place; the caller holds the
// folder's turn.
bool PlaceCopies(const std::vector<PublishedFile>& files, PublishingTurn& turn, CString& text) {
  turn.RemoveLeftovers(ClearDeadCopyRun);
  const CString run = CreateGuidString().Left(8);
  std::vector<CopyPaths> paths(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!PlanCopy(files[i], run, paths[i], text)) return false;
  }
  std::vector<CString> targets;
  for (const auto& path : paths) targets.emplace_back(path.target);
  if (!turn.Record(run, targets, text)) return false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const int code = CopyIntoNewFile(files[i].source.ToUtf8(), paths[i].temporary, ExistingMode(paths[i].target));
    if (code == 0) continue;
    text = CopyFailureText(files[i].source, files[i].destination, code);
    std::vector<std::string> staged;
    for (std::size_t done = 0; done < i; ++done) staged.push_back(paths[done].temporary);
    text += RemoveFiles(staged, u"temporary file");
    return false;
  }
  return CopyCommit(files, paths).Run(files.size(), text);
}

// Under the folder's turn; neither the wait for it nor the copies hold the window.
bool PublishCopies(const std::vector<PublishedFile>& files, const std::string& folder, CDashboardDoc* document, bool unattended,
                   CString& text) {
  if (!CheckCopyFolder(files, folder, text)) return false;
  PublishingTurn turn(folder, kCopyTurnName, PublishingTurn::Lock::folder);
  if (!TakeTurn(turn, document, unattended, text)) return false;
  bool placed = false;
  DoWithWait(document, u"Copying dashboard...", unattended, [&] { placed = PlaceCopies(files, turn, text); });
  return placed;
}

bool CopyBranch(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, const CString& logPath, bool unattended) {
  const CString destination = WithVariables(TaskValue(task, u"destFile"), variables);
  const bool withDependencies = IsOn(task, u"copyDependenciesToo");
  if (!EveryNameOrReport(*document, withDependencies, logPath, unattended)) return false;
  const CString folder = FolderPart(destination, u'/');
  const std::vector<PublishedFile> files = FilesToPublish(*document, folder, withDependencies, destination);
  // Every file is written beside its destination first; a failure removes them and leaves the
  // published page and pictures as they were. The report comes once nothing of the run is left:
  // a message left open, or a run ended there, keeps no file of the run in the folder.
  CString text;
  if (!PublishCopies(files, folder.ToUtf8(), document, unattended, text)) {
    Report(text, logPath, unattended);
    return false;
  }
  // The log names the page first, as it always has.
  Note(u"Copied to \"" + pelmaris::core::LogValue(destination) + u"\"", logPath, unattended);
  for (size_t i = 0; i + 1 < files.size(); ++i) Note(u"Copied to \"" + pelmaris::core::LogValue(files[i].destination) + u"\"", logPath, unattended);
  // The published files are whole; what stays beside them is named.
  if (!text.IsEmpty()) Report(text.Mid(2), logPath, unattended);
  return true;
}

// Appended to "server:port", a path that does not begin with "/" would change the host or the port.
bool IsServerPath(const CString& path) { return !path.IsEmpty() && path[0] == u'/'; }

CString NotAServerPathText(const CString& path) {
  return u"The FTP destination must be a path beginning with \"/\": \"" + pelmaris::core::LogValue(path) + u"\"";
}

// A value in curl's config syntax: quoted, with backslash and double quote escaped.
std::string ConfigQuote(const CString& text) {
  std::string out = "\"";
  for (char c : text.ToUtf8()) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

CString EncodePath(const CString& path) {
  CString out;
  int start = 0;
  while (start <= path.GetLength()) {
    int slash = path.Find(u'/', start);
    if (slash < 0) slash = path.GetLength();
    out += pelmaris::core::PercentEncode(path.Mid(start, slash - start));
    if (slash < path.GetLength()) out += u"/";
    start = slash + 1;
  }
  return out;
}

CString ServerText(const TaskMap& task) {
  CString server = TaskValue(task, u"server");
  if (!TaskPort(task).IsEmpty()) server += u":" + TaskPort(task);
  return pelmaris::core::LogValue(server);
}

// What one run of curl came to: its exit code, the bytes it sent and its own words on a failure.
struct CurlOutcome {
  int code = -1;
  long long sent = 0;
  CString said;
};

CurlOutcome RunCurl(CurlUpload command, const CString& caption, CDashboardDoc* document, bool unattended) {
  CurlOutcome outcome;
  if (!command.error.IsEmpty()) {
    outcome.said = command.error;
    return outcome;
  }
  const CString sent_file = document->m_strTempFolder + u"/curl.out";
  const CString said_file = document->m_strTempFolder + u"/curl.log";
  // The bytes sent tell whether a failed upload may have left part of its file on the server.
  command.argv.insert(command.argv.begin() + 1, {u"-w", u"%{size_upload}"});
  pelmaris::core::ProcessOptions options;
  options.argv = command.argv;
  options.stdin_text = command.config;
  options.stdout_file = sent_file;
  options.stderr_file = said_file;
  outcome.code = RunCommandWithWait(document->GetServices(), caption, options, unattended);
  if (outcome.code == 0) return outcome;
  outcome.sent = std::atoll(ReadTextFile(sent_file, u"UTF-8").ToUtf8().c_str());
  // curl's last line, e.g. "curl: (25) Failed FTP upload: 553", without its prefix.
  CString said = ReadTextFile(said_file, u"UTF-8");
  said.Trim();
  said = said.Mid(said.ReverseFind(u'\n') + 1);
  if (said.Left(7) == u"curl: (" && said.Find(u") ") > 0) said = said.Mid(said.Find(u") ") + 2);
  outcome.said = outcome.code < 0 ? CString(u"curl could not be started") : said;
  return outcome;
}

CString BareName(const CString& path) { return path.Mid(path.ReverseFind(u'/') + 1); }

// Best effort: the text to log when the temporaries may still be on the server, else empty.
CString RemoveTemporaries(const CString& curl, const TaskMap& task, const std::vector<CString>& temporaries, CDashboardDoc* document,
                          bool unattended) {
  if (temporaries.empty()) return CString();
  std::vector<CString> commands;
  CString names;
  for (const auto& path : temporaries) {
    // Paths in URLs start at the login folder; so do the commands without the leading "/".
    commands.push_back(u"*DELE " + path.Mid(1));
    names += (names.IsEmpty() ? u"\"" : u", \"") + pelmaris::core::LogValue(path) + u"\"";
  }
  const CurlOutcome outcome = RunCurl(BuildCurlCommands(curl, task, commands), u"Removing temporary files...", document, unattended);
  if (outcome.code == 0) return CString();
  return u"\r\nThe files " + names + u" that the run left could not be removed from the FTP server " + ServerText(task) + u": " +
         pelmaris::core::LogValue(outcome.said);
}

CString FtpFailureText(const TaskMap& task, const PublishedFile& file, const CurlOutcome& outcome) {
  const CString cause = outcome.said.IsEmpty() ? CString() : u": " + pelmaris::core::LogValue(outcome.said);
  return CurlExitText(outcome.code) + u"\r\nThe upload of \"" + pelmaris::core::LogValue(file.destination) + u"\" to the FTP server " +
         ServerText(task) + u" failed" + cause;
}

// Every file is up by then: a failed rename is no failed upload.
CString FtpRenameFailureText(const TaskMap& task, const CString& from, const CString& to, const CurlOutcome& outcome) {
  const CString cause = outcome.said.IsEmpty() ? CString() : u": " + pelmaris::core::LogValue(outcome.said);
  return CurlExitText(outcome.code) + u"\r\nThe uploaded files could not be put in place on the FTP server " + ServerText(task) + u": \"" +
         pelmaris::core::LogValue(from) + u"\" could not be renamed to \"" + pelmaris::core::LogValue(to) + u"\"" + cause;
}

// curl's code when the file a command names is not there.
constexpr int kCurlRemoteFileNotFound = 78;

// Commands on one file that run only when it is there, by bare names from its folder.
CurlOutcome OnFtpFile(const CString& curl, const TaskMap& task, const CString& path, const std::vector<CString>& commands,
                      const CString& caption, CDashboardDoc* document, bool unattended) {
  std::vector<CString> after;
  for (const auto& command : commands) after.push_back(u"-" + command);
  return RunCurl(BuildCurlCommands(curl, task, after, path), caption, document, unattended);
}

CurlOutcome RenameOnFtp(const CString& curl, const TaskMap& task, const CString& from, const CString& to, const CString& caption,
                        CDashboardDoc* document, bool unattended) {
  return OnFtpFile(curl, task, from, {u"RNFR " + BareName(from), u"RNTO " + BareName(to)}, caption, document, unattended);
}

// The uploaded temporaries go in place by renames on the server, one curl run each, so that
// every step's outcome is known; a replaced file is kept by renaming it first.
class FtpCommit final : public BackedUpCommit {
 public:
  FtpCommit(const CString& curl, const TaskMap& task, const std::vector<PublishedFile>& files, const std::vector<CString>& temporaries,
            const CString& run, CDashboardDoc* document, bool unattended)
      : m_curl(curl), m_task(task), m_files(files), m_temporaries(temporaries), m_run(run), m_document(document), m_unattended(unattended) {}

 private:
  CurlOutcome OnFile(const CString& path, const std::vector<CString>& commands, const CString& caption) const {
    return OnFtpFile(m_curl, m_task, path, commands, caption, m_document, m_unattended);
  }
  bool Rename(const CString& from, const CString& to, const CString& caption, CurlOutcome& outcome) const {
    outcome = RenameOnFtp(m_curl, m_task, from, to, caption, m_document, m_unattended);
    return outcome.code == 0;
  }

  Kept KeepOld(std::size_t index, CString& failure) override {
    CurlOutcome outcome;
    if (Rename(Destination(index), Backup(index), m_files[index].caption, outcome)) return Kept::backup;
    if (outcome.code == kCurlRemoteFileNotFound) return Kept::nothing;
    failure = FtpRenameFailureText(m_task, Destination(index), Backup(index), outcome);
    return Kept::failed;
  }
  bool PutNew(std::size_t index, CString& failure) override {
    CurlOutcome outcome;
    if (Rename(m_temporaries[index], Destination(index), m_files[index].caption, outcome)) return true;
    failure = FtpRenameFailureText(m_task, m_temporaries[index], Destination(index), outcome);
    return false;
  }
  bool PutOldBack(std::size_t index) override {
    CurlOutcome outcome;
    return Rename(Backup(index), Destination(index), u"Putting back the files replaced...", outcome);
  }
  bool RemoveNew(std::size_t index) override {
    return OnFile(Destination(index), {u"DELE " + BareName(Destination(index))}, u"Putting back the files replaced...").code == 0;
  }
  bool BackupLeavesFileInPlace() const override { return false; }
  CString RemoveBackups(const std::vector<std::size_t>& indexes) override {
    std::vector<CString> backups;
    for (const std::size_t index : indexes) backups.push_back(Backup(index));
    return RemoveTemporaries(m_curl, m_task, backups, m_document, m_unattended);
  }
  CString RemoveUnplaced(std::size_t from) override {
    // Never a name already renamed into place: the files before from.
    const std::vector<CString> left(m_temporaries.begin() + static_cast<std::ptrdiff_t>(from), m_temporaries.end());
    return RemoveTemporaries(m_curl, m_task, left, m_document, m_unattended);
  }
  CString Destination(std::size_t index) const override { return m_files[index].destination; }
  CString Backup(std::size_t index) const override { return PublishingTurn::BesideName(Destination(index), m_run, "old"); }

  const CString& m_curl;
  const TaskMap& m_task;
  const std::vector<PublishedFile>& m_files;
  const std::vector<CString>& m_temporaries;
  const CString& m_run;
  CDashboardDoc* m_document;
  const bool m_unattended;
};

// Only runs of this machine can be made to take turns at a server: their lock is here, in the
// system's temporary folder, keyed by the server, its port, the login and the folder.
std::string FtpTurnName(const TaskMap& task, const CString& folder) {
  CString server = TaskValue(task, u"server");
  server.MakeLower();
  const CString port = TaskPort(task).IsEmpty() ? CString(u"21") : TaskPort(task);
  const CString key = server + u":" + port + u"\n" + TaskValue(task, u"username") + u"\n" + folder;
  return ".pelmaris-ftp-" + pelmaris::core::StableHashHex(key.ToUtf8());
}

std::string SystemTemporaryFolder() {
  std::error_code error;
  const auto folder = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : folder.string();
}

// A dead run's files on the server. A backup there is the replaced file itself, renamed aside:
// putting it back is what keeps the last good file.
bool ClearDeadFtpRun(const CString& curl, const TaskMap& task, const CString& run, const std::vector<CString>& targets,
                     CDashboardDoc* document, bool unattended) {
  const CString caption = u"Putting back the files replaced...";
  return ClearDeadRun(run, targets,
                      {[&](const CString& path) { return OnFtpFile(curl, task, path, {}, caption, document, unattended).code == 0; },
                       [&](const CString& from, const CString& to) { RenameOnFtp(curl, task, from, to, caption, document, unattended); },
                       [&](const std::vector<CString>& paths) { return RemoveTemporaries(curl, task, paths, document, unattended).IsEmpty(); }});
}

// Every file goes up under a temporary name first, then all are renamed into place, under the
// destination's turn; a failure before all are up leaves the published files as they were.
bool PublishUploads(const CString& curl, const TaskMap& task, const std::vector<PublishedFile>& files, const CString& folder,
                    CDashboardDoc* document, bool unattended, CString& text) {
  PublishingTurn turn(SystemTemporaryFolder(), FtpTurnName(task, folder), PublishingTurn::Lock::file);
  if (!TakeTurn(turn, document, unattended, text)) return false;
  turn.RemoveLeftovers([&](const CString& dead_run, const std::vector<CString>& targets) {
    return ClearDeadFtpRun(curl, task, dead_run, targets, document, unattended);
  });
  const CString run = CreateGuidString().Left(8);
  std::vector<CString> destinations;
  std::vector<CString> temporaries;
  for (const auto& file : files) {
    destinations.push_back(file.destination);
    temporaries.push_back(PublishingTurn::BesideName(file.destination, run, "new"));
  }
  if (!turn.Record(run, destinations, text)) return false;
  for (size_t i = 0; i < files.size(); ++i) {
    const CurlOutcome outcome = RunCurl(BuildCurlUpload(curl, task, files[i].source, temporaries[i]), files[i].caption, document, unattended);
    if (outcome.code == 0) continue;
    // A transfer that sent bytes may have left part of its file behind.
    const std::vector<CString> left(temporaries.begin(), temporaries.begin() + static_cast<std::ptrdiff_t>(i) + (outcome.sent > 0 ? 1 : 0));
    text = FtpFailureText(task, files[i], outcome) + RemoveTemporaries(curl, task, left, document, unattended);
    return false;
  }
  return FtpCommit(curl, task, files, temporaries, run, document, unattended).Run(files.size(), text);
}

bool FtpBranch(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, const CString& logPath, bool unattended) {
  // Every setting is checked before the first transfer, so a refused one uploads nothing.
  const CString destination = WithVariables(TaskValue(task, u"destFile"), variables);
  CString error;
  if (!CheckFtpFields(task, destination, error)) {
    Report(error, logPath, unattended);
    return false;
  }
  CString slashed = destination;
  slashed.Replace(u"\\", u"/");
  if (!IsServerPath(slashed)) {
    Report(NotAServerPathText(slashed), logPath, unattended);
    return false;
  }
  const bool withDependencies = IsOn(task, u"uploadDependencies");
  if (!EveryNameOrReport(*document, withDependencies, logPath, unattended)) return false;
  CString curl = FindCurlProgram();
  if (curl.IsEmpty()) {
    // Unattended runs go on: the failed start is then reported like any curl failure.
    curl = u"curl";
    Report(u"Could not find curl:\r\n" + curl, logPath, unattended);
    if (!unattended) return false;
  }
  const CString folder = FolderPart(slashed, u'/');
  const std::vector<PublishedFile> files = FilesToPublish(*document, folder, withDependencies, slashed);
  CString text;
  if (!PublishUploads(curl, task, files, folder, document, unattended, text)) {
    Report(text, logPath, unattended);
    return false;
  }
  for (const auto& file : files) {
    Note(u"Uploaded \"" + pelmaris::core::LogValue(file.destination) + u"\" to the FTP server " + ServerText(task), logPath, unattended);
  }
  if (!text.IsEmpty()) Report(text.Mid(2), logPath, unattended);
  return true;
}

// The command's start (curl and its config) and the URL of remotePath on the task's server, or
// the error that refuses them.
CurlUpload CurlToServer(const CString& curl, const TaskMap& task, const CString& remotePath, CString& url) {
  CurlUpload upload;
  const CString server = TaskValue(task, u"server");
  const CString port = TaskPort(task);
  const CString user = TaskValue(task, u"username");
  const CString password = TaskValue(task, u"password");
  if (!CheckServerAndPort(server, port, upload.error)) return upload;
  if (pelmaris::core::HasControlCharacter(user) || pelmaris::core::HasControlCharacter(password)) {
    upload.error = u"The user name or password holds a line break.";
    return upload;
  }
  if (!IsServerPath(remotePath)) {
    upload.error = NotAServerPathText(remotePath);
    return upload;
  }
  if (!user.IsEmpty()) upload.config = "user = " + ConfigQuote(user + u":" + password) + "\n";
  url = IsOn(task, u"ssl") ? u"ftps://" : u"ftp://";
  url += server;
  if (!port.IsEmpty()) url += u":" + port;
  url += EncodePath(remotePath);
  upload.argv = {curl, u"-sS", u"-K", u"-"};
  return upload;
}

// Writes the script as UTF-16LE with its mark, readable by this user only.
bool WriteScript(const CString& path, const CStringArray& lines) {
  std::string bytes = "\xFF\xFE";
  for (int i = 0; i < lines.GetSize(); ++i) bytes += pelmaris::core::Utf16ToUtf16LeBytes((lines[i] + u"\r\n").Str());
  pelmaris::core::RemoveFileIfAny(path);
  return pelmaris::core::WriteNewPrivateFile(path, bytes);
}

// The host's reason without the script's position; other output as it stands.
CString StripScriptError(const CString& output, const CString& scriptPath) {
  const auto message = pelmaris::core::ParseScriptHostMessage(output, scriptPath);
  CString text = message && message->has_position ? message->text : output;
  text.Trim();
  // The user sent a mail; that a script ran underneath is no part of the reason.
  const CString runtime_error = u"VBScript runtime error:";
  if (text.Left(runtime_error.GetLength()) == runtime_error) text = text.Mid(runtime_error.GetLength()).Trim();
  return text;
}

bool MailBranch(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, const CString& logPath, bool unattended) {
  CStringArray lines;
  CString error;
  std::vector<MailSend> sends;
  if (!BuildMailScript(variables, document, task, lines, error, &sends)) {
    Report(error, logPath, unattended);
    return false;
  }
  const CString script = document->m_strTempFolder + u"/task.vbs";
  const CString sendLog = document->m_strTempFolder + u"/send.log";
  if (!WriteScript(script, lines)) {
    Report(u"Could not start the mail script: could not write " + script, logPath, unattended);
    return false;
  }
  ::unlink(sendLog.ToUtf8().c_str());
  pelmaris::core::ProcessOptions options;
  options.argv = {pelmaris::core::GetScriptHostPath(), u"//U", u"//nologo", script};
  options.stdout_file = sendLog;
  options.stdout_append = true;
  options.stderr_to_stdout = true;
  pelmaris::core::Process process;
  if (!process.Start(options)) {
    ::unlink(script.ToUtf8().c_str());
    Report(u"Could not start the mail script: " + process.GetError(), logPath, unattended);
    return false;
  }
  const int code = unattended ? process.Wait() : document->GetServices().interactiveWaitRunner(u"Running task...", process);
  ::unlink(script.ToUtf8().c_str());
  if (code == 1) {
    Note(MailSentText(*document, task), logPath, unattended);
    return true;
  }
  const CString output = ReadTextFile(sendLog, u"Unicode");
  CString text = StripScriptError(output, script);
  if (text.IsEmpty()) text.Format(u"the mail script ended with exit code %d.", code);
  const auto stop = pelmaris::core::ParseScriptHostMessage(output, script);
  Report(MailFailureText(task, sends, stop && stop->has_position ? stop->line : 0, text), logPath, unattended);
  return false;
}

void ClosingStep(CDashboardDoc* document, const TaskMap& task) {
  if (AfxMessageBox(u"Success!\r\n\r\nWould you like to run this task automatically at the time you specify?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (!document->SaveBeforeScheduling(u"You need to save the dashboard project first.")) return;
  CreateTaskRequest(document, task);
}

}  // namespace

bool IsPublishedFile(const CFileDependency& file) { return !file.m_data.empty() && file.m_nSize > 0; }

bool CheckDependencyName(const CFileDependency& file, CString& error) {
  if (IsPlainFileName(file.m_strName)) return true;
  error = u"The embedded file \"" + pelmaris::core::LogValue(file.m_strName) + u"\" cannot be published: its name is not a plain file name";
  return false;
}

bool CheckPictureName(const CMyReport& report, CString& error) {
  if (IsPlainFileName(report.m_strImageFileName)) return true;
  error = u"Report \"" + pelmaris::core::LogValue(report.GetValue(IDS_NAME)) + u"\": the image file name \"" +
          pelmaris::core::LogValue(report.m_strImageFileName) + u"\" is not a plain file name";
  return false;
}

CString PicturePath(const CDashboardDoc& document, const CMyReport& report) {
  return document.m_strTempFolder + u"/" + report.m_strImageFileName;
}

bool RunTask(VariableMap& variables, CDashboardDoc* document, TaskMap& task, const CString& logPath, bool unattended) {
  const CString type = TaskValue(task, u"typetask");
  if (!EveryReportRenderedOrReport(*document, logPath, unattended)) return false;
  bool done = false;
  if (type == u"sendemail" || type == u"blogger") {
    done = MailBranch(variables, document, task, logPath, unattended);
  } else if (type == u"ftp") {
    done = FtpBranch(variables, document, task, logPath, unattended);
  } else if (type == u"copy") {
    done = CopyBranch(variables, document, task, logPath, unattended);
  } else {
    Report(u"Unknown task type: " + pelmaris::core::LogValue(type), logPath, unattended);
    return false;
  }
  if (done && !unattended) ClosingStep(document, task);
  return done;
}

CString GetSystemErrorText(int code) { return CString(std::string(std::strerror(code))); }

int RunCommandWithWait(const CDashboardServices& services, const CString& caption, const pelmaris::core::ProcessOptions& options,
                       bool unattended) {
  pelmaris::core::Process process;
  if (!process.Start(options)) return -1;
  return unattended ? process.Wait() : services.interactiveWaitRunner(caption, process);
}

CString FindCurlProgram() {
  const char* path = std::getenv("PATH");
  const CSplitArray folders(CString(path ? path : "/usr/bin:/bin"), u":");
  for (int i = 0; i < folders.GetSize(); ++i) {
    const CString candidate = folders[i] + u"/curl";
    if (!folders[i].IsEmpty() && ::access(candidate.ToUtf8().c_str(), X_OK) == 0) return candidate;
  }
  return CString();
}

bool CheckFtpFields(const TaskMap& task, const CString& destination, CString& error) {
  const std::pair<const char16_t*, CString> fields[] = {{u"FTP Server", TaskValue(task, u"server")},
                                                         {u"Port Number", TaskValue(task, u"port")},
                                                         {u"Username", TaskValue(task, u"username")},
                                                         {u"Password", TaskValue(task, u"password")},
                                                         {u"Destination File", destination}};
  for (const auto& [label, value] : fields) {
    if (!pelmaris::core::HasControlCharacter(value)) continue;
    // The value stays out of the text: the password is one of them.
    error = u"The FTP setting \"" + CString(label) + u"\" holds a line break or another control character.";
    return false;
  }
  return true;
}

CurlUpload BuildCurlUpload(const CString& curl, const TaskMap& task, const CString& localFile, const CString& remotePath) {
  CString url;
  CurlUpload upload = CurlToServer(curl, task, remotePath, url);
  if (!upload.error.IsEmpty()) return upload;
  upload.argv.insert(upload.argv.end(), {u"-T", localFile, u"--", url});
  return upload;
}

CurlUpload BuildCurlCommands(const CString& curl, const TaskMap& task, const std::vector<CString>& commands, const CString& remotePath) {
  CString url;
  CurlUpload upload = CurlToServer(curl, task, remotePath, url);
  if (!upload.error.IsEmpty()) return upload;
  // Asks for nothing but the commands (and, for a file, its size: curl fails when it is not there).
  upload.argv.push_back(u"-I");
  for (const auto& command : commands) upload.argv.insert(upload.argv.end(), {u"-Q", command});
  upload.argv.insert(upload.argv.end(), {u"--", url});
  return upload;
}
