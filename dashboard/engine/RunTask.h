#pragma once
// Publishing a rendered dashboard: copy to a folder, upload with the system curl, mail or
// blog through a generated CDO script. Interactive runs show failures in message boxes,
// unattended runs append them to the run log.
#include <utility>
#include <vector>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/MailScript.h"
#include "dashboard/engine/TaskValues.h"
#include "dashboard/engine/VariableMap.h"
#include "platform/core/process.h"

// Returns true when the task published everything (false also for an unknown task type).
bool RunTask(VariableMap& variables, CDashboardDoc* document, TaskMap& task, const CString& logPath, bool unattended);

CString GetSystemErrorText(int code);

// The child's exit code, or -1 when it could not be started. Interactive runs wait through the
// services' interactiveWaitRunner, unattended ones without it.
int RunCommandWithWait(const CDashboardServices& services, const CString& caption, const pelmaris::core::ProcessOptions& options,
                       bool unattended);

// A system program by its name, found on PATH; empty when there is none.
CString FindSystemProgram(const CString& name);
CString FindCurlProgram();

// curl's command for one connection and the config it reads on its standard input; empty error
// when the values are usable. bytes is what its uploads send, which the time it may take grows with.
struct CurlUpload {
  std::vector<CString> argv;
  std::string config;
  CString error;
  long long bytes = 0;
};
// Every FTP setting, the destination with its variables replaced, is free of control
// characters; error names the first that is not. Checked before the first transfer.
bool CheckFtpFields(const TaskMap& task, const CString& destination, CString& error);
// Every upload (local file, remote path) in one connection, in order, stopping at the first
// that fails. With a list file, the listing of folder (by listCommand) follows them into it.
CurlUpload BuildCurlUploads(const CString& curl, const TaskMap& task, const std::vector<std::pair<CString, CString>>& uploads,
                            const CString& folder = {}, const CString& listFile = {}, const CString& listCommand = u"MLSD");
// FTP commands alone. On the login folder ("/") they are relative to it, and one beginning with
// "*" may fail. On a file they run only when the file is there (curl ends with code 78 when it
// is not), each beginning with "-" and relative to the file's folder; on a folder (ending with
// "/"), each beginning with "-" is relative to that folder. curl stops at the first refused one
// ("QUOT string not accepted: " and the command, for those beginning with "-").
CurlUpload BuildCurlCommands(const CString& curl, const TaskMap& task, const std::vector<CString>& commands,
                             const CString& remotePath = u"/");
// The listing of a folder (ending with "/") by command ("MLSD", "LIST") into listFile.
CurlUpload BuildCurlListing(const CString& curl, const TaskMap& task, const CString& folder, const CString& listFile, const CString& command);
// What the server says of each file in turn (its time and size), stopping at the first it says
// is not there (code 78).
CurlUpload BuildCurlChecks(const CString& curl, const TaskMap& task, const std::vector<CString>& paths);
// String-table text of curl's exit code, or "Unknown error".
CString CurlExitText(int code);

// An embedded file goes out with the page when it holds data.
bool IsPublishedFile(const CFileDependency& file);
// It goes out only by a name that is a plain file name; error names it otherwise.
bool CheckDependencyName(const CFileDependency& file, CString& error);
// Publishing takes a chart's picture only by a name that is a plain file name; error names the
// report otherwise.
bool CheckPictureName(const CMyReport& report, CString& error);
// The picture as the render wrote it, once its name is checked.
CString PicturePath(const CMyReport& report);

// The mail script's lines ("sendemail" or "blogger") and, when asked, its mails; an error text
// when it cannot be made.
bool BuildMailScript(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, CStringArray& lines, CString& error,
                     std::vector<MailSend>* sends = nullptr);
// What a sent mail carried, for the run's log: the server, the recipients and the files, in
// lines of their own (no line end after the last).
CString MailSentText(const CDashboardDoc& document, const TaskMap& task);
