#pragma once
// "Add Transform field..." / "Modify Transformed field...": sample values of the column are
// fetched while a wait dialog shows, the transform dialog opens on them, and OK makes or
// changes the transformed field.
#include "designer/model/TarnwickDoc.h"

// True when the table's fields changed (the caller measures the table and redraws).
bool TransformField(CTarnwickDoc& doc, CField& field, int start_command);
