/*
 * Keeps the mail, FTP and copy settings in the profile and turns them into the text maps that
 * describe a publishing task. A load function fills a structure, a save function writes it back
 * under the same keys, and a task map function copies it into a map without touching the profile.
 * For mail, DeriveReplyTo belongs before MailTaskMap, because it yields the reply-to address and
 * may fill in the account. Passwords go through the password store's functions, under the
 * section's name.
 */
#include "dashboard/engine/PublishSettings.h"

#include "dashboard/engine/PasswordStore.h"
#include "platform/core/profile.h"

namespace {

using pelmaris::core::GetProfileInt;
using pelmaris::core::GetProfileString;
using pelmaris::core::WriteProfileInt;
using pelmaris::core::WriteProfileString;

constexpr const char16_t* kSmtp = u"SMTP";
constexpr const char16_t* kFtp = u"FTP";
constexpr const char16_t* kCopy = u"CopyToFolder";

CString Flag(bool on) { return on ? u"1" : u"0"; }

}  // namespace

MailSettings LoadMailSettings(bool blogMode) {
  MailSettings s;
  if (!blogMode) s.subject = GetProfileString(kSmtp, u"Subject", u"[pelmarisvariable:projectname] - Pelmaris Dashboard");
  // Each mode keeps its recipient under a key of its own, so saving one does not overwrite the
  // other. The remaining keys are shared by both modes.
  s.to = GetProfileString(kSmtp, blogMode ? u"BloggerSecret" : u"to");
  s.sendMethod = GetProfileInt(kSmtp, u"SendMethod", 0);
  s.server = GetProfileString(kSmtp, u"server", kPublicSmtpHost);
  s.port = GetProfileString(kSmtp, u"port");
  // With nothing stored, mail starts with SSL on, while FTP starts with it off.
  s.ssl = GetProfileInt(kSmtp, u"ssl", 1) != 0;
  s.noAuthentication = GetProfileInt(kSmtp, u"NoAuthentication", 0) != 0;
  s.from = GetProfileString(kSmtp, u"from", u"Pelmaris Dashboard");
  s.replyTo = GetProfileString(kSmtp, u"replyto");
  s.username = GetProfileString(kSmtp, u"username");
  s.password = LoadProfilePassword(L"SMTP");
  return s;
}

void SaveMailSettings(const MailSettings& s, bool blogMode) {
  // Loading in blog mode leaves the subject empty, so writing it here would wipe the one stored
  // for ordinary mail.
  if (blogMode) {
    WriteProfileString(kSmtp, u"BloggerSecret", s.to.GetString());
  } else {
    WriteProfileString(kSmtp, u"Subject", s.subject.GetString());
    WriteProfileString(kSmtp, u"to", s.to.GetString());
  }
  WriteProfileInt(kSmtp, u"SendMethod", s.sendMethod);
  WriteProfileString(kSmtp, u"server", s.server.GetString());
  WriteProfileString(kSmtp, u"port", s.port.GetString());
  WriteProfileInt(kSmtp, u"ssl", s.ssl ? 1 : 0);
  WriteProfileInt(kSmtp, u"NoAuthentication", s.noAuthentication ? 1 : 0);
  WriteProfileString(kSmtp, u"from", s.from.GetString());
  WriteProfileString(kSmtp, u"replyto", s.replyTo.GetString());
}

// DeriveReplyTo changes the account only in the structure; it lasts beyond the run only when this
// is called afterwards.
void SaveMailCredentials(const MailSettings& s) {
  WriteProfileString(kSmtp, u"username", s.username.GetString());
  SaveProfilePassword(s.password.ToWide().c_str(), L"SMTP");
}

bool DeriveReplyTo(MailSettings& s, const std::function<bool(CString& user, CString& password)>& askAccount, CString& replyTo) {
  replyTo = s.replyTo;
  if (s.server == kPublicSmtpHost) {
    // Only a missing user name prompts; an empty password beside a given name does not. When the
    // prompt is refused, replyTo already holds the typed address.
    if (s.username.IsEmpty() && !askAccount(s.username, s.password)) return false;
    if (replyTo.IsEmpty()) replyTo = s.username;
    const int at = replyTo.Find(u'@');
    // An address without "@", or starting with it, gets the public domain appended: the user name
    // "reports" becomes "reports" plus kPublicMailDomain. One with "@" further on stays as it is.
    if (replyTo.IsEmpty() || at <= 0) replyTo += kPublicMailDomain;
  }
  // Applies only to other servers, since the branch above never leaves the address empty.
  if (replyTo.IsEmpty()) replyTo = kNoReplyAddress;
  return true;
}

// Takes the derived address as replyTo; s.replyTo, which holds what was typed, is not used here.
TaskMap MailTaskMap(const MailSettings& s, bool blogMode, const CString& replyTo) {
  TaskMap task;
  task.SetAt(u"subject", s.subject);
  task.SetAt(u"typetask", blogMode ? u"blogger" : u"sendemail");
  if (!blogMode) {
    CString method;
    method.Format(u"%d", s.sendMethod);
    task.SetAt(u"sendMethod", method);
  }
  task.SetAt(u"to", s.to);
  task.SetAt(u"server", s.server);
  task.SetAt(u"port", s.port);
  task.SetAt(u"ssl", Flag(s.ssl));
  task.SetAt(u"noAuthentication", Flag(s.noAuthentication));
  task.SetAt(u"from", s.from);
  task.SetAt(u"replyTo", replyTo);
  task.SetAt(u"username", s.username);
  task.SetAt(u"password", s.password);
  return task;
}

FtpSettings LoadFtpSettings() {
  FtpSettings s;
  s.server = GetProfileString(kFtp, u"server");
  s.port = GetProfileString(kFtp, u"port");
  s.ssl = GetProfileInt(kFtp, u"SSL", 0) != 0;
  s.uploadDependencies = GetProfileInt(kFtp, u"uploadDependencies", 0) != 0;
  s.username = GetProfileString(kFtp, u"username");
  s.password = LoadProfilePassword(L"FTP");
  // The bracketed variable in the default is loaded as plain text and reaches the task map
  // unexpanded.
  s.destFile = GetProfileString(kFtp, u"destFile", u"/[pelmarisvariable:projectname].htm");
  return s;
}

// Unlike the mail settings, the account is saved together with everything else.
void SaveFtpSettings(const FtpSettings& s) {
  WriteProfileString(kFtp, u"server", s.server.GetString());
  WriteProfileString(kFtp, u"port", s.port.GetString());
  WriteProfileInt(kFtp, u"SSL", s.ssl ? 1 : 0);
  WriteProfileInt(kFtp, u"uploadDependencies", s.uploadDependencies ? 1 : 0);
  WriteProfileString(kFtp, u"username", s.username.GetString());
  SaveProfilePassword(s.password.ToWide().c_str(), L"FTP");
  WriteProfileString(kFtp, u"destFile", s.destFile.GetString());
}

TaskMap FtpTaskMap(const FtpSettings& s) {
  TaskMap task;
  task.SetAt(u"typetask", u"ftp");
  task.SetAt(u"server", s.server);
  task.SetAt(u"port", s.port);
  task.SetAt(u"ssl", Flag(s.ssl));
  task.SetAt(u"uploadDependencies", Flag(s.uploadDependencies));
  task.SetAt(u"username", s.username);
  task.SetAt(u"password", s.password);
  task.SetAt(u"destFile", s.destFile);
  return task;
}

CopySettings LoadCopySettings() {
  CopySettings s;
  s.copyDependencies = GetProfileInt(kCopy, u"copyDependencies", 0) != 0;
  s.destFile = GetProfileString(kCopy, u"destFile");
  return s;
}

void SaveCopySettings(const CopySettings& s) {
  WriteProfileInt(kCopy, u"copyDependencies", s.copyDependencies ? 1 : 0);
  WriteProfileString(kCopy, u"destFile", s.destFile.GetString());
}

TaskMap CopyTaskMap(const CopySettings& s) {
  TaskMap task;
  task.SetAt(u"typetask", u"copy");
  // The task key differs from the profile key "copyDependencies", so the two cannot be swapped.
  task.SetAt(u"copyDependenciesToo", Flag(s.copyDependencies));
  task.SetAt(u"destFile", s.destFile);
  return task;
}
