#include "task/TaskDispatch.h"

TaskJob DispatchArguments(const std::vector<CString>& args) {
  if (args.empty()) return TaskJob::ShowTaskList;
  const CString& arg = args.front();
  if (arg == kScheduledTasksSwitch && args.size() <= 2) return TaskJob::ShowScheduledTasks;
  if (args.size() > 1) return TaskJob::Nothing;
  int dot = arg.ReverseFind(u'.');
  if (dot <= 0 || arg.Find(u'/', dot) >= 0) return TaskJob::Nothing;  // the point lies in a folder name
  CString extension = arg.Mid(dot);
  extension.MakeLower();
  if (extension == u".task") return TaskJob::RunTaskFile;
  if (extension == u".createtask") return TaskJob::ImportCreateTaskFile;
  return TaskJob::Nothing;
}
