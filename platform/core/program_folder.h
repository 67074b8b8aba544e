#pragma once
// Our programs live in one folder and find each other there, never through PATH.
#include <optional>

#include "platform/core/cstring.h"

namespace pelmaris::core {

// The running program's file (/proc/self/exe) and its folder (no trailing "/").
CString GetProgramPath();
CString GetProgramFolder();
// The path a sibling program would have, whether or not it is there.
CString GetSiblingProgramPath(const CString& name);
// The script host program: the "cscript" beside the running program unless another path was
// set (tests, whose binaries live in another folder; empty goes back to the sibling).
CString GetScriptHostPath();
void SetScriptHostPath(const CString& path);
// That path when an executable file stands there.
std::optional<CString> FindSiblingProgram(const CString& name);

}  // namespace pelmaris::core
