#pragma once
// Cell and range addresses as spreadsheet programs write them: "B12", "$A$1:$B$5",
// R1C1 texts such as "=Sheet1!R2C1:R5C1", and the rules for sheet names.
#include <optional>
#include <string>
#include <string_view>

namespace pelmaris::spreadsheet {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// 1-based; first <= last in both directions.
struct CellRange {
  int first_row = 1;
  int first_col = 1;
  int last_row = 1;
  int last_col = 1;
  int Rows() const { return last_row - first_row + 1; }
  int Columns() const { return last_col - first_col + 1; }
};

// A range on a named sheet (the sheet is empty when the text named none).
struct SheetRange {
  std::u16string sheet;
  CellRange range;
};

std::string ColumnLetters(int col);             // 1 -> "A", 27 -> "AA"
std::string CellName(int row, int col);         // (2, 1) -> "A2"
std::string RangeName(const CellRange& range);  // "A1:B5", or "A1" for one cell

// "B12", "$B$12", "A1:B5" (either corner first); nullopt for anything else or out of bounds.
std::optional<CellRange> ParseA1Range(std::string_view text);

// A reference as a chart series takes it: "=Sheet1!R1C2:R5C2", "=Sheet1!$A$1:$A$5",
// "='My sheet'!R1C1", with or without the leading "=". nullopt when it is no reference.
std::optional<SheetRange> ParseReference(std::u16string_view text);

// A name every spreadsheet program accepts: at most 31 characters, none of : \ / ? * [ ],
// no apostrophe at either end, not empty (then "Sheet").
std::u16string SanitizeSheetName(std::u16string_view name);

}  // namespace pelmaris::spreadsheet
