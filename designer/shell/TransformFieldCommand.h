#pragma once
// "Add Transform field..." / "Modify Transformed field...": sample values of the column are
// fetched while a wait dialog shows, the transform dialog opens on them, and OK makes or
// changes the transformed field.
#include "designer/model/TarnwickDoc.h"
#include "designer/shell/DiagramDialogHooks.h"

// The dialog's request for the field, plain or transformed, over the sample values in values_file.
CTransformFieldRequest MakeTransformFieldRequest(CTarnwickDoc& doc, CField& field, int start_command,
                                                 const CString& values_file);
// OK's result into the transformed field, made below a plain field when it is the first.
void StoreTransformFieldResult(CTarnwickDoc& doc, CField& field, CTransformFieldResult& result);

// True when the table's fields changed (the caller measures the table and redraws).
bool TransformField(CTarnwickDoc& doc, CField& field, int start_command);
