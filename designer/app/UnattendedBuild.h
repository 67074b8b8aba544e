#pragma once
// "tarnwick /build project [/log:path]": builds the project's cube with no window and returns
// the script's exit code (102 when it ran to its end), 255 when the project cannot be loaded
// or the script cannot be written or started.
#include "designer/app/MyCommandLineInfo.h"

inline constexpr int kUnattendedFailure = 255;

// The project's document has the headless services (HeadlessDesignerServices.h).
int RunUnattendedBuild(const CMyCommandLineInfo& info);
