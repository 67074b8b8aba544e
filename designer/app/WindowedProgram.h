#pragma once
// The windowed designer's program, beside tarnwick in the program folder: tarnwick hands it
// every start that is not an unattended build.
inline constexpr char16_t kWindowedProgram[] = u"tarnwick-gui";
