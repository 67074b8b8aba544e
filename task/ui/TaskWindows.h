#pragma once
// The task program's windowed side.
#include "task/TaskDispatch.h"

// Registers the windows of the task program's dialogs (actions, triggers, editor, list, wizard).
void RegisterTaskWindows();

// Starts the toolkit and does the job (the task list, or the import of the request at path);
// the process's exit code.
int RunTaskWindows(int argc, char** argv, TaskJob job, const CString& path);
