#pragma once
// The run log of unattended rendering and publishing.
#include "platform/core/cstring.h"

// Appends text (UTF-8) to the log; nothing for an empty path. A log that cannot be opened or
// cannot take the whole text (a size limit, a full disk) says why on standard error, the
// only place left to say it.
void AppendToLog(const CString& log_path, const CString& text);
