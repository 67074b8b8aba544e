/*
 * Carries out a dashboard's publishing task by mail, FTP upload or file copy, and builds the curl
 * commands for the FTP work. RunTask refuses a document with a failed report, then picks the
 * branch by the task's type. The copy and FTP branches check destination and file names before
 * they hand the list of files to PublishCopies or PublishUploads; the mail branch writes a script
 * and runs it. Failures and remarks go to the log in an unattended run and to a message box
 * otherwise. The curl builders share CurlToServer and return a command whose error text, when set,
 * means that it must not be run.
 */
#include "dashboard/engine/RunTask.h"
#include "platform/core/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "dashboard/engine/AppendToLog.h"
#include "dashboard/engine/CopyCommit.h"
#include "dashboard/engine/FtpCommit.h"
#include "dashboard/engine/HtmlTemplate.h"
#include "dashboard/engine/PublishingTurn.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/engine/SiteFiles.h"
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

// Any text other than "1" counts as off.
bool IsOn(const TaskMap& task, const char16_t* key) { return TaskValue(task, key) == u"1"; }

// An unattended run has nobody to close a message box, which would hold it up for good.
void Report(const CString& text, const CString& logPath, bool unattended) {
  if (unattended) {
    AppendToLog(logPath, text + u"\r\n");
  } else {
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
}

// The separator stays, so a file name can be appended directly: "/srv/site/index.htm" gives
// "/srv/site/". A path without one gives an empty folder.
CString FolderPart(const CString& path, char16_t separator) {
  const int slash = path.ReverseFind(separator);
  return slash < 0 ? CString() : path.Left(slash + 1);
}

// A report whose last render failed has no page or picture worth publishing.
bool EveryReportRenderedOrReport(const CDashboardDoc& document, const CString& logPath, bool unattended) {
  // The first failed report ends the check and is the one named.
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
    // Table reports are passed over: they are part of the page and have no picture file to name.
    if (!IsChartReport(*report) || CheckPictureName(*report, error)) continue;
    Report(error, logPath, unattended);
    return false;
  }
  for (const auto& file : document.m_arrFileDependencies) {
    // A dependency that will not be published cannot block the run by its name.
    if (!withDependencies || !IsPublishedFile(*file) || CheckDependencyName(*file, error)) continue;
    Report(error, logPath, unattended);
    return false;
  }
  return true;
}

// A control character would become part of a file name (a script variable's value ends in a
// line break): refused before anything is placed, naming the variable that brought it.
bool CopyDestinationOrReport(const CString& setting, const CString& destination, const VariableMap& variables, const CString& logPath,
                             bool unattended) {
  // The caller passes the setting as well as the destination, because the variable tags are gone
  // from the latter and are needed below to find the culprit.
  if (!pelmaris::core::HasControlCharacter(destination)) return true;
  CString from;
  for (const auto& [name, value] : variables) {
    // Both must hold: the value has a control character and the setting uses the variable. For
    // "/srv/[pelmarisvariable:day]/index.htm" with a day ending in a line break, the text names
    // "day"; other variables with line breaks are not blamed. A control character typed into the
    // setting itself leaves the list empty.
    if (pelmaris::core::HasControlCharacter(value) && setting.Find(CString(u"[pelmarisvariable:") + name + u"]") >= 0) {
      from += (from.IsEmpty() ? u" (from the variable \"" : u", \"") + pelmaris::core::LogValue(name) + u"\"";
    }
  }
  if (!from.IsEmpty()) from += u")";
  Report(u"The destination \"" + pelmaris::core::LogValue(destination) + u"\" holds a line break or another control character" + from +
             u"; nothing was copied.",
         logPath, unattended);
  return false;
}

bool CopyBranch(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, const CString& logPath, bool unattended) {
  const CString destination = WithVariables(TaskValue(task, u"destFile"), variables);
  if (!CopyDestinationOrReport(TaskValue(task, u"destFile"), destination, variables, logPath, unattended)) return false;
  const bool withDependencies = IsOn(task, u"copyDependenciesToo");
  if (!EveryNameOrReport(*document, withDependencies, logPath, unattended)) return false;
  const CString folder = FolderPart(destination, u'/');
  // Built from the destination with its variables filled in, as are the folder and the list of
  // files.
  const SiteFiles site(*document, folder, withDependencies, destination);
  const std::vector<PublishedFile>& files = site.Files();
  const CString leftOut = site.LeftOut(u"published");
  // Every file is written beside its destination first; a failure removes them and leaves the
  // published page and pictures as they were. The report comes once nothing of the run is left:
  // a message left open, or a run ended there, keeps no file of the run in the folder.
  CString text;
  if (!PublishCopies(files, folder.ToUtf8(), document, unattended, text)) {
    Report(text + leftOut, logPath, unattended);
    return false;
  }
  // The log names the page first, as it always has.
  Note(u"Copied to \"" + pelmaris::core::LogValue(destination) + u"\"", logPath, unattended);
  // Stops one short, as the last entry is the page noted above. Adding 1 to i, rather than taking
  // 1 from the size, keeps an empty list from wrapping round to a huge count.
  for (size_t i = 0; i + 1 < files.size(); ++i) Note(u"Copied to \"" + pelmaris::core::LogValue(files[i].destination) + u"\"", logPath, unattended);
  // The published files are whole; what stays beside them, or out, is named.
  text = leftOut + text;
  // The remarks start with a two-character separator, which parts them from a failure text before
  // them. Here nothing comes before, so it is cut off.
  if (!text.IsEmpty()) Report(text.Mid(2), logPath, unattended);
  return true;
}

// A value in curl's config syntax: quoted, with backslash and double quote escaped.
std::string ConfigQuote(const CString& text) {
  std::string out = "\"";
  for (char c : text.ToUtf8()) {
    // The text a"b\c becomes "a\"b\\c". Line breaks are not handled here: CurlToServer refuses
    // control characters before it quotes.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Encodes the parts between slashes one by one, so the slashes still divide folders: "/my
// site/a.htm" gives "/my%20site/a.htm".
CString EncodePath(const CString& path) {
  CString out;
  int start = 0;
  // The end itself is included: for "/a/" the last pass adds an empty part, and start then lies
  // beyond the length and ends the loop.
  while (start <= path.GetLength()) {
    int slash = path.Find(u'/', start);
    if (slash < 0) slash = path.GetLength();
    out += pelmaris::core::PercentEncode(path.Mid(start, slash - start));
    if (slash < path.GetLength()) out += u"/";
    start = slash + 1;
  }
  return out;
}

bool FtpBranch(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, const CString& logPath, bool unattended) {
  // Every setting is checked before the first transfer, so a refused one uploads nothing.
  const CString destination = WithVariables(TaskValue(task, u"destFile"), variables);
  CString error;
  // Comes before the path check, so a control character is reported with the label of its setting.
  if (!CheckFtpFields(task, destination, error)) {
    Report(error, logPath, unattended);
    return false;
  }
  CString slashed = destination;
  // A destination typed with backslashes is accepted; from here on the slashed form is used for
  // the folder, the files and the log.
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
  const SiteFiles site(*document, folder, withDependencies, slashed);
  const std::vector<PublishedFile>& files = site.Files();
  const CString leftOut = site.LeftOut(u"uploaded");
  CString text;
  if (!PublishUploads(curl, task, files, folder, document, unattended, text)) {
    Report(text + leftOut, logPath, unattended);
    return false;
  }
  // Logged after the whole upload has succeeded, so a failed run leaves no line claiming that a
  // file was uploaded.
  for (const auto& file : files) {
    Note(u"Uploaded \"" + pelmaris::core::LogValue(file.destination) + u"\" to the FTP server " + ServerText(task), logPath, unattended);
  }
  text = leftOut + text;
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
  // A refusal returns with the error set and argv still empty; callers test the error before they
  // use the rest.
  if (!CheckServerAndPort(server, port, upload.error)) return upload;
  // The config is read line by line, so a line break in either value could start an option of its
  // own.
  if (pelmaris::core::HasControlCharacter(user) || pelmaris::core::HasControlCharacter(password)) {
    upload.error = u"The user name or password holds a line break.";
    return upload;
  }
  if (!IsServerPath(remotePath)) {
    upload.error = NotAServerPathText(remotePath);
    return upload;
  }
  // The password goes into the config text and not into argv, where other users of the machine
  // could read it in the process list. Without a user name no user line is written, and curl logs
  // in anonymously.
  if (!user.IsEmpty()) upload.config = "user = " + ConfigQuote(user + u":" + password) + "\n";
  url = IsOn(task, u"ssl") ? u"ftps://" : u"ftp://";
  url += server;
  if (!port.IsEmpty()) url += u":" + port;
  url += EncodePath(remotePath);
  // "-K -" makes curl read the config from its standard input, so whoever starts the command must
  // feed upload.config to it. "-sS" hides the progress meter but keeps error messages.
  upload.argv = {curl, u"-sS", u"-K", u"-"};
  return upload;
}

// Writes the script as UTF-16LE with its mark, readable by this user only.
bool WriteScript(const CString& path, const CStringArray& lines) {
  std::string bytes = "\xFF\xFE";
  for (int i = 0; i < lines.GetSize(); ++i) bytes += pelmaris::core::Utf16ToUtf16LeBytes((lines[i] + u"\r\n").Str());
  // An earlier script is removed first, so that the file is created anew with its own permissions.
  pelmaris::core::RemoveFileIfAny(path);
  return pelmaris::core::WriteNewPrivateFile(path, bytes);
}

// The host's reason without the script's position; other output as it stands.
CString StripScriptError(const CString& output, const CString& scriptPath) {
  const auto message = pelmaris::core::ParseScriptHostMessage(output, scriptPath);
  // Without a position the output is not taken for a script error and is kept whole.
  CString text = message && message->has_position ? message->text : output;
  text.Trim();
  // The user sent a mail; that a script ran underneath is no part of the reason.
  const CString runtime_error = u"VBScript runtime error:";
  // "VBScript runtime error: Mailbox full" becomes "Mailbox full".
  if (text.Left(runtime_error.GetLength()) == runtime_error) text = text.Mid(runtime_error.GetLength()).Trim();
  return text;
}

bool MailBranch(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, const CString& logPath, bool unattended) {
  CStringArray lines;
  CString error;
  std::vector<MailSend> sends;
  // Also fills sends, which is used after a failure to relate the line where the script stopped to
  // a mail.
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
  // The log was deleted just before, so appending starts from nothing and the text read below
  // comes from this run.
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
  // 1 is the code for a sent mail; 0, the usual code for success, is treated as a failure like any
  // other.
  if (code == 1) {
    Note(MailSentText(*document, task), logPath, unattended);
    return true;
  }
  const CString output = ReadTextFile(sendLog, u"Unicode");
  CString text = StripScriptError(output, script);
  // A script that ended without output still gives a reason, with its exit code.
  if (text.IsEmpty()) text.Format(u"the mail script ended with exit code %d.", code);
  const auto stop = pelmaris::core::ParseScriptHostMessage(output, script);
  Report(MailFailureText(task, sends, stop && stop->has_position ? stop->line : 0, text), logPath, unattended);
  return false;
}

// Runs after the task has succeeded, so a "no" or a declined save just ends it without a request,
// and the task still counts as done. The save comes first, as the request is made from the
// document.
void ClosingStep(CDashboardDoc* document, const TaskMap& task) {
  if (AfxMessageBox(u"Success!\r\n\r\nWould you like to run this task automatically at the time you specify?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (!document->SaveBeforeScheduling(u"You need to save the dashboard project first.")) return;
  CreateTaskRequest(document, task);
}

}  // namespace

// Data and recorded size must both be there; an entry with just one of them is neither checked by
// name nor published.
bool IsPublishedFile(const CFileDependency& file) { return !file.m_data.empty() && file.m_nSize > 0; }

// Both tests are needed: the name must be plain, and it must also be one that a run can write into
// its record, without control characters or line separators.
bool CheckDependencyName(const CFileDependency& file, CString& error) {
  if (IsPlainFileName(file.m_strName) && PublishingTurn::IsPublishableName(file.m_strName)) return true;
  error = u"The embedded file \"" + pelmaris::core::LogValue(file.m_strName) + u"\" cannot be published: its name is not a plain file name";
  return false;
}

// Tests the name with its extension as the last render stored it, so the document must have been
// rendered before.
bool CheckPictureName(const CMyReport& report, CString& error) {
  if (IsPlainFileName(report.m_strImageFileName) && PublishingTurn::IsPublishableName(report.m_strImageFileName)) return true;
  error = u"Report \"" + pelmaris::core::LogValue(report.GetValue(IDS_NAME)) + u"\": the image file name \"" +
          pelmaris::core::LogValue(report.m_strImageFileName) + u"\" is not a plain file name";
  return false;
}

CString PicturePath(const CMyReport& report) { return report.m_strImagePath; }

bool RunTask(VariableMap& variables, CDashboardDoc* document, TaskMap& task, const CString& logPath, bool unattended) {
  const CString type = TaskValue(task, u"typetask");
  // Comes before the type is looked at, so one failed report stops mail, FTP and copy alike.
  if (!EveryReportRenderedOrReport(*document, logPath, unattended)) return false;
  bool done = false;
  // Both types are sent as mail and differ in what is built from the task, not in this path.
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
  // The offer to schedule needs someone to answer it and a task that has just worked.
  if (done && !unattended) ClosingStep(document, task);
  return done;
}

CString GetSystemErrorText(int code) { return CString(std::string(std::strerror(code))); }

// Gives -1 when the command could not be started, otherwise the exit code or what the interactive
// runner returned.
int RunCommandWithWait(const CDashboardServices& services, const CString& caption, const pelmaris::core::ProcessOptions& options,
                       bool unattended) {
  pelmaris::core::Process process;
  if (!process.Start(options)) return -1;
  if (unattended) return process.Wait();
  const int code = services.interactiveWaitRunner(caption, process);
  // The wait was ended before the command: it stops here, so that nothing it does outlasts
  // what the caller goes on to do.
  if (process.IsRunning()) {
    process.Terminate();
    // Terminate only asks for the end; waiting makes sure that the process is gone before the
    // caller touches the same files.
    process.Wait();
  }
  return code;
}

// The first match in the order of PATH wins, and without PATH the two usual folders are searched.
// An empty entry, which a shell reads as the current folder, is skipped: "/opt/bin::/usr/bin"
// tries /opt/bin and then /usr/bin. An empty result means not found.
CString FindSystemProgram(const CString& name) {
  const char* path = std::getenv("PATH");
  const CSplitArray folders(CString(path ? path : "/usr/bin:/bin"), u":");
  for (int i = 0; i < folders.GetSize(); ++i) {
    const CString candidate = folders[i] + u"/" + name;
    if (!folders[i].IsEmpty() && ::access(candidate.ToUtf8().c_str(), X_OK) == 0) return candidate;
  }
  return CString();
}

CString FindCurlProgram() { return FindSystemProgram(u"curl"); }

// The destination is passed in with its variables filled in, as a variable's value can bring the
// line break. The first unfit setting ends the check.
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

// Puts all uploads, and a listing of the folder if listFile is given, into one curl run. One
// refused path refuses the whole command: its error is returned with an empty argv, and nothing
// half built gets out.
CurlUpload BuildCurlUploads(const CString& curl, const TaskMap& task, const std::vector<std::pair<CString, CString>>& uploads,
                            const CString& folder, const CString& listFile, const CString& listCommand) {
  CurlUpload command;
  for (const auto& [localFile, remotePath] : uploads) {
    CString url;
    const CurlUpload start = CurlToServer(curl, task, remotePath, url);
    if (!start.error.IsEmpty()) return start;
    if (command.argv.empty()) {
      // The first upload supplies the program, the options and the login; the later ones add just
      // their file and URL, since all go to the same task's server.
      command = start;
      // Without it curl goes on after a failed transfer, and its exit code could be that of a
      // later one that worked. With it, a failure of the second of three files ends the run there.
      command.argv.push_back(u"--fail-early");
    }
    command.argv.insert(command.argv.end(), {u"-T", localFile, u"--url", url});
    struct stat info {};
    // The sum of the local sizes. A file that cannot be examined adds nothing here and is left for
    // curl to report.
    if (::stat(localFile.ToUtf8().c_str(), &info) == 0) command.bytes += info.st_size;
    // curl pairs each output with a URL in order: the listing's must come last.
    if (!listFile.IsEmpty()) command.argv.insert(command.argv.end(), {u"-o", u"/dev/null"});
  }
  // Without uploads the command stays empty, even when a listing was asked for.
  if (listFile.IsEmpty() || command.argv.empty()) return command;
  CString url;
  const CurlUpload start = CurlToServer(curl, task, folder, url);
  if (!start.error.IsEmpty()) return start;
  // Two uploads and a listing thus give the outputs /dev/null, /dev/null and listFile, in the
  // order of their URLs.
  command.argv.insert(command.argv.end(), {u"-X", listCommand, u"-o", listFile, u"--url", url});
  return command;
}

CurlUpload BuildCurlCommands(const CString& curl, const TaskMap& task, const std::vector<CString>& commands, const CString& remotePath) {
  CString url;
  CurlUpload upload = CurlToServer(curl, task, remotePath, url);
  if (!upload.error.IsEmpty()) return upload;
  // Asks for nothing but the commands (and, for a file, its size: curl fails when it is not there).
  upload.argv.push_back(u"-I");
  // curl sends these in the order given and before the request itself, so commands that belong
  // together, such as RNFR and RNTO, stay a pair.
  for (const auto& command : commands) upload.argv.insert(upload.argv.end(), {u"-Q", command});
  upload.argv.insert(upload.argv.end(), {u"--", url});
  return upload;
}

CurlUpload BuildCurlListing(const CString& curl, const TaskMap& task, const CString& folder, const CString& listFile, const CString& command) {
  CString url;
  CurlUpload listing = CurlToServer(curl, task, folder, url);
  if (!listing.error.IsEmpty()) return listing;
  // "-X" replaces the listing command curl would send by itself, and the answer goes to listFile
  // instead of standard output.
  listing.argv.insert(listing.argv.end(), {u"-X", command, u"-o", listFile, u"--", url});
  return listing;
}

// Asks about all paths in one curl run, without fetching them. Because the run stops at the first
// failure, a success speaks for every path. An empty list gives an empty argv, so there is nothing
// to start.
CurlUpload BuildCurlChecks(const CString& curl, const TaskMap& task, const std::vector<CString>& paths) {
  CurlUpload command;
  for (const auto& path : paths) {
    CString url;
    const CurlUpload start = CurlToServer(curl, task, path, url);
    if (!start.error.IsEmpty()) return start;
    if (command.argv.empty()) {
      command = start;
      command.argv.insert(command.argv.end(), {u"-I", u"--fail-early"});
    }
    command.argv.insert(command.argv.end(), {u"--url", url});
  }
  return command;
}
