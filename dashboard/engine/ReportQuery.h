#pragma once
// Running a report's MDX query on its cube, and reading the cells of the result.
#include <optional>

#include "dashboard/engine/MyReport.h"
#include "dashboard/engine/VariableMap.h"
#include "platform/core/variant.h"
#include "platform/olap/mdx/cellset.h"

using pelmaris::olap::mdx::Cellset;
using pelmaris::olap::mdx::CellsetPosition;

// The result of "General:MDX Query" (variables replaced) on "General:Cube Path"; nothing, with
// the engine's message as the report's error text, when the query cannot be run.
std::optional<Cellset> OpenReportQuery(CMyReport& report, const VariableMap& variables);

// Whether a cell value counts as a number (finite values of the numeric subtypes only).
bool IsNumericCell(const pelmaris::core::Variant& value);
// The numeric subtypes as their C types convert; 0.0 for every other subtype.
double VariantToDouble(const pelmaris::core::Variant& value);
// A member's caption as a reader sees it: the total that the browser's top/bottom and sorted
// queries add under a reserved name reads "Total", as in the browser's grid.
CString ShownCaption(const pelmaris::olap::mdx::CellsetMember& member);
// The shown caption and the unique name of a position's last member (empty without members).
CString PositionCaption(const CellsetPosition& position);
CString PositionUniqueName(const CellsetPosition& position);
