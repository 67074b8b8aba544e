#include "dashboard/engine/RunTask.h"
#include "platform/core/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "dashboard/engine/BackedUpCommit.h"
#include "dashboard/engine/HtmlTemplate.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/ReportRenderer.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/engine/TaskRequest.h"
#include "dashboard/engine/Variable.h"
#include "platform/core/file.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/private_file.h"
#include "platform/core/script_host_message.h"
#include "platform/core/split_array.h"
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

// The name a file of this run is kept under beside its destination, hidden.
CString BesideName(const CString& destination, const CString& run, const char16_t* suffix) {
  const int slash = destination.ReverseFind(u'/');
  return destination.Left(slash + 1) + u"." + destination.Mid(slash + 1) + u"." + run + suffix;
}

// The staged copies go in place by rename; a replaced file is kept by a second name (a hard
// link, so the page is never missing) or, where the folder takes none, by renaming it.
class CopyCommit final : public BackedUpCommit {
 public:
  CopyCommit(const std::vector<PublishedFile>& files, std::vector<std::unique_ptr<pelmaris::core::AtomicFile>>& staged)
      : m_files(files), m_staged(staged), m_run(CreateGuidString().Left(8)) {}

 private:
  // Where the staged copy goes: a link at the destination was followed when it was staged.
  std::string Target(std::size_t index) const { return m_staged[index]->GetFilePath().ToUtf8(); }

  Kept KeepOld(std::size_t index, CString& failure) override {
    struct stat info {};
    if (::lstat(Target(index).c_str(), &info) != 0 && errno == ENOENT) return Kept::nothing;
    const std::string backup = Backup(index).ToUtf8();
    if (::link(Target(index).c_str(), backup.c_str()) == 0 || ::rename(Target(index).c_str(), backup.c_str()) == 0) return Kept::backup;
    failure = CopyFailureText(m_files[index].source, m_files[index].destination, errno);
    return Kept::failed;
  }
  bool PutNew(std::size_t index, CString& failure) override {
    try {
      m_staged[index]->Commit();
      return true;
    } catch (const CFileException& error) {
      failure = CopyFailureText(m_files[index].source, m_files[index].destination, error.m_lOsError);
      return false;
    }
  }
  bool PutOldBack(std::size_t index) override {
    const std::string backup = Backup(index).ToUtf8();
    if (::rename(backup.c_str(), Target(index).c_str()) != 0) return false;
    ::unlink(backup.c_str());  // a rename between two links of one file leaves both
    return true;
  }
  bool RemoveNew(std::size_t index) override { return ::unlink(Target(index).c_str()) == 0; }
  void RemoveBackups(const std::vector<std::size_t>& indexes) override {
    // A backup left behind is a hidden file beside the right one; the published files are whole.
    for (const std::size_t index : indexes) ::unlink(Backup(index).ToUtf8().c_str());
  }
  CString RemoveUnplaced(std::size_t from) override {
    for (std::size_t index = from; index < m_staged.size(); ++index) m_staged[index].reset();
    return CString();
  }
  CString Destination(std::size_t index) const override { return m_files[index].destination; }
  CString Backup(std::size_t index) const override { return BesideName(CString(Target(index)), m_run, u".old"); }

  const std::vector<PublishedFile>& m_files;
  std::vector<std::unique_ptr<pelmaris::core::AtomicFile>>& m_staged;
  const CString m_run;
};

bool CopyBranch(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, const CString& logPath, bool unattended) {
  const CString destination = WithVariables(TaskValue(task, u"destFile"), variables);
  const bool withDependencies = IsOn(task, u"copyDependenciesToo");
  if (!EveryNameOrReport(*document, withDependencies, logPath, unattended)) return false;
  const std::vector<PublishedFile> files = FilesToPublish(*document, FolderPart(destination, u'/'), withDependencies, destination);
  // Every file is written beside its destination first; a failure drops them all, uncommitted,
  // and leaves the published page and pictures as they were.
  std::vector<std::unique_ptr<pelmaris::core::AtomicFile>> staged;
  CString failure;
  for (const auto& file : files) {
    staged.push_back(StageCopy(file.source, file.destination, failure));
    if (staged.back()) continue;
    // Dropped before the report: a message left open, or a run ended there, keeps no
    // temporary file in the published folder.
    staged.clear();
    Report(failure, logPath, unattended);
    return false;
  }
  if (!CopyCommit(files, staged).Run(files.size(), failure)) {
    Report(failure, logPath, unattended);
    return false;
  }
  // The log names the page first, as it always has.
  Note(u"Copied to \"" + pelmaris::core::LogValue(destination) + u"\"", logPath, unattended);
  for (size_t i = 0; i + 1 < files.size(); ++i) Note(u"Copied to \"" + pelmaris::core::LogValue(files[i].destination) + u"\"", logPath, unattended);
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
  return u"\r\nThe temporary files " + names + u" could not be removed from the FTP server " + ServerText(task) + u": " +
         pelmaris::core::LogValue(outcome.said);
}

CString FtpFailureText(const TaskMap& task, const PublishedFile& file, const CurlOutcome& outcome, bool renaming) {
  const CString cause = outcome.said.IsEmpty() ? CString() : u": " + pelmaris::core::LogValue(outcome.said);
  // Only the renames make curl fail on a quote command.
  if (renaming && outcome.code == 21) {
    return CurlExitText(outcome.code) + u"\r\nThe FTP server " + ServerText(task) + u" refused to rename the uploaded files into place" + cause;
  }
  return CurlExitText(outcome.code) + u"\r\nThe upload of \"" + pelmaris::core::LogValue(file.destination) + u"\" to the FTP server " +
         ServerText(task) + u" failed" + cause;
}

// curl's code when the file a command names is not there.
constexpr int kCurlRemoteFileNotFound = 78;

// The uploaded temporaries go in place by renames on the server, one curl run each, so that
// every step's outcome is known; a replaced file is kept by renaming it first.
class FtpCommit final : public BackedUpCommit {
 public:
  FtpCommit(const CString& curl, const TaskMap& task, const std::vector<PublishedFile>& files, const std::vector<CString>& temporaries,
            const CString& run, CDashboardDoc* document, bool unattended)
      : m_curl(curl), m_task(task), m_files(files), m_temporaries(temporaries), m_run(run), m_document(document), m_unattended(unattended) {}

 private:
  // Commands on one file that run only when it is there, by bare names from its folder.
  CurlOutcome OnFile(const CString& path, const std::vector<CString>& commands, const CString& caption) const {
    std::vector<CString> after;
    for (const auto& command : commands) after.push_back(u"-" + command);
    return RunCurl(BuildCurlCommands(m_curl, m_task, after, path), caption, m_document, m_unattended);
  }
  bool Rename(const CString& from, const CString& to, const CString& caption, CurlOutcome& outcome) const {
    outcome = OnFile(from, {u"RNFR " + BareName(from), u"RNTO " + BareName(to)}, caption);
    return outcome.code == 0;
  }

  Kept KeepOld(std::size_t index, CString& failure) override {
    CurlOutcome outcome;
    if (Rename(Destination(index), Backup(index), m_files[index].caption, outcome)) return Kept::backup;
    if (outcome.code == kCurlRemoteFileNotFound) return Kept::nothing;
    failure = FtpFailureText(m_task, m_files[index], outcome, true);
    return Kept::failed;
  }
  bool PutNew(std::size_t index, CString& failure) override {
    CurlOutcome outcome;
    if (Rename(m_temporaries[index], Destination(index), m_files[index].caption, outcome)) return true;
    failure = FtpFailureText(m_task, m_files[index], outcome, true);
    return false;
  }
  bool PutOldBack(std::size_t index) override {
    CurlOutcome outcome;
    return Rename(Backup(index), Destination(index), u"Putting back the files replaced...", outcome);
  }
  bool RemoveNew(std::size_t index) override {
    return OnFile(Destination(index), {u"DELE " + BareName(Destination(index))}, u"Putting back the files replaced...").code == 0;
  }
  void RemoveBackups(const std::vector<std::size_t>& indexes) override {
    std::vector<CString> backups;
    for (const std::size_t index : indexes) backups.push_back(Backup(index));
    // A backup left behind is a hidden file beside the right one; the published files are whole.
    RemoveTemporaries(m_curl, m_task, backups, m_document, m_unattended);
  }
  CString RemoveUnplaced(std::size_t from) override {
    // Never a name already renamed into place: the files before from.
    const std::vector<CString> left(m_temporaries.begin() + static_cast<std::ptrdiff_t>(from), m_temporaries.end());
    return RemoveTemporaries(m_curl, m_task, left, m_document, m_unattended);
  }
  CString Destination(std::size_t index) const override { return m_files[index].destination; }
  CString Backup(std::size_t index) const override { return BesideName(Destination(index), m_run, u".old"); }

  const CString& m_curl;
  const TaskMap& m_task;
  const std::vector<PublishedFile>& m_files;
  const std::vector<CString>& m_temporaries;
  const CString& m_run;
  CDashboardDoc* m_document;
  const bool m_unattended;
};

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
  const std::vector<PublishedFile> files = FilesToPublish(*document, FolderPart(slashed, u'/'), withDependencies, slashed);
  // Every file goes up under a temporary name first; a failure before all are up leaves the
  // published files as they were.
  const CString run = CreateGuidString().Left(8);
  std::vector<CString> temporaries;
  for (const auto& file : files) temporaries.push_back(BesideName(file.destination, run, u""));
  for (size_t i = 0; i < files.size(); ++i) {
    const CurlOutcome outcome = RunCurl(BuildCurlUpload(curl, task, files[i].source, temporaries[i]), files[i].caption, document, unattended);
    if (outcome.code == 0) continue;
    // A transfer that sent bytes may have left part of its file behind.
    const std::vector<CString> left(temporaries.begin(), temporaries.begin() + static_cast<std::ptrdiff_t>(i) + (outcome.sent > 0 ? 1 : 0));
    Report(FtpFailureText(task, files[i], outcome, false) + RemoveTemporaries(curl, task, left, document, unattended), logPath, unattended);
    return false;
  }
  CString failure;
  if (!FtpCommit(curl, task, files, temporaries, run, document, unattended).Run(files.size(), failure)) {
    Report(failure, logPath, unattended);
    return false;
  }
  for (const auto& file : files) {
    Note(u"Uploaded \"" + pelmaris::core::LogValue(file.destination) + u"\" to the FTP server " + ServerText(task), logPath, unattended);
  }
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
  if (!BuildMailScript(variables, document, task, lines, error)) {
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
  CString text = StripScriptError(ReadTextFile(sendLog, u"Unicode"), script);
  if (text.IsEmpty()) text.Format(u"the mail script ended with exit code %d.", code);
  Report(u"The mail could not be sent: " + text, logPath, unattended);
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

std::unique_ptr<pelmaris::core::AtomicFile> StageCopy(const CString& source, const CString& destination, CString& failure) {
  // A folder, or no name at all, takes no file; found now, before anything is in place, rather
  // than when the renames have begun.
  if (destination.IsEmpty() || IsFolder(destination)) {
    failure = CopyFailureText(source, destination, destination.IsEmpty() ? ENOENT : EISDIR);
    return nullptr;
  }
  // A link at the destination takes the copy at its target, as cp writes through it: replacing
  // the link would leave the file it names as it was.
  CString target = destination;
  if (!FollowLink(target)) {
    failure = CopyFailureText(source, destination, errno);
    return nullptr;
  }
  try {
    CFile in(source, CFile::modeRead | CFile::typeBinary);
    auto out = std::make_unique<pelmaris::core::AtomicFile>(target);
    std::vector<char> buffer(64 * 1024);
    while (const unsigned got = in.Read(buffer.data(), static_cast<unsigned>(buffer.size()))) out->Write(buffer.data(), got);
    return out;
  } catch (const CFileException& error) {
    failure = CopyFailureText(source, destination, error.m_lOsError);
    return nullptr;
  }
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
