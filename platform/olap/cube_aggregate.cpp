#include "platform/olap/cube_aggregate.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "platform/olap/olap_text.h"

namespace pelmaris::olap {

namespace {

constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
// Facts decoded per step: a block's cell numbers stay in L1 while they are used.
constexpr std::size_t kBlockRows = 1024;
// Facts that follow each other often land in the same cell of a small grid, and each update
// would wait for the one before; a small grid is kept in this many copies, one fact after the
// other going to the next copy, and the copies are merged at the end.
constexpr std::size_t kLanes = 4;
constexpr std::size_t kMaxLanedCells = 256;

// ---- Checking and sizing ----

void CheckSelection(const Cube& cube, const DimensionSelection& selection) {
  if (selection.dimension < 0 || selection.dimension >= cube.DimensionCount()) {
    throw CubeError("Aggregate: no dimension " + std::to_string(selection.dimension) + ".");
  }
  const Dimension& dim = cube.GetDimension(selection.dimension);
  for (MemberId member : selection.members) {
    if (member >= dim.MemberCount()) throw CubeError("Aggregate: no member " + std::to_string(member) + " in " + ToUtf8(dim.Name()) + ".");
  }
}

[[noreturn]] void TooLarge() {
  throw CubeError("The query result is too large (more than " + std::to_string(kMaxAggregateCells) + " cells).");
}

double StartValue(AggregateFunction function) {
  switch (function) {
    case AggregateFunction::kMin: return std::numeric_limits<double>::infinity();
    case AggregateFunction::kMax: return -std::numeric_limits<double>::infinity();
    default: return 0.0;
  }
}

template <AggregateFunction kFunction>
void Combine(double& into, double value) {
  if constexpr (kFunction == AggregateFunction::kMin) {
    into = std::min(into, value);
  } else if constexpr (kFunction == AggregateFunction::kMax) {
    into = std::max(into, value);
  } else {
    into += value;  // SUM, and COUNT whose column holds 1 per counted row
  }
}

void Combine(AggregateFunction function, double& into, double value) {
  switch (function) {
    case AggregateFunction::kMin: return Combine<AggregateFunction::kMin>(into, value);
    case AggregateFunction::kMax: return Combine<AggregateFunction::kMax>(into, value);
    default: return Combine<AggregateFunction::kSum>(into, value);
  }
}

// A dense grid of cells, each with a fact count and one value per measure side by side.
struct Grid {
  std::vector<std::uint64_t>& counts;
  std::vector<double>& values;
  std::size_t measure_count;
};

void FillStartValues(std::vector<double>& values, const std::vector<AggregateFunction>& functions) {
  const std::size_t measure_count = functions.size();
  for (std::size_t m = 0; m < measure_count; ++m) {
    const double start = StartValue(functions[m]);
    for (std::size_t at = m; at < values.size(); at += measure_count) values[at] = start;
  }
}

// ---- Slots of an axis ----

struct AxisSlots {
  std::vector<std::uint32_t> slot_of;      // per dimension member; kNoSlot outside every listed subtree
  std::vector<std::uint32_t> coord_start;  // per slot, into coords; one entry more than slots
  std::vector<std::uint32_t> coords;       // the listed coordinates a slot's facts count in

  std::size_t SlotCount() const { return coord_start.size() - 1; }
  // Every slot counts in its own coordinate only (no member listed twice or under another).
  bool Direct() const { return coords.size() == SlotCount(); }
};

// Depth-first numbering puts a parent before its descendants, so one pass in id order sees a
// member's nearest listed ancestor before the member.
AxisSlots BuildAxisSlots(const Dimension& dim, const std::vector<MemberId>& listed) {
  std::vector<std::pair<MemberId, std::uint32_t>> own;  // (member, coordinate), by member
  own.reserve(listed.size());
  for (std::size_t coord = 0; coord < listed.size(); ++coord) own.emplace_back(listed[coord], static_cast<std::uint32_t>(coord));
  std::sort(own.begin(), own.end());
  AxisSlots axis;
  axis.slot_of.assign(dim.MemberCount(), kNoSlot);
  axis.coord_start.push_back(0);
  std::size_t next = 0;
  for (MemberId id = 0; id < dim.MemberCount(); ++id) {
    const MemberId parent = dim.Parent(id);
    const std::uint32_t inherited = parent == kNoMember ? kNoSlot : axis.slot_of[parent];
    if (next == own.size() || own[next].first != id) {
      axis.slot_of[id] = inherited;
      continue;
    }
    if (inherited != kNoSlot) {
      for (std::uint32_t at = axis.coord_start[inherited]; at < axis.coord_start[inherited + 1]; ++at) {
        axis.coords.push_back(axis.coords[at]);
      }
    }
    for (; next < own.size() && own[next].first == id; ++next) axis.coords.push_back(own[next].second);
    axis.slot_of[id] = static_cast<std::uint32_t>(axis.SlotCount());
    axis.coord_start.push_back(static_cast<std::uint32_t>(axis.coords.size()));
  }
  return axis;
}

// ---- The scan ----

// Turns a fact's member in one dimension into an offset in the grid. Axes and filters are
// lookups alike: a filter adds 0 or `miss`, and any miss sends the fact out of the grid.
struct Lookup {
  const MemberId* column;
  std::vector<std::uint32_t> offsets;  // per member of the dimension
};

Lookup AxisLookup(const MemberId* column, const AxisSlots& axis, bool by_coordinate, std::size_t stride,
                  std::uint32_t miss) {
  Lookup lookup{column, std::vector<std::uint32_t>(axis.slot_of.size(), miss)};
  for (std::size_t id = 0; id < axis.slot_of.size(); ++id) {
    const std::uint32_t slot = axis.slot_of[id];
    if (slot == kNoSlot) continue;
    lookup.offsets[id] = static_cast<std::uint32_t>((by_coordinate ? axis.coords[slot] : slot) * stride);
  }
  return lookup;
}

Lookup FilterLookup(const MemberId* column, const Dimension& dim, const std::vector<MemberId>& listed, std::uint32_t miss) {
  Lookup lookup{column, std::vector<std::uint32_t>(dim.MemberCount(), miss)};
  for (MemberId member : listed) {
    std::fill(lookup.offsets.begin() + member, lookup.offsets.begin() + dim.SubtreeEnd(member), 0u);
  }
  return lookup;
}

struct MeasureColumn {
  AggregateFunction function;
  const double* values;
};

// Folds one measure of the picked facts into their cells; the first measure also counts them.
template <AggregateFunction kFunction, bool kCount>
void FoldMeasure(Grid& grid, std::size_t m, const double* column, const std::uint32_t* rows, const std::uint32_t* cells,
                 std::size_t picked) {
  double* values = grid.values.data();
  std::uint64_t* counts = grid.counts.data();
  for (std::size_t k = 0; k < picked; ++k) {
    if constexpr (kCount) ++counts[cells[k]];
    Combine<kFunction>(values[cells[k] * grid.measure_count + m], column[rows[k]]);
  }
}

template <bool kCount>
void FoldMeasure(AggregateFunction function, Grid& grid, std::size_t m, const double* column, const std::uint32_t* rows,
                 const std::uint32_t* cells, std::size_t picked) {
  switch (function) {
    case AggregateFunction::kMin: return FoldMeasure<AggregateFunction::kMin, kCount>(grid, m, column, rows, cells, picked);
    case AggregateFunction::kMax: return FoldMeasure<AggregateFunction::kMax, kCount>(grid, m, column, rows, cells, picked);
    default: return FoldMeasure<AggregateFunction::kSum, kCount>(grid, m, column, rows, cells, picked);
  }
}

// Cell numbers of one block of facts, with the facts that land inside the grid compacted to
// the front: returns how many did. Cell numbers saturate at `miss`, so no branch depends on a
// fact. kLookups > 0: that many lookups, their pointers in registers; 0: any number.
template <std::size_t kLookups>
std::size_t DecodeBlock(const std::vector<Lookup>& lookups, std::size_t base, std::size_t length, std::uint32_t miss,
                        std::uint32_t* rows, std::uint32_t* cells) {
  constexpr std::size_t kSlots = kLookups == 0 ? 1 : kLookups;
  std::array<const MemberId*, kSlots> columns{};
  std::array<const std::uint32_t*, kSlots> offsets{};
  for (std::size_t j = 0; j < kLookups; ++j) {
    columns[j] = lookups[j].column + base;
    offsets[j] = lookups[j].offsets.data();
  }
  std::size_t picked = 0;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t cell = 0;
    if constexpr (kLookups == 0) {
      for (const Lookup& lookup : lookups) cell = std::min(cell + lookup.offsets[lookup.column[base + i]], miss);
    } else {
      for (std::size_t j = 0; j < kLookups; ++j) cell = std::min(cell + offsets[j][columns[j][i]], miss);
    }
    rows[picked] = static_cast<std::uint32_t>(i);
    cells[picked] = cell;
    picked += cell != miss;
  }
  return picked;
}

// One pass over the facts, a block at a time. `lane_stride` is 0, or the cell count of one
// copy when `grid` holds kLanes copies side by side.
void ScanLanes(const std::vector<Lookup>& lookups, const std::vector<MeasureColumn>& measures, std::size_t fact_count,
               std::uint32_t miss, std::uint32_t lane_stride, Grid& grid) {
  std::array<std::uint32_t, kBlockRows> cells;
  std::array<std::uint32_t, kBlockRows> rows;
  for (std::size_t base = 0; base < fact_count; base += kBlockRows) {
    const std::size_t length = std::min(kBlockRows, fact_count - base);
    std::size_t picked = 0;
    switch (lookups.size()) {
      case 1: picked = DecodeBlock<1>(lookups, base, length, miss, rows.data(), cells.data()); break;
      case 2: picked = DecodeBlock<2>(lookups, base, length, miss, rows.data(), cells.data()); break;
      case 3: picked = DecodeBlock<3>(lookups, base, length, miss, rows.data(), cells.data()); break;
      default: picked = DecodeBlock<0>(lookups, base, length, miss, rows.data(), cells.data()); break;
    }
    if (lane_stride != 0) {
      for (std::size_t k = 0; k < picked; ++k) cells[k] += static_cast<std::uint32_t>(k % kLanes) * lane_stride;
    }
    if (measures.empty()) {
      for (std::size_t k = 0; k < picked; ++k) ++grid.counts[cells[k]];
      continue;
    }
    FoldMeasure<true>(measures[0].function, grid, 0, measures[0].values + base, rows.data(), cells.data(), picked);
    for (std::size_t m = 1; m < measures.size(); ++m) {
      FoldMeasure<false>(measures[m].function, grid, m, measures[m].values + base, rows.data(), cells.data(), picked);
    }
  }
}

// Scans the facts into `grid` of `miss` cells (a fact outside it has cell number `miss`).
void Scan(const std::vector<Lookup>& lookups, const std::vector<MeasureColumn>& measures, std::size_t fact_count,
          std::uint32_t miss, Grid& grid) {
  if (miss > kMaxLanedCells) return ScanLanes(lookups, measures, fact_count, miss, 0, grid);
  std::vector<AggregateFunction> functions;
  for (const MeasureColumn& measure : measures) functions.push_back(measure.function);
  std::vector<std::uint64_t> counts(kLanes * miss, 0);
  std::vector<double> values(counts.size() * measures.size());
  FillStartValues(values, functions);
  Grid lanes{counts, values, measures.size()};
  ScanLanes(lookups, measures, fact_count, miss, miss, lanes);
  for (std::size_t at = 0; at < counts.size(); ++at) {
    if (counts[at] == 0) continue;
    const std::size_t cell = at % miss;
    grid.counts[cell] += counts[at];
    for (std::size_t m = 0; m < measures.size(); ++m) {
      Combine(functions[m], grid.values[cell * measures.size() + m], values[at * measures.size() + m]);
    }
  }
}

std::vector<std::size_t> RowMajorStrides(const std::vector<std::size_t>& shape) {
  std::vector<std::size_t> strides(shape.size(), 1);
  for (std::size_t axis = shape.size(); axis-- > 1;) strides[axis - 1] = strides[axis] * shape[axis];
  return strides;
}

// Adds each non-empty slot cell into every result cell whose coordinates lie at or above its
// slots.
void RollUp(const std::vector<AxisSlots>& axes, const Grid& slots, const std::vector<MeasureColumn>& measures,
            AggregateResult& result) {
  std::vector<std::size_t> slot_shape;
  for (const AxisSlots& axis : axes) slot_shape.push_back(axis.SlotCount());
  const std::vector<std::size_t> slot_strides = RowMajorStrides(slot_shape);
  const std::vector<std::size_t> strides = RowMajorStrides(result.shape);
  const std::size_t axis_count = axes.size();
  const std::size_t measure_count = measures.size();
  std::vector<std::uint32_t> begin(axis_count), end(axis_count), at(axis_count);
  for (std::size_t slot_cell = 0; slot_cell < slots.counts.size(); ++slot_cell) {
    if (slots.counts[slot_cell] == 0) continue;
    for (std::size_t axis = 0; axis < axis_count; ++axis) {
      const std::size_t slot = slot_cell / slot_strides[axis] % slot_shape[axis];
      begin[axis] = at[axis] = axes[axis].coord_start[slot];
      end[axis] = axes[axis].coord_start[slot + 1];
    }
    const double* from = slots.values.data() + slot_cell * measure_count;
    for (;;) {
      std::size_t cell = 0;
      for (std::size_t axis = 0; axis < axis_count; ++axis) cell += axes[axis].coords[at[axis]] * strides[axis];
      result.fact_counts[cell] += slots.counts[slot_cell];
      double* into = result.values.data() + cell * measure_count;
      for (std::size_t m = 0; m < measure_count; ++m) Combine(measures[m].function, into[m], from[m]);
      std::size_t axis = axis_count;
      while (axis > 0 && ++at[axis - 1] == end[axis - 1]) {
        at[axis - 1] = begin[axis - 1];
        --axis;
      }
      if (axis == 0) break;
    }
  }
}

}  // namespace

AggregateResult PrepareAggregate(const Cube& cube, const AggregateRequest& request) {
  AggregateResult result;
  std::size_t cells = 1;
  for (const auto& axis : request.axes) {
    CheckSelection(cube, axis);
    result.shape.push_back(axis.members.size());
    if (!axis.members.empty() && cells > kMaxAggregateCells / axis.members.size()) TooLarge();
    cells *= axis.members.size();
  }
  for (const auto& filter : request.filters) CheckSelection(cube, filter);
  std::vector<AggregateFunction> functions;
  for (int measure : request.measures) {
    if (measure < 0 || static_cast<std::size_t>(measure) >= cube.Measures().size()) {
      throw CubeError("Aggregate: no measure " + std::to_string(measure) + ".");
    }
    functions.push_back(cube.Measures()[measure].function);
  }
  const std::size_t measure_count = request.measures.size();
  if (measure_count > 1 && cells > kMaxAggregateCells / measure_count) TooLarge();
  result.measure_count = measure_count;
  result.fact_counts.assign(cells, 0);
  result.values.resize(cells * measure_count);
  FillStartValues(result.values, functions);
  return result;
}

void ScanFacts(const Cube& cube, const AggregateRequest& request, const AggregateColumns& columns, AggregateResult& result) {
  std::vector<MeasureColumn> measures;
  std::vector<AggregateFunction> functions;
  for (std::size_t m = 0; m < request.measures.size(); ++m) {
    functions.push_back(cube.Measures()[request.measures[m]].function);
    measures.push_back({functions.back(), columns.measures[m]});
  }
  std::vector<AxisSlots> axes;
  bool direct = true;
  std::vector<std::size_t> slot_shape;
  for (const auto& axis : request.axes) {
    axes.push_back(BuildAxisSlots(cube.GetDimension(axis.dimension), axis.members));
    direct = direct && axes.back().Direct();
    slot_shape.push_back(axes.back().SlotCount());
  }
  // When slots and coordinates correspond, the scan fills the result itself; otherwise it
  // fills a grid of slots (never larger than the result) that is rolled up after.
  const std::vector<std::size_t> strides = RowMajorStrides(direct ? result.shape : slot_shape);
  std::size_t grid_cells = 1;
  for (std::size_t slots : slot_shape) grid_cells *= slots;
  const auto miss = static_cast<std::uint32_t>(direct ? result.CellCount() : grid_cells);
  std::vector<Lookup> lookups;
  for (const auto& filter : request.filters) {
    lookups.push_back(FilterLookup(columns.dimensions[filter.dimension], cube.GetDimension(filter.dimension), filter.members, miss));
  }
  for (std::size_t axis = 0; axis < axes.size(); ++axis) {
    lookups.push_back(AxisLookup(columns.dimensions[request.axes[axis].dimension], axes[axis], direct, strides[axis], miss));
  }
  if (direct) {
    Grid grid{result.fact_counts, result.values, measures.size()};
    Scan(lookups, measures, columns.fact_count, miss, grid);
  } else {
    std::vector<std::uint64_t> counts(grid_cells, 0);
    std::vector<double> values(grid_cells * measures.size());
    FillStartValues(values, functions);
    Grid grid{counts, values, measures.size()};
    Scan(lookups, measures, columns.fact_count, miss, grid);
    RollUp(axes, grid, measures, result);
  }
  // Cells without facts read 0, whatever their function started from.
  for (std::size_t cell = 0; cell < result.CellCount(); ++cell) {
    if (result.fact_counts[cell] == 0) std::fill_n(result.values.begin() + cell * measures.size(), measures.size(), 0.0);
  }
}

}  // namespace pelmaris::olap
