#pragma once
// The task program's windowed start: its windows and services, then the job inside the main
// loop, which then ends (the program has no main frame).
#include <utility>

#include "platform/ui/win_app_ex.h"
#include "task/CTaskServices.h"
#include "task/TaskDispatch.h"

class CTaskWinApp : public pelmaris::ui::CWinAppEx {
 public:
  CTaskWinApp(TaskJob job, CString path) : job_(job), path_(std::move(path)) {}

  bool InitInstance() override;
  const CTaskServices& GetServices() const { return services_; }

 private:
  void RunJob();

  TaskJob job_;
  CString path_;
  CTaskServices services_;
};
