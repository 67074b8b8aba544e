#pragma once
// Cube pivot tables: the query a new cube workbook starts with, and the grid of cells a query
// result fills (header row of measures, a row per member, the total row in bold).
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/spreadsheet/workbook_model.h"

namespace pelmaris::olap {
class Cube;
}

namespace pelmaris::spreadsheet {

struct PivotGrid {
  int rows = 0;
  int columns = 0;
  std::vector<Cell> cells;  // row-major
  const Cell& At(int row, int col) const { return cells[static_cast<std::size_t>(row) * columns + col]; }
};

// "Provider=MSOLAP;Data Source=<cube file>;"
std::u16string CubeConnection(std::u16string_view cube_path);

// The cube file a connection names ("Data Source=" up to the next ";"), empty when none.
std::u16string CubePathOfConnection(std::u16string_view connection);

// The members of the first level below "(All)" of the cube's first dimension on the rows,
// their total last, and the visible measures across the columns.
std::u16string DefaultPivotMdx(const olap::Cube& cube);

// Opens the cube of a definition's connection, runs its MDX and lays the result out. Throws
// core::DispatchError with the engine's message; nothing is changed before the query ends.
PivotGrid QueryPivot(const PivotDefinition& definition);

// The spreadsheet form of a measure's format string ("Currency" -> "$#,##0.00").
std::u16string SpreadsheetNumberFormat(std::u16string_view cube_format);

// Excel's number for its own failures, which scripts see in Err.Number.
inline constexpr std::int32_t kSpreadsheetError = static_cast<std::int32_t>(0x800A03EC);

// Throws core::DispatchError(kSpreadsheetError, message).
[[noreturn]] void Fail(const std::u16string& message);

}  // namespace pelmaris::spreadsheet
