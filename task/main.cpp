// The task program: runs a task file unattended, or starts its windows.
#include <iostream>

#include "task/CtaskApp.h"
#include "task/TaskDispatch.h"

int main(int argc, char** argv) {
  std::vector<CString> args(argv + 1, argv + argc);
  switch (DispatchArguments(args)) {
    case TaskJob::RunTaskFile:
      return CtaskApp().RunTaskFile(args.front());
    case TaskJob::ShowTaskList:
    case TaskJob::ImportCreateTaskFile:
      std::cerr << "The task program's windows are not part of this build.\n";
      return 1;
    case TaskJob::Nothing:
      return 0;
  }
  return 0;
}
