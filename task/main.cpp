// The task program: runs a task file unattended, or starts its windows. A run decides before
// any toolkit starts, so it needs no display.
#include "platform/core/file_size_limit.h"
#include "platform/core/temp_folders.h"
#include "task/CTaskServices.h"
#include "task/CtaskApp.h"
#include "task/TaskDispatch.h"
#include "task/ui/TaskWindows.h"

int main(int argc, char** argv) {
  pelmaris::core::FailWritesPastFileSizeLimit();
  pelmaris::core::RemoveAbandonedTempFolders();
  std::vector<CString> args(argv + 1, argv + argc);
  switch (const TaskJob job = DispatchArguments(args)) {
    case TaskJob::RunTaskFile: {
      const CTaskServices unattended;  // a run shows nothing
      return CtaskApp(unattended).RunTaskFile(args.front());
    }
    case TaskJob::ShowTaskList:
    case TaskJob::ImportCreateTaskFile:
      return RunTaskWindows(argc, argv, job, args.empty() ? CString() : args.front());
    case TaskJob::ShowScheduledTasks:
      return RunTaskWindows(argc, argv, job, args.size() > 1 ? args[1] : CString());
    case TaskJob::Nothing:
      return 0;
  }
  return 0;
}
