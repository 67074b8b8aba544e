#pragma once
#include "platform/core/cstring.h"

// The script host program: the "cscript" beside the running program unless another path was
// set (tests, whose binaries live in another folder).
CString GetScriptHostPath();
void SetScriptHostPath(const CString& path);
