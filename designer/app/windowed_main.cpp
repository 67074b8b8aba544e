// The windowed designer. tarnwick starts it with its own arguments for every start that
// needs a window; started directly with /build it still builds without one.
#include "designer/app/DesignerProcess.h"
#include "designer/app/UnattendedBuild.h"
#include "designer/shell/ui/WindowedDesigner.h"
#include "designer/transform/ui/TransformWindows.h"
#include "platform/scheduler/scheduler.h"

int main(int argc, char** argv) {
  CMyCommandLineInfo info;
  ParseCommandLine(info, argc, argv);
  PrepareDesignerProcess();
  if (info.m_bBuild) return RunUnattendedBuild(info);
  pelmaris::scheduler::ProjectAtStartup();
  RegisterTransformWindows();
  return RunWindowedDesigner(argc, argv, info);
}
