/*
 * Turns a workbook model into an .xlsx file with libxlsxwriter, and converts pivot table
 * definitions to and from the rows of a hidden sheet. WriteXlsx has XlsxBuilder build under a
 * temporary name and then renames the result to the target. The builder adds sheets with their
 * cells, then charts, then the definitions, and closes the workbook; only then can the file be
 * reopened as an XlsxPackage to rewrite numbers that lost a digit. DefinitionRows and
 * ParseDefinitionRows share one column order, so they must change together.
 */
#include "platform/script/spreadsheet/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/core/folders.h"
#include "platform/core/text_codec.h"
#include "platform/script/spreadsheet/cell_address.h"
#include "platform/script/spreadsheet/cube_pivot.h"
#include "platform/script/spreadsheet/xlsx_package.h"

namespace pelmaris::spreadsheet {
namespace {

// A cell holds at most this many characters in every spreadsheet program.
constexpr std::size_t kMaxCellText = 32767;
// Charts are sized relative to libxlsxwriter's default of 480 x 288 pixels; 4 pixels = 3 points.
constexpr double kPixelsPerPoint = 4.0 / 3.0;
constexpr double kDefaultChartWidth = 480;
constexpr double kDefaultChartHeight = 288;

std::string Utf8(std::u16string_view text) { return core::Utf16ToUtf8(text); }

// libxlsxwriter writes a number with 16 significant digits; some Doubles need 17.
bool SixteenDigitsReadBack(double value) {
  // The longest result has 23 characters (sign, digit, point, 15 digits, "E-308"), so 32 leaves
  // room. 0.1 + 0.2 prints as "0.3", which reads back as a different Double, so it gives false;
  // 0.1 itself gives true.
  char text[32];
  std::snprintf(text, sizeof text, "%.16G", value);
  return std::strtod(text, nullptr) == value;
}

// Escaped here, not by libxlsxwriter, which takes C strings: a NUL would end the cell.
std::u16string CellText(const core::Variant& value) {
  std::u16string text = EncodeCellText(value.GetString().Str());
  // The limit counts UTF-16 units after escaping, where one control character takes seven.
  // libxlsxwriter refuses a longer string, so the text is cut rather than lost.
  if (text.size() > kMaxCellText) text.resize(kMaxCellText);
  return text;
}

// Good for one Build. The sheets, formats and charts it points to belong to the workbook and are
// gone after workbook_close; the content is held by reference and must outlive the builder.
class XlsxBuilder {
 public:
  XlsxBuilder(const WorkbookContent& content, const std::string& path) : content_(content), path_(path) {}

  void Build() {
    lxw_workbook_options options = {};
    options.use_zip64 = LXW_TRUE;
    workbook_ = workbook_new_opt(path_.c_str(), &options);
    if (!workbook_) Fail(u"Cannot write the workbook '" + core::Utf8ToUtf16(path_) + u"'.");
    for (std::size_t idx = 0; idx < content_.sheets.size(); ++idx) {
      // Sheets are added in model order, so idx is also the position that AddSheet compares with
      // active_sheet.
      sheet_of_name_[content_.sheets[idx]->name] = AddSheet(*content_.sheets[idx], static_cast<int>(idx));
    }
    for (const auto& sheet : content_.sheets) {
      for (const auto& chart : sheet->charts) AddChart(*sheet, *chart);
    }
    // Added last, so the definitions sheet shifts no other sheet's position.
    if (!content_.pivots.empty()) AddDefinitions();
    const lxw_error result = workbook_close(workbook_);
    // workbook_close frees the workbook even when it reports an error. Clearing the pointer before
    // Fail throws keeps the destructor from closing it again.
    workbook_ = nullptr;
    if (result != LXW_NO_ERROR) {
      Fail(u"Cannot write the workbook '" + core::Utf8ToUtf16(path_) + u"': " + core::Utf8ToUtf16(lxw_strerror(result)));
    }
    WriteWholeNumbers();
  }

  ~XlsxBuilder() {
    if (workbook_) workbook_close(workbook_);  // only after a failure: frees what was built
  }

 private:
  // Every number reads back as the Double the workbook was given.
  void WriteWholeNumbers() {
    std::unique_ptr<XlsxPackage> package;
    for (const auto& sheet : content_.sheets) {
      std::map<std::string, double> numbers;
      for (const auto& [position, cell] : sheet->cells) {
        // Only numbers that 16 digits would change are collected, so a workbook without them is
        // never reopened.
        if (cell.value.Type() != core::VarType::R8 || SixteenDigitsReadBack(cell.value.GetR8())) continue;
        numbers[CellName(position.first, position.second)] = cell.value.GetR8();
      }
      if (numbers.empty()) continue;
      if (!package) package = XlsxPackage::Open(path_);
      package->WriteNumbers(sheet->name, numbers);
    }
    if (package) package->SaveAs(path_);
  }

  // Returns null for a cell without number format or bold, which libxlsxwriter takes as its
  // default format. Otherwise equal formats share one lxw_format through the map, so a thousand
  // bold cells add one format.
  lxw_format* FormatOf(const CellFormat& format) {
    if (format.number_format.empty() && !format.bold) return nullptr;
    auto found = formats_.find(format);
    if (found != formats_.end()) return found->second;
    lxw_format* made = workbook_add_format(workbook_);
    if (!format.number_format.empty()) format_set_num_format(made, Utf8(format.number_format).c_str());
    if (format.bold) format_set_bold(made);
    formats_[format] = made;
    return made;
  }

  void WriteCell(lxw_worksheet* sheet, int row, int col, const Cell& cell) {
    lxw_format* format = FormatOf(cell.format);
    // The model counts rows and columns from 1, libxlsxwriter from 0: B2 is (2, 2) here and (1, 1)
    // there.
    const lxw_row_t r = static_cast<lxw_row_t>(row - 1);
    const lxw_col_t c = static_cast<lxw_col_t>(col - 1);
    if (cell.value.IsString()) {
      worksheet_write_string(sheet, r, c, Utf8(CellText(cell.value)).c_str(), format);
    } else if (cell.value.Type() == core::VarType::R8) {
      worksheet_write_number(sheet, r, c, cell.value.GetR8(), format);
    } else if (format) {
      // A value that is neither a string nor a Double leaves no content; the cell is written only
      // to keep its format.
      worksheet_write_blank(sheet, r, c, format);
    }
  }

  lxw_worksheet* AddSheet(const SheetModel& model, int index) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_, Utf8(model.name).c_str());
    if (!sheet) Fail(u"The sheet name '" + model.name + u"' cannot be written.");
    for (const auto& [position, cell] : model.cells) WriteCell(sheet, position.first, position.second, cell);
    if (index == content_.active_sheet) worksheet_activate(sheet);
    return sheet;
  }

  static uint8_t ChartType(ChartKind kind) {
    switch (kind) {
      case ChartKind::kBarClustered: return LXW_CHART_BAR;
      case ChartKind::kPie: return LXW_CHART_PIE;
      case ChartKind::kColumnClustered: break;
    }
    return LXW_CHART_COLUMN;
  }

  void AddSeries(lxw_chart* chart, const SheetModel& owner, const ChartModel& model, const SeriesModel& series) {
    // Created without ranges, because the setters below take them as sheet name and numbers
    // instead of a formula string.
    lxw_chart_series* added = chart_add_series(chart, nullptr, nullptr);
    // A reference without a sheet name means the sheet the chart stands on.
    auto sheet_name = [&](const SheetRange& ref) { return Utf8(ref.sheet.empty() ? owner.name : ref.sheet); };
    if (series.categories) {
      const CellRange& r = series.categories->range;
      chart_series_set_categories(added, sheet_name(*series.categories).c_str(), r.first_row - 1, r.first_col - 1,
                                  r.last_row - 1, r.last_col - 1);
    }
    if (series.values) {
      const CellRange& r = series.values->range;
      chart_series_set_values(added, sheet_name(*series.values).c_str(), r.first_row - 1, r.first_col - 1,
                              r.last_row - 1, r.last_col - 1);
    }
    // A name taken from a cell wins over a literal one; with neither, the series keeps the
    // library's default.
    if (series.name_ref) {
      chart_series_set_name_range(added, sheet_name(*series.name_ref).c_str(), series.name_ref->range.first_row - 1,
                                  series.name_ref->range.first_col - 1);
    } else if (!series.name.empty()) {
      chart_series_set_name(added, Utf8(series.name).c_str());
    }
    if (!model.labels.Any()) return;
    chart_series_set_labels(added);
    // chart_series_set_labels switches the value on, so this call must follow it for show_value to
    // be able to switch it off.
    chart_series_set_labels_options(added, model.labels.show_series_name, model.labels.show_category,
                                    model.labels.show_value);
    if (model.labels.show_percent) chart_series_set_labels_percentage(added);
    if (model.labels.show_legend_key) chart_series_set_labels_legend(added);
    if (model.labels.leader_lines) chart_series_set_labels_leader_line(added);
  }

  void AddChart(const SheetModel& owner, const ChartModel& model) {
    lxw_chart* chart = workbook_add_chart(workbook_, ChartType(model.kind));
    for (const auto& series : model.series) {
      // A series without values has nothing to plot and is left out.
      if (series.values) AddSeries(chart, owner, model, series);
    }
    // Three cases: no title at all, the given text, or, for a title with empty text, the library's
    // default.
    if (!model.has_title) {
      chart_title_off(chart);
    } else if (!model.title.empty()) {
      chart_title_set_name(chart, Utf8(model.title).c_str());
    }
    if (!model.has_legend) chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
    // In a bar chart the categories run down the vertical axis, which libxlsxwriter calls y.
    if (model.reverse_categories && model.kind != ChartKind::kPie) {
      chart_axis_set_reverse(model.kind == ChartKind::kBarClustered ? chart->y_axis : chart->x_axis);
    }
    lxw_chart_options options = {};
    // Offsets count from the top left corner of A1, where the chart is inserted, so left and top
    // are distances from the sheet's corner: 90 points become 120 pixels.
    options.x_offset = static_cast<int32_t>(model.left * kPixelsPerPoint);
    options.y_offset = static_cast<int32_t>(model.top * kPixelsPerPoint);
    // A width of 360 points is 480 pixels, scale 1; 180 points give 0.5.
    options.x_scale = model.width * kPixelsPerPoint / kDefaultChartWidth;
    options.y_scale = model.height * kPixelsPerPoint / kDefaultChartHeight;
    worksheet_insert_chart_opt(sheet_of_name_.at(owner.name), 0, 0, chart, &options);
  }

  void AddDefinitions() {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_, Utf8(kDefinitionsSheetName).c_str());
    const auto rows = DefinitionRows(content_.pivots);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      for (std::size_t col = 0; col < rows[row].size(); ++col) {
        WriteCell(sheet, static_cast<int>(row + 1), static_cast<int>(col + 1), Cell{rows[row][col], {}});
      }
    }
    worksheet_hide(sheet);
  }

  const WorkbookContent& content_;
  std::string path_;
  lxw_workbook* workbook_ = nullptr;
  std::map<CellFormat, lxw_format*> formats_;
  std::map<std::u16string, lxw_worksheet*> sheet_of_name_;
};

constexpr const char16_t* kDefinitionHeader[] = {u"Name", u"Connection", u"MDX", u"Sheet", u"Anchor", u"Rows", u"Columns"};

}  // namespace

// The first row is the header, then one row follows for each pivot. The counts go out as Doubles
// because WriteCell writes no other numeric type; an anchor in row 3, column 1 becomes "A3".
std::vector<std::vector<core::Variant>> DefinitionRows(const std::vector<PivotDefinition>& pivots) {
  std::vector<std::vector<core::Variant>> rows;
  rows.emplace_back(std::begin(kDefinitionHeader), std::end(kDefinitionHeader));
  for (const auto& pivot : pivots) {
    rows.push_back({core::Variant(CString(pivot.name)), core::Variant(CString(pivot.connection)),
                    core::Variant(CString(pivot.mdx)), core::Variant(CString(pivot.sheet)),
                    core::Variant(CString(CellName(pivot.anchor_row, pivot.anchor_col))),
                    core::Variant(static_cast<double>(pivot.rows)), core::Variant(static_cast<double>(pivot.columns))});
  }
  return rows;
}

// Reads columns by position and ignores the header text. Incomplete rows are skipped, but a count
// that does not fit the sheet rejects the whole list with nullopt.
std::optional<std::vector<PivotDefinition>> ParseDefinitionRows(const std::vector<std::vector<core::Variant>>& rows) {
  auto text = [](const core::Variant& value) { return value.IsString() ? value.GetString().Str() : std::u16string(); };
  // A count from 0 up to the cells left on the sheet; nullopt beyond (NaN included).
  auto count = [](const core::Variant& value, int limit) -> std::optional<int> {
    // A cell that holds no number, such as an empty one, counts as 0.
    if (value.Type() != core::VarType::R8) return 0;
    const double number = value.GetR8();
    // Checked before the cast, since converting an out-of-range double to int is undefined. The
    // negated form also catches NaN, for which both comparisons are false.
    if (!(number >= 0 && number <= limit)) return std::nullopt;
    return static_cast<int>(number);
  };
  std::vector<PivotDefinition> pivots;
  for (std::size_t idx = 1; idx < rows.size(); ++idx) {
    const auto& row = rows[idx];
    if (row.size() < 7) continue;
    PivotDefinition pivot{text(row[0]), text(row[1]), text(row[2]), text(row[3])};
    auto anchor = ParseA1Range(Utf8(text(row[4])));
    // Tested before the counts, so a bad count in a skipped row does not reject the list.
    if (pivot.mdx.empty() || pivot.sheet.empty() || !anchor) continue;
    pivot.anchor_row = anchor->first_row;
    pivot.anchor_col = anchor->first_col;
    // The limit depends on the anchor, which must be set first: an anchor in the last row leaves
    // room for 1 row.
    const std::optional<int> rows_count = count(row[5], kMaxRows - pivot.anchor_row + 1);
    const std::optional<int> columns_count = count(row[6], kMaxColumns - pivot.anchor_col + 1);
    if (!rows_count || !columns_count) return std::nullopt;
    pivot.rows = *rows_count;
    pivot.columns = *columns_count;
    pivots.push_back(std::move(pivot));
  }
  return pivots;
}

void WriteXlsx(const WorkbookContent& content, const std::string& path) {
  // Placed beside the target so the rename stays within one directory; the random suffix keeps
  // simultaneous writes apart.
  const std::string temp = path + ".~" + core::RandomCapitals(8).ToUtf8();
  try {
    XlsxBuilder(content, temp).Build();
  } catch (...) {
    // The builder is already destroyed here, and its destructor may have written the file while
    // closing the workbook, so removing it now leaves nothing behind.
    std::remove(temp.c_str());
    throw;
  }
  // The target is first touched here, so an earlier failure leaves an existing file as it was.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    Fail(u"Cannot write the workbook '" + core::Utf8ToUtf16(path) + u"'.");
  }
}

}  // namespace pelmaris::spreadsheet
