#pragma once
// The designer's windowed start, callable without the window toolkit's headers.
#include "designer/app/MyCommandLineInfo.h"

// Opens the main window on the command line's project (or a new one) and runs until it
// closes; the process exit code. Without a display: one line on stderr and 1.
int RunWindowedDesigner(int argc, char** argv, const CMyCommandLineInfo& info);
