#pragma once
// Argument lists of the script host runs the browser starts (never a command line to parse).
#include <vector>

#include "platform/core/cstring.h"

// wscript //B <export script>
std::vector<CString> ExportScriptArguments(const CString& script);
// wscript <workbook script> cube <cube>: errors show in the host's own boxes.
std::vector<CString> OpenCubeArguments(const CString& script, const CString& cube);
// wscript //B <workbook script> <quick2|full> <workbook>
std::vector<CString> RefreshWorkbookArguments(const CString& script, bool quick, const CString& workbook);
