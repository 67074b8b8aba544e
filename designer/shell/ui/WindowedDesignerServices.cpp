/*
 * Fills in the headless services first and then replaces the three that open a dialog, so that the
 * windowed versions are the ones left in place.
 */
#include "designer/shell/ui/WindowedDesignerServices.h"

#include "designer/shell/HeadlessDesignerServices.h"
#include "designer/sources/ui/SourcesWindows.h"
#include "designer/textfiles/ui/TextFilesWindows.h"
#include "designer/transform/TransformFieldDialogHook.h"

void FillWindowedDesignerServices(CDesignerServices& services) {
  FillHeadlessDesignerServices(services);
  services.chooseSourceFiles = ShowSourceFileDialog;
  services.chooseTextFiles = ShowTextFileDialog;
  services.transformFieldDialog = RunTransformFieldDialog;
}
