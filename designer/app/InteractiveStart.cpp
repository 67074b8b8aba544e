// Stands in for the designer's window until the shell exists: says so and fails.
#include <cstdio>

#include "designer/app/InteractiveStart.h"

int RunInteractive(int argc, char** argv, const CMyCommandLineInfo& info) {
  (void)argc;
  (void)argv;
  (void)info;
  std::fputs("tarnwick: the designer window is not part of this build; use /build project.cubproj\n", stderr);
  return 1;
}
