#pragma once
// The program's recent-file list as File > Recent shows it: the paths, the newest first, empty
// slots left out.
#include <vector>

#include "platform/core/recent_file_list.h"
#include "platform/ui/win_app_ex.h"

namespace pelmaris::ui::testing {

inline std::vector<CString> RecentFiles(const CWinAppEx& app) {
  std::vector<CString> paths;
  const CRecentFileList& list = *app.GetRecentFileList();
  for (int index = 0; index < list.GetSize(); ++index) {
    if (!list[index].IsEmpty()) paths.push_back(list[index]);
  }
  return paths;
}

}  // namespace pelmaris::ui::testing
