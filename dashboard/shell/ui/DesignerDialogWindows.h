#pragma once
// Shows the designer's dialogs for dependencies, variables and styles as windows; call once
// at the start of the windowed program.
void RegisterDesignerDialogWindows();
