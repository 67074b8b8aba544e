#pragma once
// The transform dialog as the diagram's "Add Transform field..." and "Modify Transformed
// field..." commands open it; the windowed designer provides it as its transform service.
#include <optional>

#include "designer/shell/DiagramDialogHooks.h"

// Runs the transform dialog on the request; the result on OK.
std::optional<CTransformFieldResult> RunTransformFieldDialog(CTransformFieldRequest& request);
