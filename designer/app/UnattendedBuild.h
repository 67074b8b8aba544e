#pragma once
// "tarnwick /build project [/log:path]": builds the project's cube with no window and returns
// the script's exit code (102 when it ran to its end), 255 when the project cannot be loaded
// or the script cannot be written or started. Without a log of its own, what the script printed
// goes to standard output and why the build failed to standard error.
#include "designer/app/MyCommandLineInfo.h"

inline constexpr int kUnattendedFailure = 255;
// The script's own codes: it ran to its end, or it did and the cube is empty.
inline constexpr int kUnattendedBuilt = 102;
inline constexpr int kUnattendedEmptyCube = 103;

// The project's document has the headless services (HeadlessDesignerServices.h).
int RunUnattendedBuild(const CMyCommandLineInfo& info);
