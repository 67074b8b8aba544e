#pragma once
// Writes a new workbook as an .xlsx package: the sheets' cells with their formats, their
// charts, and the hidden sheet of pivot table definitions.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/script/spreadsheet/workbook_model.h"

namespace pelmaris::spreadsheet {

struct WorkbookContent {
  std::vector<std::shared_ptr<SheetModel>> sheets;  // at least one
  std::vector<PivotDefinition> pivots;
  int active_sheet = 0;
};

// Writes next to `path` and renames over it, so a failed write leaves an old file as it was.
// Throws core::DispatchError naming the file.
void WriteXlsx(const WorkbookContent& content, const std::string& path);

// The cell texts of the definitions sheet, header row first (shared with the package reader).
std::vector<std::vector<core::Variant>> DefinitionRows(const std::vector<PivotDefinition>& pivots);
// Reads definitions back from those rows; rows that do not parse are skipped. nullopt when a
// row or column count is no number of cells its sheet can hold from the table's anchor.
std::optional<std::vector<PivotDefinition>> ParseDefinitionRows(const std::vector<std::vector<core::Variant>>& rows);

}  // namespace pelmaris::spreadsheet
