#pragma once
// A report handed over by the cube browser: the clipboard record (a 32-bit byte count, then an
// archive of version, view kind, cube path and MDX query) becomes a new report.
#include <vector>

#include "dashboard/engine/DashboardDoc.h"

// The clipboard format the browser registers for the record.
inline constexpr const char16_t* kClipboardReportFormat = u"PELMARIS_CLIPBOARD_FORMAT";

// Adds, names, places and renders the report of the record; the new report (also the one to
// select and the shown item), or null with "The report on the clipboard is damaged." shown.
CMyReport* PasteReportRecord(CDashboardDoc& document, const std::vector<std::uint8_t>& block);
