#pragma once
// The values file a distinct-values fetch leaves: the script host's output, one value per
// line, each line ended by CR LF.
#include <vector>

#include "platform/core/cstring.h"

// The values in the file's order. A last piece without CR LF is no value (the host stopped
// mid-line); a missing file or an empty path has none.
std::vector<CString> ReadValuesFile(const CString& path);
