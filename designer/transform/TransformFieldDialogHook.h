#pragma once
// Connects the diagram's "Add Transform field..." and "Modify Transformed field..." commands to
// the transform dialog.
#include <optional>

#include "designer/shell/DiagramDialogHooks.h"

// Runs the transform dialog on the request; the result on OK.
std::optional<CTransformFieldResult> RunTransformFieldDialog(CTransformFieldRequest& request);
// Makes the diagram's commands open the transform dialog.
void InstallTransformFieldDialog();
