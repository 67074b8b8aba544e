#include "platform/data/excel_provider.h"

#include <freexl.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/data/ado_types.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"
#include "platform/data/number_text.h"
#include "platform/data/ole_date.h"
#include "platform/data/table_store_session.h"
#include "platform/data/text_provider.h"
#include "platform/data/text_table.h"

namespace pelmaris::data {
namespace {

// One cell as the workbook holds it, before the column's type is known.
struct Cell {
  enum class Kind { Empty, Number, Text, Date } kind = Kind::Empty;
  double number = 0;  // a number, or a date as an OLE serial
  std::u16string text;
};

struct Sheet {
  std::vector<ColumnInfo> columns;
  std::vector<std::vector<core::Variant>> rows;
};

Cell ReadCell(const void* handle, unsigned row, unsigned short column) {
  FreeXL_CellValue value{};
  Cell cell;
  if (freexl_get_cell_value(handle, row, column, &value) != FREEXL_OK) return cell;
  switch (value.type) {
    case FREEXL_CELL_INT:
      cell.kind = Cell::Kind::Number;
      cell.number = value.value.int_value;
      break;
    case FREEXL_CELL_DOUBLE:
      cell.kind = Cell::Kind::Number;
      cell.number = value.value.double_value;
      break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      cell.kind = Cell::Kind::Text;
      cell.text = CString(value.value.text_value).Str();
      if (cell.text.empty()) cell.kind = Cell::Kind::Empty;
      break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
      if (auto parts = ParseDateText(CString(value.value.text_value).Str())) {
        cell.kind = Cell::Kind::Date;
        cell.number = SerialFromParts(*parts);
      }
      break;
    case FREEXL_CELL_TIME: {
      int hour = 0, minute = 0, second = 0;
      if (std::sscanf(value.value.text_value, "%d:%d:%d", &hour, &minute, &second) == 3) {
        cell.kind = Cell::Kind::Date;
        cell.number = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
      }
      break;
    }
    default:
      break;
  }
  return cell;
}

// The type most of a column's cells have, as the Excel driver decides it: numbers are
// doubles, and a column of mixed cells takes the kind that occurs most.
int ColumnType(const std::vector<std::vector<Cell>>& cells, size_t column) {
  int numbers = 0, texts = 0, dates = 0;
  for (const auto& row : cells) {
    switch (row[column].kind) {
      case Cell::Kind::Number: ++numbers; break;
      case Cell::Kind::Text: ++texts; break;
      case Cell::Kind::Date: ++dates; break;
      default: break;
    }
  }
  if (texts >= numbers && texts >= dates) return adVarWChar;
  return numbers >= dates ? adDouble : adDate;
}

core::Variant CellValue(const Cell& cell, int type) {
  switch (cell.kind) {
    case Cell::Kind::Empty: return core::Variant::Null();
    case Cell::Kind::Text:
      return type == adVarWChar ? core::Variant(CString(cell.text)) : core::Variant::Null();
    case Cell::Kind::Number:
      if (type == adVarWChar) {
        return core::Variant(NumberText(cell.number).c_str());
      }
      return type == adDate ? core::Variant::Date(cell.number) : core::Variant(cell.number);
    case Cell::Kind::Date:
      if (type == adVarWChar) return core::Variant(CString(FormatIsoDate(PartsFromSerial(cell.number))));
      return type == adDate ? core::Variant::Date(cell.number) : core::Variant(cell.number);
  }
  return core::Variant::Null();
}

std::u16string ColumnName(const Cell& cell, size_t index) {
  if (cell.kind == Cell::Kind::Text) return cell.text;
  if (cell.kind == Cell::Kind::Number) return CString(CellValue(cell, adVarWChar).GetString()).Str();
  return DefaultColumnName(index);
}

Sheet ReadSheet(const void* handle, bool header) {
  unsigned rows = 0;
  unsigned short columns = 0;
  freexl_worksheet_dimensions(handle, &rows, &columns);
  std::vector<std::vector<Cell>> cells;
  std::vector<Cell> names(columns);
  for (unsigned row = 0; row < rows; ++row) {
    std::vector<Cell> line(columns);
    bool any = false;
    for (unsigned short column = 0; column < columns; ++column) {
      line[column] = ReadCell(handle, row, column);
      any = any || line[column].kind != Cell::Kind::Empty;
    }
    if (header && row == 0) {
      names = std::move(line);
    } else if (any) {
      cells.push_back(std::move(line));
    }
  }
  Sheet sheet;
  for (size_t column = 0; column < columns; ++column) {
    const auto name = header ? ColumnName(names[column], column) : DefaultColumnName(column);
    const int type = ColumnType(cells, column);
    sheet.columns.push_back({name, type, type == adVarWChar ? 255 : 0});
  }
  for (const auto& line : cells) {
    std::vector<core::Variant> values;
    for (size_t column = 0; column < columns; ++column) values.push_back(CellValue(line[column], sheet.columns[column].type));
    sheet.rows.push_back(std::move(values));
  }
  return sheet;
}

class ExcelSession : public TableStoreSession {
 public:
  ExcelSession(const std::u16string& path, bool header) {
    const void* handle = nullptr;
    const auto native = DataSourcePath(path);
    if (freexl_open(native.c_str(), &handle) != FREEXL_OK) {
      if (handle) freexl_close(handle);
      ThrowDataError(u"Cannot open the workbook '" + path +
                     u"': it is missing, unreadable or not an Excel 97-2003 (.xls) workbook.");
    }
    unsigned count = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned index = 0; index < count; ++index) {
      const char* name = nullptr;
      if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(index), &name) != FREEXL_OK || !name) continue;
      if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(index)) != FREEXL_OK) continue;
      const auto table = CString(name).Str() + u"$";
      order_.push_back(table);
      sheets_[table] = ReadSheet(handle, header);
    }
    freexl_close(handle);
  }

  std::vector<CatalogTable> CatalogTables() override { return ListTables(); }

 protected:
  // A sheet is named "Sheet1$", also in apostrophes as the driver lists names with blanks.
  std::optional<std::u16string> ResolveTable(std::u16string_view name) override {
    if (name.size() >= 2 && name.front() == u'\'' && name.back() == u'\'') name = name.substr(1, name.size() - 2);
    for (const auto& table : order_) {
      if (EqualsNoCase(table, name)) return table;
    }
    return std::nullopt;
  }

  std::vector<ColumnInfo> TableColumns(const std::u16string& table) override { return sheets_.at(table).columns; }

  std::unique_ptr<RowSource> OpenTable(const std::u16string& table, std::vector<size_t> selection) override {
    const auto& sheet = sheets_.at(table);
    std::vector<ColumnInfo> columns;
    for (size_t index : selection) columns.push_back(sheet.columns[index]);
    auto rows = std::make_unique<MemoryRowSource>(std::move(columns));
    for (const auto& row : sheet.rows) {
      std::vector<core::Variant> values;
      for (size_t index : selection) values.push_back(row[index]);
      rows->AddRow(std::move(values));
    }
    return rows;
  }

  std::u16string TableVersion(const std::u16string&) override { return u"1"; }  // read once at open

  // As the Excel driver lists them: a name with anything but letters, digits and "_" before
  // its "$" comes in apostrophes ('Q1 Sales$').
  std::vector<CatalogTable> ListTables() override {
    std::vector<CatalogTable> tables;
    for (const auto& table : order_) {
      const bool plain = std::all_of(table.begin(), table.end() - 1, [](char16_t ch) {
        return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
               ch > 0x7F;
      });
      tables.push_back({plain ? table : u"'" + table + u"'", u"TABLE"});
    }
    return tables;
  }

 private:
  std::vector<std::u16string> order_;
  std::map<std::u16string, Sheet> sheets_;
};

}  // namespace

std::unique_ptr<ProviderSession> OpenExcelSession(const ConnectionString& settings) {
  bool header = true;
  const auto nested = ConnectionString::Parse(u"Version=" + settings.GetOr(u"Extended Properties"));
  if (auto hdr = nested.Get(u"HDR")) header = !EqualsNoCase(TrimBlanks(*hdr), u"no");
  return std::make_unique<ExcelSession>(settings.GetOr(u"Data Source"), header);
}

}  // namespace pelmaris::data
