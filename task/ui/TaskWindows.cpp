#include "task/ui/TaskWindows.h"

#include "dashboard/shell/ui/DashboardDialogWindows.h"
#include "task/ui/CTaskWinApp.h"
#include "task/ui/TaskWindowRegistry.h"

void RegisterTaskWindows() {
  RegisterActionWindows();
  RegisterEditorWindow();
  RegisterListWindow();
  RegisterWizardWindow();
  RegisterScheduledTasksWindows();
  RegisterDashboardDialogWindows();  // the mail dialog's recipients and server dialogs
}

int RunTaskWindows(int argc, char** argv, TaskJob job, const CString& path) {
  return pelmaris::ui::CWinAppEx::Run(argc, argv, new CTaskWinApp(job, path));
}
