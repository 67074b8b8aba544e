#pragma once
// A publishing task's values as the upload and the mail script read them.
#include "platform/core/collections.h"

using TaskMap = CMapStringToString;

// The task's value for key; empty when the task has none.
CString TaskValue(const TaskMap& task, const char16_t* key);
// The "port" value without blanks at its ends, as the settings dialogs check it.
CString TaskPort(const TaskMap& task);

// A host name of letters, digits, ".", "-" and "_": it goes into a curl URL, where ":" or
// brackets would change the port or turn the address into a pattern, and into the mail script.
bool IsHostName(const CString& server);
// A port from 1 to 65535, digits only.
bool IsPort(const CString& port);
// Empty port means the program's default; error names the value that is not usable.
bool CheckServerAndPort(const CString& server, const CString& port, CString& error);
