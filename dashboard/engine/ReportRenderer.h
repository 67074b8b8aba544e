#pragma once
// Rendering one report into its page (and picture) in the document's folder.
#include "dashboard/engine/MyReport.h"
#include "dashboard/engine/VariableMap.h"
#include "platform/graphics/text_measurer.h"

// True when the report's page was written; false (error text set, the page shows it in the
// report's place) when its content failed.
// Throws CFileException when the page itself cannot be written.
bool RenderReport(CMyReport* report, const CString& folder, VariableMap* variables,
                  const pelmaris::graphics::TextMeasurer& measurer = pelmaris::graphics::DefaultTextMeasurer());
// Writes an HTML page as UTF-8 with the byte-order mark; throws CFileException on failure.
void WriteHtmlPage(const CString& path, const CString& text);
