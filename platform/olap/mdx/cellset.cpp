/*
 * Holds a finished query result and turns positions on the axes into an index into one flat list
 * of cells. Lookups out of range give nullptr.
 */
#include "platform/olap/mdx/cellset.h"

namespace pelmaris::olap::mdx {

Cellset::Cellset(std::vector<CellsetAxis> axes, std::vector<CellsetCell> cells, std::vector<CString> cell_properties,
                 std::vector<CString> formats)
    : axes_(std::move(axes)),
      cells_(std::move(cells)),
      cell_properties_(std::move(cell_properties)),
      formats_(std::move(formats)) {}

const CellsetCell* Cellset::Item(std::span<const int> positions) const {
  if (positions.size() != axes_.size()) return nullptr;
  std::size_t ordinal = 0;
  std::size_t stride = 1;
  for (std::size_t axis = 0; axis < axes_.size(); ++axis) {
    const std::size_t count = axes_[axis].positions.size();
    if (positions[axis] < 0 || static_cast<std::size_t>(positions[axis]) >= count) return nullptr;
    // With 3 positions on axis 0 and 4 on axis 1, positions {2, 1} give 2 + 1 * 3 = 5. Without
    // axes the ordinal stays 0.
    ordinal += static_cast<std::size_t>(positions[axis]) * stride;
    stride *= count;
  }
  return ordinal < cells_.size() ? &cells_[ordinal] : nullptr;
}

const CellsetCell* Cellset::Item(int ordinal) const {
  if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= cells_.size()) return nullptr;
  return &cells_[ordinal];
}

const CString& Cellset::FormatString(const CellsetCell& cell) const {
  // Static, so the reference returned outlives the call; kNoFormat lies past the table and ends
  // here.
  static const CString kNone;
  return cell.format < formats_.size() ? formats_[cell.format] : kNone;
}

}  // namespace pelmaris::olap::mdx
