#pragma once
// The result of an MDX query: axes of positions of members, and cells addressed by one
// position per axis (axis 0 first) or by ordinal (axis 0 varies fastest).
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/variant.h"

namespace pelmaris::olap::mdx {

struct CellsetMember {
  CString name;
  CString caption;
  CString unique_name;
  CString level_name;
  CString dimension_name;
  CString parent_unique_name;  // empty for a top member
  int level_depth = 0;
  std::uint32_t child_count = 0;
  bool calculated = false;
  // What the axis's DIMENSION PROPERTIES asked for, by name as written; Empty where the
  // member's level lacks the property.
  std::vector<std::pair<CString, core::Variant>> properties;
};

struct CellsetPosition {
  int ordinal = 0;
  std::vector<CellsetMember> members;  // one per dimension of the axis
};

struct CellsetAxis {
  CString name;  // "Axis(0)"
  std::vector<CellsetPosition> positions;
  int DimensionCount() const { return positions.empty() ? 0 : static_cast<int>(positions[0].members.size()); }
};

struct CellsetCell {
  int ordinal = 0;
  // R8, I4 (counts and IsLeaf results), String, Empty for an empty cell, Error for a failed
  // calculation such as a division by zero.
  core::Variant value;
  CString formatted_value;
  // The format that made formatted_value, in Cellset::FormatString; a result's cells share a
  // few of them.
  std::uint32_t format = kNoFormat;
  static constexpr std::uint32_t kNoFormat = 0xFFFFFFFFu;
};

class Cellset {
 public:
  Cellset() = default;
  Cellset(std::vector<CellsetAxis> axes, std::vector<CellsetCell> cells, std::vector<CString> cell_properties = {},
          std::vector<CString> formats = {});

  const std::vector<CellsetAxis>& Axes() const { return axes_; }
  // The CELL PROPERTIES of the query (VALUE, FORMATTED_VALUE, FORMAT_STRING, CELL_ORDINAL);
  // empty without the clause. Properties left out stay empty in every cell.
  const std::vector<CString>& CellProperties() const { return cell_properties_; }
  std::size_t CellCount() const { return cells_.size(); }
  // The cell at one position per axis; nullptr when the count or a position is out of range.
  const CellsetCell* Item(std::span<const int> positions) const;
  const CellsetCell* Item(int ordinal) const;
  // The format string of a cell; empty when none applies.
  const CString& FormatString(const CellsetCell& cell) const;

 private:
  std::vector<CellsetAxis> axes_;
  std::vector<CellsetCell> cells_;
  std::vector<CString> cell_properties_;
  std::vector<CString> formats_;
};

}  // namespace pelmaris::olap::mdx
