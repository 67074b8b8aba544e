#pragma once
// One file of the text provider as a table: its columns (from schema.ini, the header line
// and a scan of the first rows) and a streaming cursor over its typed rows.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/variant.h"
#include "platform/data/row_source.h"
#include "platform/data/schema_ini.h"

namespace pelmaris::data {

struct TextTableLayout {
  std::filesystem::path path;
  TextFormat format;
  std::vector<ColumnInfo> columns;
};

// Throws a data error for a missing file, a bad schema.ini or a wrong character set.
TextTableLayout DescribeTextTable(const std::filesystem::path& path);

// Rows of the table with only the selected columns (indices into layout.columns), in the
// order given.
std::unique_ptr<RowSource> OpenTextRows(const TextTableLayout& layout, std::vector<size_t> selection);

// "F1", "F2" ...: the name a file source gives a column that has none (index from 0).
std::u16string DefaultColumnName(size_t index);

// The value of a field of a column of this type: Null for an empty field or one that does not
// read as the type (as the text driver does), else the Variant subtype of the type. An amount
// beyond Currency's range is an error that names the column.
void ConvertTextValue(std::u16string_view text, int type, core::Variant& out, std::u16string_view column);

// A number field as the text driver reads it: ASCII, blanks around it and a leading "+"
// allowed, finite only; empty when the text is no such number.
std::optional<double> ParseTextReal(std::u16string_view text);

// A Variant of the subtype ADO gives a column of this type, from an integer or a double. An
// unsigned 64-bit value comes as the integer of the same bits.
core::Variant IntegerVariant(int type, long long value);
core::Variant RealVariant(int type, double value);

}  // namespace pelmaris::data
