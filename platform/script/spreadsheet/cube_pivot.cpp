/*
 * Builds the MDX query of a cube's default pivot table, runs pivot queries and turns the result
 * into a grid of formatted cells. QueryPivot opens the cube named by the connection, executes the
 * definition's MDX and passes the cell set to LayOut, which fills a header row, a caption column
 * and the values. DefaultPivotMdx and LayOut are tied by kTotalCaption: the first may create a
 * calculated member of that name, and the second recognises it as the total row. No state is kept
 * between calls.
 */
#include "platform/script/spreadsheet/cube_pivot.h"

#include <array>
#include <cmath>
#include <utility>

#include "platform/core/dispatch.h"
#include "platform/core/text_codec.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/open_cubes.h"

namespace pelmaris::spreadsheet {
namespace {

constexpr char16_t kTotalCaption[] = u"Grand Total";

// A closing bracket inside the name is doubled so that it does not end the identifier: a]b becomes
// [a]]b].
std::u16string Bracket(std::u16string_view name) {
  std::u16string text = u"[";
  for (char16_t ch : name) {
    text.push_back(ch);
    if (ch == u']') text.push_back(u']');
  }
  return text + u"]";
}

char16_t Lower(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; }

// Only A to Z are folded, so other letters must match exactly. Callers that need equality instead
// of a search also compare the sizes and require position 0.
std::size_t FindNoCase(std::u16string_view text, std::u16string_view part) {
  if (part.size() > text.size()) return std::u16string_view::npos;
  for (std::size_t pos = 0; pos + part.size() <= text.size(); ++pos) {
    std::size_t idx = 0;
    while (idx < part.size() && Lower(text[pos + idx]) == Lower(part[idx])) ++idx;
    if (idx == part.size()) return pos;
  }
  return std::u16string_view::npos;
}

// "Measures", "[Measures]" or "[Cube].Measures": a calculated measure's parent.
bool IsMeasuresPath(std::u16string_view path) {
  const std::size_t dot = path.rfind(u'.');
  std::u16string_view last = dot == std::u16string_view::npos ? path : path.substr(dot + 1);
  if (last.size() >= 2 && last.front() == u'[' && last.back() == u']') last = last.substr(1, last.size() - 2);
  return last.size() == 8 && FindNoCase(last, u"measures") == 0;
}

std::vector<std::u16string> VisibleMeasures(const olap::Cube& cube) {
  std::vector<std::u16string> names;
  for (const auto& measure : cube.Measures()) {
    if (!measure.hidden) names.push_back(u"[Measures]." + Bracket(measure.name));
  }
  for (const auto& member : cube.CalculatedMembers()) {
    if (IsMeasuresPath(member.parent_path)) names.push_back(u"[Measures]." + Bracket(member.name));
  }
  return names;
}

// The format string of a measure column, by the column member's name.
std::u16string FormatOfMeasure(const olap::Cube& cube, std::u16string_view name) {
  // Stored measures are looked up before calculated ones; a name found in neither yields an empty
  // format.
  const int index = cube.FindMeasure(name);
  if (index >= 0) return cube.Measures()[index].format_string;
  for (const auto& member : cube.CalculatedMembers()) {
    if (FindNoCase(member.name, name) == 0 && member.name.size() == name.size()) return member.format_string;
  }
  return {};
}

Cell TextCell(std::u16string text, bool bold = false) {
  Cell cell;
  cell.value = core::Variant(CString(std::move(text)));
  cell.format.bold = bold;
  return cell;
}

// Numbers stay numbers; an empty cell stays blank; a failed calculation shows "#Error".
Cell ValueCell(const core::Variant& value, const std::u16string& number_format, bool bold) {
  Cell cell;
  cell.format = {number_format, bold};
  switch (value.Type()) {
    case core::VarType::Empty:
      break;
    case core::VarType::String:
      cell.value = value;
      break;
    case core::VarType::R8:
    case core::VarType::R4:
      cell.value = std::isfinite(value.Real()) ? core::Variant(value.Real()) : core::Variant(u"#Error");
      break;
    case core::VarType::Currency:
      // Currency is an integer scaled by 10000, so a stored 12345 becomes 1.2345.
      cell.value = core::Variant(static_cast<double>(value.GetCurrency()) / 10000.0);
      break;
    case core::VarType::Bool:
      cell.value = core::Variant(value.GetBool() ? u"TRUE" : u"FALSE");
      break;
    case core::VarType::Error:
      cell.value = core::Variant(u"#Error");
      break;
    default:
      // Integers become doubles like the other numbers; types with no case here show as a failed
      // calculation.
      cell.value = value.IsIntegral() ? core::Variant(static_cast<double>(value.Int())) : core::Variant(u"#Error");
      break;
  }
  return cell;
}

// A total is either the member of the "(All)" level at depth 0 or the calculated member that
// DefaultPivotMdx adds for dimensions without that level. An ordinary member that happens to be
// captioned "Grand Total" does not count.
bool IsTotal(const olap::mdx::CellsetMember& member) {
  return (member.level_depth == 0 && member.level_name == CString(u"(All)")) ||
         (member.calculated && member.caption == CString(kTotalCaption));
}

PivotGrid LayOut(const olap::Cube& cube, const olap::mdx::Cellset& cellset) {
  const auto& axes = cellset.Axes();
  // Stands in for an axis the query lacks, so the references below have something to bind to; it
  // is static and holds no positions.
  static const olap::mdx::CellsetAxis kNoAxis;
  const olap::mdx::CellsetAxis& columns = axes.size() > 0 ? axes[0] : kNoAxis;
  const olap::mdx::CellsetAxis& rows = axes.size() > 1 ? axes[1] : kNoAxis;
  // A missing axis still counts as one column or row, because a query without axes has a single
  // value. An axis that exists but is empty counts as zero.
  const int column_count = axes.empty() ? 1 : static_cast<int>(columns.positions.size());
  const int row_count = axes.size() < 2 ? 1 : static_cast<int>(rows.positions.size());
  PivotGrid grid;
  grid.rows = row_count + 1;
  grid.columns = column_count + 1;
  grid.cells.resize(static_cast<std::size_t>(grid.rows) * grid.columns);
  auto at = [&](int row, int col) -> Cell& { return grid.cells[static_cast<std::size_t>(row) * grid.columns + col]; };

  std::vector<std::u16string> formats(column_count);
  if (!rows.positions.empty() && !rows.positions[0].members.empty()) {
    at(0, 0) = TextCell(rows.positions[0].members[0].dimension_name.Str(), true);
  }
  for (int col = 0; col < static_cast<int>(columns.positions.size()); ++col) {
    const auto& member = columns.positions[col].members.front();
    at(0, col + 1) = TextCell(member.caption.Str(), true);
    formats[col] = SpreadsheetNumberFormat(FormatOfMeasure(cube, member.name.Str()));
  }
  for (int row = 0; row < row_count; ++row) {
    bool total = false;
    if (row < static_cast<int>(rows.positions.size())) {
      const auto& member = rows.positions[row].members.front();
      total = IsTotal(member);
      at(row + 1, 0) = TextCell(total ? std::u16string(kTotalCaption) : member.caption.Str(), total);
    }
    for (int col = 0; col < column_count; ++col) {
      // Cell ordinals run along the columns first: with 3 columns, row 2 and column 1 (from zero)
      // is cell 1 + 2 * 3 = 7. A null cell is laid out as a blank.
      const olap::mdx::CellsetCell* cell = cellset.Item(col + row * column_count);
      at(row + 1, col + 1) = ValueCell(cell ? cell->value : core::Variant(), formats[col], total);
    }
  }
  return grid;
}

}  // namespace

void Fail(const std::u16string& message) { throw core::DispatchError(kSpreadsheetError, CString(message)); }

std::u16string CubeConnection(std::u16string_view cube_path) {
  return u"Provider=MSOLAP;Data Source=" + std::u16string(cube_path) + u";";
}

std::u16string CubePathOfConnection(std::u16string_view connection) {
  constexpr std::u16string_view kKey = u"Data Source=";
  const std::size_t start = FindNoCase(connection, kKey);
  if (start == std::u16string_view::npos) return {};
  std::u16string_view rest = connection.substr(start + kKey.size());
  // Without a closing ";" find returns npos, and substr then takes the rest of the string.
  return std::u16string(rest.substr(0, rest.find(u';')));
}

std::u16string DefaultPivotMdx(const olap::Cube& cube) {
  std::u16string measures;
  for (const auto& name : VisibleMeasures(cube)) measures += (measures.empty() ? u"" : u", ") + name;
  std::u16string mdx = u"SELECT {" + measures + u"} ON COLUMNS";
  if (cube.DimensionCount() > 0) {
    const olap::Dimension& dimension = cube.GetDimension(0);
    // Level 0 is "(All)" when the dimension has one, so the listed members come from level 1;
    // otherwise level 0 already holds real members.
    const int depth = dimension.HasAllLevel() && dimension.LevelCount() > 1 ? 1 : 0;
    const std::u16string members = dimension.GetLevel(depth).unique_name + u".Members";
    if (dimension.HasAllLevel()) {
      mdx += u", {" + members + u", " + dimension.MemberUniqueName(dimension.AllMember()) + u"} ON ROWS";
    } else {
      const std::u16string total = Bracket(dimension.Name()) + u"." + Bracket(kTotalCaption);
      // Without an "(All)" member there is nothing to select as the total, so the query defines
      // one over the same members. The WITH clause has to precede the SELECT built so far.
      mdx = u"WITH MEMBER " + total + u" AS 'Aggregate(" + members + u")' " + mdx + u", {" + members + u", " + total +
            u"} ON ROWS";
    }
  }
  return mdx + u" FROM " + Bracket(cube.Name());
}

PivotGrid QueryPivot(const PivotDefinition& definition) {
  std::u16string connection = definition.connection;
  // Workbook connections may carry the "OLEDB;" prefix, which is six characters long and is no
  // part of the provider's connection string.
  if (FindNoCase(connection, u"OLEDB;") == 0) connection.erase(0, 6);
  try {
    auto cube = olap::mdx::OpenCubeOfConnection(CString(connection));
    return LayOut(*cube, olap::mdx::ExecuteQuery(*cube, definition.mdx));
  } catch (const core::DispatchError&) {
    // Caught first so that it keeps its own error number; other exceptions are rethrown by Fail
    // under kSpreadsheetError.
    throw;
  } catch (const std::exception& error) {
    Fail(core::Utf8ToUtf16(error.what()));
  }
}

std::u16string SpreadsheetNumberFormat(std::u16string_view cube_format) {
  static const std::array<std::pair<std::u16string_view, std::u16string_view>, 10> kNamed = {{
      {u"General Number", u"General"},
      {u"Currency", u"$#,##0.00"},
      {u"Fixed", u"0.00"},
      {u"Standard", u"#,##0.00"},
      {u"Percent", u"0.00%"},
      {u"Scientific", u"0.00E+00"},
      {u"Yes/No", u"\"Yes\";\"Yes\";\"No\""},
      {u"True/False", u"\"True\";\"True\";\"False\""},
      {u"On/Off", u"\"On\";\"On\";\"Off\""},
      {u"", u""},
  }};
  for (const auto& [name, format] : kNamed) {
    // Named formats match whole and without regard to case; anything else is taken as a format
    // pattern and passed on unchanged.
    if (name.size() == cube_format.size() && FindNoCase(cube_format, name) == 0) return std::u16string(format);
  }
  return std::u16string(cube_format);
}

}  // namespace pelmaris::spreadsheet
