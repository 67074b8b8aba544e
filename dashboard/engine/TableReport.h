#pragma once
// The HTML table of a table report: header cells merged over the positions they cover, and one
// right-aligned cell per value as the engine formats it.
#include "dashboard/engine/MyReport.h"
#include "dashboard/engine/ReportQuery.h"
#include "dashboard/engine/VariableMap.h"

// Builds the report's table HTML; false (error text set) when the query cannot be run.
bool BuildTableHtml(VariableMap& variables, CMyReport* report);
// The span of the header cell of member `depth` of position `index`, or 0 when an earlier
// cell covers it.
int SpanCount(const std::vector<CellsetPosition>& positions, int index, int depth);
