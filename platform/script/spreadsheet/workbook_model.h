#pragma once
// What a script builds in a new workbook: sheets of cells with their formats, charts placed
// on sheets, and the definitions of the cube pivot tables.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/variant.h"
#include "platform/script/spreadsheet/cell_address.h"

namespace pelmaris::spreadsheet {

// The hidden worksheet that carries the pivot table definitions inside the package, so that
// any spreadsheet program that saves the file keeps them.
inline constexpr char16_t kDefinitionsSheetName[] = u"PelmarisPivotTables";

struct CellFormat {
  std::u16string number_format;  // empty: General
  bool bold = false;
  friend bool operator<(const CellFormat& a, const CellFormat& b) {
    return std::tie(a.number_format, a.bold) < std::tie(b.number_format, b.bold);
  }
};

// A cell's value is Empty, a number (R8) or a text (never a formula).
struct Cell {
  core::Variant value;
  CellFormat format;
};

// A sheet of default cells in points (columns 48 pt wide, rows 15 pt high). A chart placed or
// sized beyond it lies off the sheet, and its pixels would not fit the drawing's 32-bit anchors.
inline constexpr double kSheetWidthPoints = kMaxColumns * 48.0;
inline constexpr double kSheetHeightPoints = kMaxRows * 15.0;

enum class ChartKind { kColumnClustered, kBarClustered, kPie };

struct SeriesModel {
  std::optional<SheetRange> values;
  std::optional<SheetRange> categories;
  std::u16string name;                 // a literal name
  std::optional<SheetRange> name_ref;  // or a reference to the cell holding it
};

struct DataLabels {
  bool show_value = false;
  bool show_category = false;
  bool show_series_name = false;
  bool show_percent = false;
  bool show_legend_key = false;
  bool leader_lines = false;
  bool Any() const { return show_value || show_category || show_series_name || show_percent; }
};

struct ChartModel {
  ChartKind kind = ChartKind::kColumnClustered;
  double left = 0, top = 0, width = 360, height = 216;  // points
  bool has_title = false;
  std::u16string title;
  bool has_legend = true;
  bool reverse_categories = false;
  std::vector<SeriesModel> series;
  DataLabels labels;
};

struct SheetModel {
  std::u16string name;
  std::map<std::pair<int, int>, Cell> cells;  // (row, col), 1-based
  std::vector<std::shared_ptr<ChartModel>> charts;
};

// One cube pivot table: where it stands and how to fill it again.
struct PivotDefinition {
  std::u16string name;
  std::u16string connection;  // "Provider=MSOLAP;Data Source=<cube file>;"
  std::u16string mdx;
  std::u16string sheet;
  int anchor_row = 1;
  int anchor_col = 1;
  int rows = 0;  // the extent the table covers now, rewritten at each refresh
  int columns = 0;
};

}  // namespace pelmaris::spreadsheet
