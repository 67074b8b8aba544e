#pragma once
// The designer's windowed start; the shell provides it. Returns the process exit code.
#include "designer/app/MyCommandLineInfo.h"

int RunInteractive(int argc, char** argv, const CMyCommandLineInfo& info);
