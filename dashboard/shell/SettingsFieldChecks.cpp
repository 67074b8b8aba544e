/*
 * Each check answers true silently or shows one message and answers false, so callers can chain
 * them with &&.
 */
#include "dashboard/shell/SettingsFieldChecks.h"

#include "dashboard/engine/RunTask.h"
#include "platform/core/ui_services.h"

bool CheckServerField(const CString& field, const CString& server) {
  if (IsHostName(server)) return true;
  if (server.IsEmpty()) {
    AfxMessageBox(u"Please enter the " + field + u".", MB_OK | MB_ICONEXCLAMATION);
  } else {
    AfxMessageBox(u"The " + field + u" \"" + server + u"\" is not a valid server name.", MB_OK | MB_ICONEXCLAMATION);
  }
  return false;
}

bool CheckPortField(const CString& field, const CString& port) {
  // Trimming works on a copy, so the caller's text stays as typed and the message quotes it
  // unchanged.
  const CString trimmed = CString(port).Trim();
  if (trimmed.IsEmpty() || IsPort(trimmed)) return true;
  AfxMessageBox(u"The " + field + u" \"" + port + u"\" is not a number from 1 to 65535.", MB_OK | MB_ICONEXCLAMATION);
  return false;
}
