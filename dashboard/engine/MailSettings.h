#pragma once
// A mail action's message, recipients, server and account: the dashboard's publishing
// commands and the task program's mail action fill and read the same values.
#include "platform/core/cstring.h"

struct MailSettings {
  CString subject;
  CString to;
  int sendMethod = 0;
  CString server;
  CString port;
  bool ssl = true;
  bool noAuthentication = false;
  CString from;
  CString replyTo;
  CString username;
  CString password;
};
