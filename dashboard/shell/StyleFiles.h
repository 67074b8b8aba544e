#pragma once
// The style files of one report type's folder, as the style dialogs and the Apply Style menu
// list them.
#include <vector>

#include "platform/core/cstring.h"

struct StyleFile {
  CString name;  // the file name without its ".dashboardstyle" ending
  CString path;
};

// Regular files whose name ends in ".dashboardstyle" in any letter case, sorted by name
// ignoring case (directory order is arbitrary here). A missing or unreadable folder lists none.
std::vector<StyleFile> ListStyleFiles(const CString& folder);
