#pragma once
// The unattended publishing run: load the dashboard, read the task file, render, publish.
// Never opens a window; every message goes to the log (stderr without one).
#include "dashboard/shell/MyCommandLineInfo.h"

// Exit codes of an unattended run.
constexpr int kTaskSucceeded = 0;
constexpr int kTaskNotStarted = 1;  // dashboard, task file or log could not be opened
constexpr int kTaskFailed = 2;      // a report or the publishing failed

int RunTaskMode(const CMyCommandLineInfo& info);
