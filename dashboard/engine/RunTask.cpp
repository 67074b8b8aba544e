#include "dashboard/engine/RunTask.h"
#include "platform/core/program_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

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
bool EveryPictureNameOrReport(const CDashboardDoc& document, const CString& logPath, bool unattended) {
  CString error;
  for (const auto& report : document.m_arrReports) {
    if (!IsChartReport(*report) || CheckPictureName(*report, error)) continue;
    Report(error, logPath, unattended);
    return false;
  }
  return true;
}

bool CopyAndNote(const CString& source, const CString& destination, const CString& logPath, bool unattended) {
  if (!CopyFileOrReport(source, destination, logPath, unattended)) return false;
  Note(u"Copied to \"" + pelmaris::core::LogValue(destination) + u"\"", logPath, unattended);
  return true;
}

bool CopyBranch(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, const CString& logPath, bool unattended) {
  const CString destination = WithVariables(TaskValue(task, u"destFile"), variables);
  const CString folder = FolderPart(destination, u'/');
  if (!EveryPictureNameOrReport(*document, logPath, unattended)) return false;
  // The page goes first: a destination that cannot take it (a folder, say) gets nothing else,
  // and nothing lands in the folder around it.
  if (!CopyAndNote(document->m_strTempFolder + u"/result.htm", destination, logPath, unattended)) return false;
  for (const auto& report : document->m_arrReports) {
    if (!IsChartReport(*report)) continue;
    if (!CopyAndNote(PicturePath(*document, *report), folder + report->m_strImageFileName, logPath, unattended)) return false;
  }
  if (!IsOn(task, u"copyDependenciesToo")) return true;
  for (const auto& file : document->m_arrFileDependencies) {
    if (!IsPublishedFile(*file)) continue;
    if (!CopyAndNote(document->m_strTempFolder + u"/" + file->m_strName, folder + file->m_strName, logPath, unattended)) return false;
  }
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

bool FtpUpload(const CString& curl, const TaskMap& task, const CString& local, const CString& remote, const CString& caption,
               CDashboardDoc* document, const CString& logPath, bool unattended) {
  const CurlUpload upload = BuildCurlUpload(curl, task, local, remote);
  if (!upload.error.IsEmpty()) {
    Report(upload.error, logPath, unattended);
    return false;
  }
  pelmaris::core::ProcessOptions options;
  options.argv = upload.argv;
  options.stdin_text = upload.config;
  options.stdout_file = document->m_strTempFolder + u"/curl.log";
  options.stderr_to_stdout = true;
  const int code = RunCommandWithWait(document->GetServices(), caption, options, unattended);
  if (code != 0) {
    Report(CurlExitText(code), logPath, unattended);
    return false;
  }
  CString server = TaskValue(task, u"server");
  if (!TaskPort(task).IsEmpty()) server += u":" + TaskPort(task);
  Note(u"Uploaded \"" + pelmaris::core::LogValue(remote) + u"\" to the FTP server " + pelmaris::core::LogValue(server), logPath, unattended);
  return true;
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
  if (!EveryPictureNameOrReport(*document, logPath, unattended)) return false;
  CString curl = FindCurlProgram();
  if (curl.IsEmpty()) {
    // Unattended runs go on: the failed start is then reported like any curl failure.
    curl = u"curl";
    Report(u"Could not find curl:\r\n" + curl, logPath, unattended);
    if (!unattended) return false;
  }
  const CString folder = FolderPart(slashed, u'/');
  for (int i = 0; i < document->m_arrReports.GetSize(); ++i) {
    const CMyReport& report = *document->m_arrReports[i];
    if (!IsChartReport(report)) continue;
    const CString caption = u"Uploading " + report.GetValue(IDS_NAME) + u"...";
    if (!FtpUpload(curl, task, PicturePath(*document, report), folder + report.m_strImageFileName, caption, document, logPath, unattended)) {
      return false;
    }
  }
  if (IsOn(task, u"uploadDependencies")) {
    for (int i = 0; i < document->m_arrFileDependencies.GetSize(); ++i) {
      const CFileDependency& file = *document->m_arrFileDependencies[i];
      if (!IsPublishedFile(file)) continue;
      if (!FtpUpload(curl, task, document->m_strTempFolder + u"/" + file.m_strName, folder + file.m_strName,
                     u"Uploading " + file.m_strName + u"...", document, logPath, unattended)) {
        return false;
      }
    }
  }
  return FtpUpload(curl, task, document->m_strTempFolder + u"/result.htm", slashed, u"Uploading dashboard...", document, logPath, unattended);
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
  if (document->GetPathName().IsEmpty()) {
    if (AfxMessageBox(u"You need to save the dashboard project first.", MB_OKCANCEL) != IDOK) return;
    if (!document->DoFileSave()) return;
  }
  CreateTaskRequest(document, task);
}

}  // namespace

bool IsPublishedFile(const CFileDependency& file) { return !file.m_data.empty() && file.m_nSize > 0 && IsPlainFileName(file.m_strName); }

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

bool CopyFileOrReport(const CString& source, const CString& destination, const CString& logPath, bool unattended) {
  std::error_code error;
  std::filesystem::copy_file(std::filesystem::path(source.ToUtf8()), std::filesystem::path(destination.ToUtf8()),
                             std::filesystem::copy_options::overwrite_existing, error);
  if (!error) return true;
  CString text;
  text.Format(u"Could not copy\r\n\r\n\"%s\"\r\n\r\nto\r\n\r\n\"%s\" \r\n\r\nerror %d: ", pelmaris::core::LogValue(source).GetString(),
              pelmaris::core::LogValue(destination).GetString(), error.value());
  Report(text + GetSystemErrorText(error.value()), logPath, unattended);
  return false;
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
  CString url = IsOn(task, u"ssl") ? u"ftps://" : u"ftp://";
  url += server;
  if (!port.IsEmpty()) url += u":" + port;
  url += EncodePath(remotePath);
  upload.argv = {curl, u"-sS", u"-K", u"-", u"-T", localFile, u"--", url};
  return upload;
}
