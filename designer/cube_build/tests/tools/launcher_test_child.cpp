// Runs one launcher of the designer from the folder it was copied into, so that the launcher
// looks for the sibling programs there:  launcher_test_child LAUNCHER PROJECT
//   LAUNCHER  browser, cube-in-browser, dashboard, task or vexmora
//   PROJECT   the project's path; its cube is the same path ending in ".cub"
// Ends with 0 when the launcher started a program, 1 when it did not, 2 for a wrong call.
#include <cstring>

#include "designer/cube_build/Launchers.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  CTarnwickDoc doc;
  doc.SetPathName(CString(argv[2]), false);
  const char* launcher = argv[1];
  bool started = false;
  if (std::strcmp(launcher, "browser") == 0) {
    started = OnLaunchBrowser(doc);
  } else if (std::strcmp(launcher, "cube-in-browser") == 0) {
    started = OpenCubeInBrowser(doc);
  } else if (std::strcmp(launcher, "dashboard") == 0) {
    started = OnLaunchDashboard();
  } else if (std::strcmp(launcher, "task") == 0) {
    started = OnLaunchTaskProgram();
  } else if (std::strcmp(launcher, "vexmora") == 0) {
    started = OnLaunchVexmora(doc);
  } else {
    return 2;
  }
  return started ? 0 : 1;
}
