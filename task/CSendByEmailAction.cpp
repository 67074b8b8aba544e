/*
 * Names, stores and loads a mail action, and exchanges its settings with the form the mail dialogs
 * edit. The base class handles its target first, then the fields here pass through the archive in
 * one order both ways; a change to one list without the other would misread files.
 */
#include "task/CSendByEmailAction.h"

CString CSendByEmailAction::GetName() const {
  return blogger ? u"Publish Dashboard To Blogger" : u"Send Dashboard by Email";
}

void CSendByEmailAction::SerializeFields(CArchive& ar, std::uint32_t version) {
  CTaskAction::SerializeFields(ar, version);
  if (ar.IsStoring()) {
    ar << blogger << subject << from << replyTo << to << sendMethod << server << username << password << port << ssl
       << noAuthentication;
  } else {
    ar >> blogger >> subject >> from >> replyTo >> to >> sendMethod >> server >> username >> password >> port >> ssl >>
        noAuthentication;
  }
}

MailSettings CSendByEmailAction::GetMailSettings() const {
  MailSettings settings;
  settings.subject = subject;
  settings.to = to;
  settings.sendMethod = sendMethod;
  settings.server = server;
  settings.port = port;
  // The flags are 32-bit integers in the file; a value other than 0 counts as true.
  settings.ssl = ssl != 0;
  settings.noAuthentication = noAuthentication != 0;
  settings.from = from;
  settings.replyTo = replyTo;
  settings.username = username;
  settings.password = password;
  return settings;
}

void CSendByEmailAction::SetMailSettings(const MailSettings& settings) {
  subject = settings.subject;
  to = settings.to;
  sendMethod = settings.sendMethod;
  server = settings.server;
  port = settings.port;
  // Written back as exactly 0 or 1, so a flag loaded as 5 becomes 1.
  ssl = settings.ssl ? 1 : 0;
  noAuthentication = settings.noAuthentication ? 1 : 0;
  from = settings.from;
  replyTo = settings.replyTo;
  username = settings.username;
  password = settings.password;
}
