#include "task/ui/CTaskWinApp.h"

#include "platform/core/profile.h"
#include "task/CtaskApp.h"
#include "task/ui/TaskWindows.h"
#include "task/ui/WindowedTaskServices.h"

bool CTaskWinApp::InitInstance() {
  pelmaris::core::SetProfileName(u"task");
  RegisterTaskWindows();
  FillWindowedTaskServices(services_);
  CallAfter([this] { RunJob(); });
  return true;
}

void CTaskWinApp::RunJob() {
  CtaskApp app(services_);
  app.ProjectSchedule();
  if (job_ == TaskJob::ImportCreateTaskFile) app.ImportCreateTaskFile(path_);
  else if (job_ == TaskJob::ShowScheduledTasks) app.ShowScheduledTasks(path_);
  else app.ShowTaskList();
  ExitMainLoop();
}
