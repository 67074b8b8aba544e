/*
 * Publishes the last rendered page by mail, by copying or by FTP. Every command takes the same
 * path: check the page, offer the variable names, load the stored settings, ask the user, save the
 * answer, turn it into a task map and run it. Cancelling the settings dialog ends the command
 * before anything is saved. Mail and blog publishing share one function and differ in a flag, and
 * they may need a second dialog for the reply address.
 */
#include "dashboard/shell/PublishCommands.h"

#include <unistd.h>

#include <filesystem>

#include "dashboard/engine/PublishSettings.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/shell/CopyToFolderDlg.h"
#include "dashboard/shell/FTPDlg.h"
#include "dashboard/shell/GmailDlg.h"
#include "dashboard/shell/SendEmailDlg.h"
#include "platform/core/ui_services.h"
#include "platform/core/whole_path.h"

namespace {

bool PageIsRendered(const CDashboardDoc& document) {
  std::error_code error;
  // A missing page sets error and an empty one gives size 0; both are reported as an empty report.
  const auto size = std::filesystem::file_size(std::filesystem::path((document.m_strTempFolder + u"/result.htm").ToUtf8()), error);
  if (!error && size > 0) return true;
  AfxMessageBox(u"This report is empty.");
  return false;
}

void GiveVariableNames(const CDashboardDoc& document, CVariableMenuDlg& dlg) {
  for (int i = 0; i < document.m_arrVariables.GetSize(); ++i) dlg.m_arrVariableNames.Add(document.m_arrVariables[i]->m_strName);
}

// The task publishes the page of the last render; the variables are evaluated afresh.
void RunInteractiveTask(CDashboardDoc& document, TaskMap& task, const char16_t* logName) {
  VariableMap variables;
  document.BuildVariableMap(variables);
  // The check has to follow BuildVariableMap; when it fails, the task is not started and the log
  // of the previous run stays.
  if (!document.VariablesWorkedOutOrReport()) return;
  // Each kind of command has its own log name, and the old file is deleted so that its lines are
  // not taken for those of this run.
  const CString logPath = document.m_strTempFolder + logName;
  ::unlink(logPath.ToUtf8().c_str());
  RunTask(variables, &document, task, logPath, false);
}

// Handed to DeriveReplyTo as a callback. False means that the user cancelled, and user and
// password are then left untouched.
bool AskPublicAccount(CString& user, CString& password) {
  CGmailDlg dlg;
  if (RunModal(dlg) != IDOK) return false;
  user = dlg.m_strUsername;
  password = dlg.m_strPassword;
  return true;
}

}  // namespace

void OnSendViaEmail(CDashboardDoc& document) { SendByEmail(document, false); }

void OnPublishToBlogger(CDashboardDoc& document) { SendByEmail(document, true); }

void SendByEmail(CDashboardDoc& document, bool blogMode) {
  if (!PageIsRendered(document)) return;
  CSendEmailDlg dlg(blogMode);
  GiveVariableNames(document, dlg);
  dlg.m_strCaption = blogMode ? u"Publish to Blogger" : u"Send via Email";
  dlg.m_strRecipientsLabel = blogMode ? u"Blogger's secret email address:" : u"Send To (email addresses separated by commas):";
  dlg.m_settings = LoadMailSettings(blogMode);
  if (RunModal(dlg) != IDOK) return;
  MailSettings& settings = dlg.m_settings;
  // Saved before the reply address is worked out: if that step fails, the settings are kept but
  // SaveMailCredentials is not reached.
  SaveMailSettings(settings, blogMode);
  CString replyTo;
  if (!DeriveReplyTo(settings, AskPublicAccount, replyTo)) return;
  SaveMailCredentials(settings);
  TaskMap task = MailTaskMap(settings, blogMode, replyTo);
  RunInteractiveTask(document, task, u"/send.log");
}

void OnCopyToFolder(CDashboardDoc& document) {
  if (!PageIsRendered(document)) return;
  CCopyToFolderDlg dlg;
  GiveVariableNames(document, dlg);
  dlg.m_settings = LoadCopySettings();
  if (RunModal(dlg) != IDOK) return;
  // Made whole before saving, so that the stored setting and the task name the same file.
  dlg.m_settings.destFile = pelmaris::core::WholeDestination(dlg.m_settings.destFile);
  SaveCopySettings(dlg.m_settings);
  TaskMap task = CopyTaskMap(dlg.m_settings);
  RunInteractiveTask(document, task, u"/copy.log");
}

void OnUploadViaFtp(CDashboardDoc& document) {
  if (!PageIsRendered(document)) return;
  CFTPDlg dlg;
  GiveVariableNames(document, dlg);
  dlg.m_settings = LoadFtpSettings();
  if (RunModal(dlg) != IDOK) return;
  SaveFtpSettings(dlg.m_settings);
  TaskMap task = FtpTaskMap(dlg.m_settings);
  RunInteractiveTask(document, task, u"/ftp.log");
}

// True says that the id belongs here, not that something was published: a cancelled dialog gives
// true as well.
bool RunPublishCommand(CDashboardDoc& document, UINT id) {
  switch (id) {
    case ID_SEND_VIA_EMAIL: OnSendViaEmail(document); return true;
    case ID_PUBLISH_TO_BLOGGER: OnPublishToBlogger(document); return true;
    case ID_COPY_TO_FOLDER: OnCopyToFolder(document); return true;
    case ID_UPLOAD_VIA_FTP: OnUploadViaFtp(document); return true;
    default: return false;
  }
}
