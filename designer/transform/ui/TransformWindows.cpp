/*
 * Runs the registration of each window file, then pairs the preview's wait dialog with
 * CWaitDlgWindow, taken from the cube build.
 */
#include "designer/transform/ui/TransformWindows.h"

#include "designer/cube_build/ui/WaitDlgWindow.h"
#include "designer/transform/PreviewWaitDlg.h"

void RegisterTransformWindows() {
  RegisterTransformFieldWindow();
  RegisterStepWindows();
  RegisterConvertToDateWindows();
  RegisterOneToOneMappingWindow();
  RegisterRangesWindows();
  pelmaris::ui::RegisterDialogWindow<CPreviewWaitDlg, CWaitDlgWindow>();
}
