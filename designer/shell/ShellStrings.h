#pragma once
// The designer's command texts: "description\nshort name", shown as the ribbon's tooltips.
#include "platform/core/cstring.h"
#include "platform/core/window_types.h"

// Empty for a command without a text.
CString LoadCommandString(UINT id);
// The part before the line break (the tooltip's description).
CString CommandDescription(UINT id);
