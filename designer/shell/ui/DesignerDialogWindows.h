#pragma once
// Makes RunModal show the designer's model dialogs (dimensions, levels, properties, measures,
// expressions, filters) as windows.
void RegisterDesignerDialogWindows();

// One per dialog; RegisterDesignerDialogWindows calls them all.
void RegisterValueTypeWindow();
void RegisterAdvancedExpressionWindow();
void RegisterLevelPropertyWindow();
void RegisterDimensionLevelWindow();
void RegisterDimensionWindow();
void RegisterMeasureWindow();
void RegisterCalculatedMemberWindow();
void RegisterActionWindow();
void RegisterSelectDimensionWindow();
void RegisterSelectFieldWindow();
void RegisterTimeDimensionWindow();
void RegisterAddFilterWindow();
void RegisterFilterDateWindow();
void RegisterFilterDistinctValuesWindow();
void RegisterFiltersWindow();
void RegisterFixedMoveableDateWindow();
