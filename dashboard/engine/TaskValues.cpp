#include "dashboard/engine/TaskValues.h"

#include <cstdlib>

#include "platform/core/text_escape.h"

CString TaskValue(const TaskMap& task, const char16_t* key) {
  CString value;
  task.Lookup(key, value);
  return value;
}

CString TaskPort(const TaskMap& task) { return TaskValue(task, u"port").Trim(); }

bool IsHostName(const CString& server) {
  if (server.IsEmpty()) return false;
  for (char16_t c : server.Str()) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                    c == u'-' || c == u'_';
    if (!ok) return false;
  }
  return true;
}

bool IsPort(const CString& port) {
  if (port.IsEmpty() || port.GetLength() > 5) return false;
  for (char16_t c : port.Str()) {
    if (c < u'0' || c > u'9') return false;
  }
  const int value = std::atoi(port.ToUtf8().c_str());
  return value >= 1 && value <= 65535;
}

bool CheckServerAndPort(const CString& server, const CString& port, CString& error) {
  if (!IsHostName(server)) {
    error = u"The server name is not valid: \"" + pelmaris::core::LogValue(server) + u"\"";
    return false;
  }
  if (!port.IsEmpty() && !IsPort(port)) {
    error = u"The port is not valid: \"" + pelmaris::core::LogValue(port) + u"\"";
    return false;
  }
  return true;
}
