#pragma once
// Which page the preview shows: the shown item's last rendered page, else the dashboard's; a
// page that does not exist (not rendered yet) leaves the previous one on display.
#include <optional>

#include "dashboard/engine/DashboardDoc.h"

std::optional<CString> PreviewPagePath(const CDashboardDoc& document);
