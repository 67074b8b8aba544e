/*
 * Flattens a cellset of at most two axes into an in-memory row source, and hooks that path into
 * the places that run MDX from outside. FlattenCellset settles the full column list first, because
 * the row source is built from it, and only then adds rows. Cells are read by one running index in
 * which axis 0 varies fastest, so the column types and the row values must use the same
 * arithmetic. InstallRowsetExecutor registers the executor that chains ExecuteQuery into
 * FlattenCellset, together with the check for calculated members.
 */
#include "platform/olap/mdx/flat_rowset.h"

#include <map>

#include "platform/data/ado_types.h"
#include "platform/olap/mdx/calculated_member_check.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/syntax.h"
#include "platform/olap/olap_provider.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

namespace {

std::u16string PositionName(const CellsetPosition& position) {
  std::u16string name;
  for (const CellsetMember& member : position.members) {
    if (!name.empty()) name += u".";
    name += member.unique_name.Str();
  }
  return name;
}

// Integer when every non-empty value is I4, text when any is text, else double.
int ColumnType(const std::vector<const core::Variant*>& values) {
  // Empty values do not rule out integer, so a column holding nothing but empties, or no rows at
  // all, is typed adInteger.
  bool all_int = true;
  for (const core::Variant* value : values) {
    if (value->IsString()) return data::adVarWChar;
    if (!value->IsEmpty() && value->Type() != core::VarType::I4) all_int = false;
  }
  return all_int ? data::adInteger : data::adDouble;
}

// Data columns of axis 0 for the cells of one row (`row` is the position on axis 1, or 0).
void AddValueColumns(const Cellset& cellset, std::size_t rows, std::vector<data::ColumnInfo>& columns) {
  const CellsetAxis& axis = cellset.Axes()[0];
  const std::size_t width = axis.positions.size();
  for (std::size_t col = 0; col < width; ++col) {
    std::vector<const core::Variant*> values;
    // With 3 positions on axis 0, row 1 and column 2 is item 1 * 3 + 2 = 5.
    for (std::size_t row = 0; row < rows; ++row) values.push_back(&cellset.Item(static_cast<int>(row * width + col))->value);
    columns.push_back({PositionName(axis.positions[col]), ColumnType(values), 0});
  }
}

}  // namespace

std::unique_ptr<data::MemoryRowSource> FlattenCellset(const Cellset& cellset) {
  const auto& axes = cellset.Axes();
  if (axes.size() > 2) {
    throw MdxError("A result of more than two axes cannot be returned as rows; open it as a cellset.");
  }
  std::vector<data::ColumnInfo> columns;
  if (axes.empty()) {
    columns.push_back({u"Value", ColumnType({&cellset.Item(0)->value}), 0});
    auto rowset = std::make_unique<data::MemoryRowSource>(std::move(columns));
    rowset->AddRow({cellset.Item(0)->value});
    return rowset;
  }
  const std::size_t width = axes[0].positions.size();
  if (axes.size() == 1) {
    AddValueColumns(cellset, 1, columns);
    auto rowset = std::make_unique<data::MemoryRowSource>(std::move(columns));
    std::vector<core::Variant> row;
    for (std::size_t col = 0; col < width; ++col) row.push_back(cellset.Item(static_cast<int>(col))->value);
    rowset->AddRow(std::move(row));
    return rowset;
  }
  // Caption columns: for each member index of the rows, the levels its members stand on.
  const auto& rows = axes[1].positions;
  // One map per row dimension, from level depth to the index of that level's caption column.
  std::vector<std::map<int, std::size_t>> level_columns(axes[1].DimensionCount());
  for (std::size_t j = 0; j < level_columns.size(); ++j) {
    // Keyed by depth, so each level gets one column and shallower levels come first, whatever
    // order the rows name them in.
    std::map<int, std::u16string> names;
    for (const CellsetPosition& position : rows) {
      const CellsetMember& member = position.members[j];
      names[member.level_depth] = Bracket(member.dimension_name.Str()) + u"." + Bracket(member.level_name.Str()) +
                                  u".[MEMBER_CAPTION]";
    }
    for (const auto& [depth, name] : names) {
      level_columns[j][depth] = columns.size();
      columns.push_back({name, data::adVarWChar, 0});
    }
  }
  // Taken before the value columns are appended: each row starts with this many caption cells, and
  // the values are pushed behind them.
  const std::size_t header_count = columns.size();
  AddValueColumns(cellset, rows.size(), columns);
  auto rowset = std::make_unique<data::MemoryRowSource>(std::move(columns));
  for (std::size_t row_idx = 0; row_idx < rows.size(); ++row_idx) {
    std::vector<core::Variant> row(header_count);
    for (std::size_t j = 0; j < level_columns.size(); ++j) {
      const CellsetMember& member = rows[row_idx].members[j];
      // Just the column of the member's own level is filled; the row's other caption cells for
      // this dimension keep their default Variant. The lookup finds a column because the loop
      // above registered the depth of each row member.
      row[level_columns[j].at(member.level_depth)] = core::Variant(member.caption);
    }
    for (std::size_t col_idx = 0; col_idx < width; ++col_idx) {
      row.push_back(cellset.Item(static_cast<int>(row_idx * width + col_idx))->value);
    }
    rowset->AddRow(std::move(row));
  }
  return rowset;
}

void InstallRowsetExecutor() {
  SetMdxRowsetExecutor([](const std::shared_ptr<const Cube>& cube, std::u16string_view mdx) -> std::unique_ptr<data::RowSource> {
    return FlattenCellset(ExecuteQuery(*cube, mdx));
  });
  SetCalculatedMemberCheck(CheckCalculatedMember);
}

}  // namespace pelmaris::olap::mdx
