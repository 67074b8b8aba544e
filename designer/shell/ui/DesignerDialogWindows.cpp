/*
 * Registers the designer's dialog windows by calling one function for each, so that a single call
 * covers them. A further dialog window needs its own line here.
 */
#include "designer/shell/ui/DesignerDialogWindows.h"

void RegisterDesignerDialogWindows() {
  RegisterValueTypeWindow();
  RegisterAdvancedExpressionWindow();
  RegisterLevelPropertyWindow();
  RegisterDimensionLevelWindow();
  RegisterDimensionWindow();
  RegisterMeasureWindow();
  RegisterCalculatedMemberWindow();
  RegisterActionWindow();
  RegisterSelectDimensionWindow();
  RegisterSelectFieldWindow();
  RegisterTimeDimensionWindow();
  RegisterAddFilterWindow();
  RegisterFilterDateWindow();
  RegisterFilterDistinctValuesWindow();
  RegisterFiltersWindow();
  RegisterFixedMoveableDateWindow();
}
