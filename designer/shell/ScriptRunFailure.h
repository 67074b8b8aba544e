#pragma once
// Why a script the dialogs ran failed, as its host said it.
#include <optional>

#include "platform/core/cstring.h"
#include "platform/core/process.h"

// The host's message about the ended script (its first error line, or all of its error
// output; empty when it said nothing); nothing when the script ran cleanly.
std::optional<CString> ScriptRunFailure(const pelmaris::core::Process& process, const CString& script_path,
                                        const CString& error_path);
