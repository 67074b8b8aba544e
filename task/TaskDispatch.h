#pragma once
// What a task process does, decided from its command line alone, before any toolkit starts:
// a ".task" run needs no display.
#include <vector>

#include "platform/core/cstring.h"
#include "platform/scheduler/scheduler.h"

enum class TaskJob { ShowTaskList, RunTaskFile, ImportCreateTaskFile, ShowScheduledTasks, Nothing };

// The argument that opens the scheduled-tasks window, every work item of the suite; a work
// item's name after it opens that item's properties there ("task /schedtasks <name>").
using pelmaris::scheduler::kScheduledTasksSwitch;

// args: the arguments after the program's own path.
TaskJob DispatchArguments(const std::vector<CString>& args);
