#pragma once
// The publishing commands' settings in the profile ("SMTP", "FTP", "CopyToFolder") and the
// task maps built from them. The dialogs fill and return these structures.
#include <functional>

#include "dashboard/engine/MailSettings.h"
#include "dashboard/engine/RunTask.h"

// The public mail service the defaults name.
inline constexpr const char16_t* kPublicSmtpHost = u"smtp.gmail.com";
inline constexpr const char16_t* kPublicMailDomain = u"@gmail.com";
inline constexpr const char16_t* kNoReplyAddress = u"no-reply@pelmaris.invalid";

struct FtpSettings {
  CString server;
  CString port;
  bool ssl = false;
  bool uploadDependencies = false;
  CString username;
  CString password;
  CString destFile;
};

struct CopySettings {
  bool copyDependencies = false;
  CString destFile;
};

MailSettings LoadMailSettings(bool blogMode);
// Everything but the user name and password, as typed.
void SaveMailSettings(const MailSettings& settings, bool blogMode);
void SaveMailCredentials(const MailSettings& settings);
// The reply-to address the task uses; empty user name on the public service asks for the
// account (askAccount fills user name and password; false ends the command).
bool DeriveReplyTo(MailSettings& settings, const std::function<bool(CString& user, CString& password)>& askAccount, CString& replyTo);
TaskMap MailTaskMap(const MailSettings& settings, bool blogMode, const CString& replyTo);

FtpSettings LoadFtpSettings();
void SaveFtpSettings(const FtpSettings& settings);
TaskMap FtpTaskMap(const FtpSettings& settings);

CopySettings LoadCopySettings();
void SaveCopySettings(const CopySettings& settings);
TaskMap CopyTaskMap(const CopySettings& settings);
