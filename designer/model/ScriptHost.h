#pragma once
#include "platform/core/cstring.h"
#include "platform/core/program_folder.h"
#include "platform/core/script_host_message.h"

using pelmaris::core::GetScriptHostPath;
using pelmaris::core::SetScriptHostPath;
using pelmaris::core::ParseScriptHostMessage;

// A UTF-16 text file as the host writes it with //U (byte-order mark optional); empty when it
// cannot be read.
CString ReadUtf16File(const CString& path);
