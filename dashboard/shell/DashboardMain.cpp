// The dashboard program. The unattended task mode is decided here, before any toolkit starts,
// so it runs without a display; otherwise the designer's window opens.
#include <vector>

#include "dashboard/shell/MyCommandLineInfo.h"
#include "dashboard/shell/TaskMode.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "platform/core/file_size_limit.h"
#include "platform/core/temp_folders.h"
#include "platform/core/whole_path.h"
#include "platform/scheduler/scheduler.h"

int main(int argc, char** argv) {
  pelmaris::core::FailWritesPastFileSizeLimit();
  std::vector<CString> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  CMyCommandLineInfo info;
  ParseCommandLine(info, arguments);
  for (int i = 1; i < argc && info.m_strArgumentProblem.IsEmpty(); ++i) {
    info.m_strArgumentProblem = pelmaris::core::NonUtf8ArgumentMessage(argv[i]);
  }
  pelmaris::core::RemoveAbandonedTempFolders();
  if (info.m_bTask) return RunTaskMode(info);
  pelmaris::scheduler::ProjectAtStartup();
  return RunWindowedDashboard(argc, argv, info);
}
