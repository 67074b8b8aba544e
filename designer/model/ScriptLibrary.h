#pragma once
#include "platform/core/cstring.h"

// The script routines appended to generated scripts (ConvertToDate, ConvertToNumber):
// 7-bit text with CR LF line ends; empty when the resource is missing from the build.
CString LoadScriptLibrary();
