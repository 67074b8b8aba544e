#include "platform/olap/cube_aggregate.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/usable_cores.h"
#include "platform/olap/exact_sum.h"
#include "platform/olap/fact_level_index.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap {

void CheckSelection(const Cube& cube, const DimensionSelection& selection) {
  if (selection.dimension < 0 || selection.dimension >= cube.DimensionCount()) {
    throw CubeError("Aggregate: no dimension " + std::to_string(selection.dimension) + ".");
  }
  const Dimension& dim = cube.GetDimension(selection.dimension);
  for (MemberId member : selection.members) {
    if (member >= dim.MemberCount()) throw CubeError("Aggregate: no member " + std::to_string(member) + " in " + ToUtf8(dim.Name()) + ".");
  }
}

void CheckMeasure(const Cube& cube, int measure) {
  if (measure < 0 || static_cast<std::size_t>(measure) >= cube.Measures().size()) {
    throw CubeError("Aggregate: no measure " + std::to_string(measure) + ".");
  }
}

MeasureRange RangeOfMeasure(const double* values, std::size_t count) {
  constexpr std::uint64_t kMagnitude = ~(std::uint64_t{1} << 63);
  constexpr std::uint64_t kNotFinite = std::uint64_t{0x7FF} << 52;
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  MeasureRange range;
  std::uint64_t largest = 0;
  for (std::size_t row = 0; row < count; ++row) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(values[row]) & kMagnitude;
    if (bits >= kNotFinite) {
      range.finite = false;
      continue;
    }
    if (bits == 0) continue;
    largest = std::max(largest, bits);
    const auto exponent = static_cast<int>(bits >> 52);
    const std::uint64_t mantissa = exponent == 0 ? bits : (bits & kFraction) | (std::uint64_t{1} << 52);
    range.lowest = std::min(range.lowest, std::max(exponent - 1, 0) + std::countr_zero(mantissa));
  }
  if (largest != 0) {
    const auto exponent = static_cast<int>(largest >> 52);
    range.highest = exponent == 0 ? 63 - std::countl_zero(largest) : exponent + 51;
  }
  return range;
}

namespace {

constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
// Facts decoded per step: a block's cell offsets stay in L1 beside the grid while they are
// used (a quarter of the block measured a fifth faster than a whole 4 KB page of them).
constexpr std::size_t kBlockRows = 256;
// A cell's sum must not depend on the query that asks for it (the grid around it, its member
// on an axis or in the slicer, the threads): facts are summed in fact order within chunks of
// kChunkRows facts, fixed by position alone, and the chunk sums are added in chunk order.
constexpr std::size_t kChunkRows = 256 * 1024;
// Chunk grids of up to this many cells are kept, one per chunk, and merged cell by cell at the
// end; a larger one is merged through the cells the chunk's facts reached. (Counted in cells,
// whatever a cell holds: a merge costs per cell.)
constexpr std::size_t kWholeMergeCells = kChunkRows / 16;
// Chunk grids of all threads together stay under this many doubles (256 MB).
constexpr std::size_t kMaxPartialDoubles = std::size_t{1} << 25;

// ---- Checking and sizing ----

[[noreturn]] void TooLarge() {
  throw CubeError("The query result is too large (more than " + std::to_string(kMaxAggregateCells) + " cells).");
}

// How a measure's facts fold into the doubles a cell holds for it. A cell's value is the Double
// nearest the exact sum of its facts' Doubles; how that is had cheaply depends on the column's
// range (PlanFold):
// - kPlain: one plain sum, exact because the column's values are whole multiples of a unit
//   and no sum of them needs more than 53 bits (counts, whole amounts);
// - kSplit: each value splits into its part on a grid of 2^g, whose sum is exact, and the rest,
//   below 2^(g-1), whose plain sum is off by a bounded amount; the two round once at the end,
//   and the few cells where that bound leaves the rounding open are summed exactly afterwards;
// - kExact: every cell is summed exactly afterwards (a column reaching near the largest Double);
// - kMin, kMax.
enum class Fold { kPlain, kSplit, kExact, kMin, kMax };

// Doubles a cell holds per measure, at most.
constexpr std::size_t kMaxHeld = 2;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Bits of a Double counted in units of 2^-1074, the smallest step between Doubles: every finite
// Double is a whole number of them, and every one below 2^1024 is below 2^kUnitsToInfinity.
constexpr int kUnitsBelowOne = 1074;
constexpr int kUnitsToInfinity = kUnitsBelowOne + 1024;
constexpr int kFinestGrid = 128 - kUnitsBelowOne;

constexpr std::size_t HeldDoubles(Fold fold) {
  switch (fold) {
    case Fold::kSplit: return 2;
    default: return 1;  // kExact too, unused: a cell then holds more doubles than values, and unpacks in place
  }
}

double StartValue(Fold fold) {
  switch (fold) {
    case Fold::kMin: return kInfinity;
    case Fold::kMax: return -kInfinity;
    default: return 0.0;
  }
}

double StartValue(AggregateFunction function) {
  return StartValue(function == AggregateFunction::kMin   ? Fold::kMin
                    : function == AggregateFunction::kMax ? Fold::kMax
                                                          : Fold::kPlain);
}

struct MeasureColumn {
  Fold fold;
  const double* values;
  std::size_t held;        // where its doubles begin in a cell, after the count
  double split = 0;        // kSplit: 1.5 * 2^(g+52); (value + split) - split rounds a value to the grid
  double grid = 0;         // kSplit: 2^g
  double exact_rests = 0;  // kSplit: facts up to which a cell's plain sum of rests is exact
};

// Folds one fact's value into the doubles a cell holds for its measure.
template <Fold kFold>
void Combine(double* into, double value, double split) {
  if constexpr (kFold == Fold::kMin) {
    into[0] = std::min(into[0], value);
  } else if constexpr (kFold == Fold::kMax) {
    into[0] = std::max(into[0], value);
  } else if constexpr (kFold == Fold::kPlain) {  // SUM, and COUNT whose column holds 1 per counted row
    into[0] += value;
  } else if constexpr (kFold == Fold::kSplit) {
    const double on_grid = (value + split) - split;
    into[0] += on_grid;
    into[1] += value - on_grid;
  }
}

// Adds the doubles held for a measure (`from`) into another cell's.
void CombineHeld(Fold fold, double* into, const double* from) {
  switch (fold) {
    case Fold::kMin: into[0] = std::min(into[0], from[0]); return;
    case Fold::kMax: into[0] = std::max(into[0], from[0]); return;
    case Fold::kExact: return;
    case Fold::kPlain: into[0] += from[0]; return;
    case Fold::kSplit:
      into[0] += from[0];
      into[1] += from[1];
      return;
  }
}

void FillStartValues(std::span<double> values, const std::vector<AggregateFunction>& functions) {
  const std::size_t measure_count = functions.size();
  for (std::size_t m = 0; m < measure_count; ++m) {
    const double start = StartValue(functions[m]);
    for (std::size_t at = m; at < values.size(); at += measure_count) values[at] = start;
  }
}

// A dense grid the scan fills: per cell its fact count, then the doubles each measure holds,
// side by side, so that a fact of a one-measure scan meets its count and its value in one cache
// line. Counts are doubles, whole and exact far beyond any fact count.
struct Grid {
  std::span<double> cells;
  std::size_t width;  // doubles per cell: the count and what each measure holds

  std::size_t CellCount() const { return cells.size() / width; }
};

void StartCell(double* cell, const std::vector<MeasureColumn>& measures) {
  cell[0] = 0;
  for (const MeasureColumn& measure : measures) {
    std::fill_n(cell + 1 + measure.held, HeldDoubles(measure.fold), StartValue(measure.fold));
  }
}

// No facts yet: counts 0, values where their fold starts.
void StartGrid(Grid grid, const std::vector<MeasureColumn>& measures) {
  for (std::size_t at = 0; at < grid.cells.size(); at += grid.width) StartCell(&grid.cells[at], measures);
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

// Turns a fact's entry in one column, its member in a dimension or its position in a level,
// into an offset in the grid (in doubles, a cell's first). Axes and filters are lookups alike:
// a filter adds 0 or kMissOffset. A grid holds at most 1 + kMaxHeld times kMaxAggregateCells
// doubles (kMaxHeld per value of its cells, and a count per cell), far below kMissOffset, so a
// sum of offsets holding any miss lies outside the grid; up to kMaxPlainLookups such sums cannot
// wrap, beyond that the sum saturates at kMissOffset.
constexpr std::uint32_t kMissOffset = std::uint32_t{1} << 28;
constexpr std::size_t kMaxPlainLookups = 15;
static_assert((1 + kMaxHeld) * kMaxAggregateCells < kMissOffset);

struct MemberLookup {
  const MemberId* column;
  std::vector<std::uint32_t> offsets;  // per member of the dimension
};

// An axis that lists a whole level, read through the facts' positions there: a byte per fact
// instead of a member, and a table that stays in L1 whatever the size of the dimension. The
// offset is the position times `stride`; any position past the level's `count` members, as a
// fact above the level has, is a miss.
struct PositionLookup {
  const std::uint8_t* column;
  std::vector<std::uint32_t> offsets;  // per byte value
  std::uint32_t count;
  std::uint32_t stride;
};

MemberLookup AxisLookup(const MemberId* column, const AxisSlots& axis, bool by_coordinate, std::size_t stride) {
  MemberLookup lookup{column, std::vector<std::uint32_t>(axis.slot_of.size(), kMissOffset)};
  for (std::size_t id = 0; id < axis.slot_of.size(); ++id) {
    const std::uint32_t slot = axis.slot_of[id];
    if (slot == kNoSlot) continue;
    lookup.offsets[id] = static_cast<std::uint32_t>((by_coordinate ? axis.coords[slot] : slot) * stride);
  }
  return lookup;
}

MemberLookup FilterLookup(const MemberId* column, const Dimension& dim, const std::vector<MemberId>& listed) {
  MemberLookup lookup{column, std::vector<std::uint32_t>(dim.MemberCount(), kMissOffset)};
  for (MemberId member : listed) {
    std::fill(lookup.offsets.begin() + member, lookup.offsets.begin() + dim.SubtreeEnd(member), 0u);
  }
  return lookup;
}

PositionLookup LevelLookup(const std::uint8_t* positions, std::uint32_t count, std::uint32_t stride) {
  PositionLookup lookup{positions, std::vector<std::uint32_t>(std::size_t{1} << 8, kMissOffset), count, stride};
  for (std::uint32_t position = 0; position < count; ++position) lookup.offsets[position] = position * stride;
  return lookup;
}

// Calls `call` with the fold as a compile-time constant (std::integral_constant).
template <class Call>
decltype(auto) WithFold(Fold fold, Call&& call) {
  switch (fold) {
    case Fold::kSplit: return call(std::integral_constant<Fold, Fold::kSplit>{});
    case Fold::kExact: return call(std::integral_constant<Fold, Fold::kExact>{});
    case Fold::kMin: return call(std::integral_constant<Fold, Fold::kMin>{});
    case Fold::kMax: return call(std::integral_constant<Fold, Fold::kMax>{});
    default: return call(std::integral_constant<Fold, Fold::kPlain>{});
  }
}

// Counts one fact into a cell whose count is followed by the doubles its one measure holds: the
// count and the first of them are added in one instruction.
template <Fold kFold>
void TallyFact(double* cell, double value, double split) {
#if defined(__SSE2__)
  if constexpr (kFold == Fold::kPlain || kFold == Fold::kSplit) {
    const double on_grid = kFold == Fold::kSplit ? (value + split) - split : value;
    _mm_storeu_pd(cell, _mm_add_pd(_mm_loadu_pd(cell), _mm_set_pd(on_grid, 1.0)));
    if constexpr (kFold == Fold::kSplit) cell[2] += value - on_grid;
    return;
  }
#endif
  cell[0] += 1;
  Combine<kFold>(cell + 1, value, split);
}

// Folds one measure of the picked facts into their cells; the first measure also counts them.
// kEveryRow: every fact of the block was picked, so rows[k] is k.
template <Fold kFold, bool kCount, bool kEveryRow>
void FoldMeasure(Grid& grid, const MeasureColumn& measure, const double* column, const std::uint32_t* rows,
                 const std::uint32_t* cells, std::size_t picked) {
  double* counts = grid.cells.data();
  double* values = counts + 1 + measure.held;
  const double split = measure.split;
  for (std::size_t k = 0; k < picked; ++k) {
    const std::uint32_t cell = cells[k];
    const double value = column[kEveryRow ? k : rows[k]];
    if constexpr (kCount) {
      TallyFact<kFold>(counts + cell, value, split);
    } else {
      Combine<kFold>(values + cell, value, split);
    }
  }
}

void FoldMeasure(bool count, bool every_row, Grid& grid, const MeasureColumn& measure, const double* column,
                 const std::uint32_t* rows, const std::uint32_t* cells, std::size_t picked) {
  WithFold(measure.fold, [&](auto fold) {
    if (count && every_row) return FoldMeasure<fold.value, true, true>(grid, measure, column, rows, cells, picked);
    if (count) return FoldMeasure<fold.value, true, false>(grid, measure, column, rows, cells, picked);
    if (every_row) return FoldMeasure<fold.value, false, true>(grid, measure, column, rows, cells, picked);
    FoldMeasure<fold.value, false, false>(grid, measure, column, rows, cells, picked);
  });
}

// The cell offset of each fact of one block, in place: returns whether every one lies inside
// the grid (below `grid_size`). No branch depends on a fact. kLookups > 0: that many lookups,
// their pointers in registers; 0: any number.
template <std::size_t kLookups, class Source>
bool LookUpBlock(const std::vector<Source>& lookups, std::size_t base, std::size_t length, std::uint32_t grid_size,
                 std::uint32_t* cells) {
  constexpr std::size_t kSlots = kLookups == 0 ? 1 : kLookups;
  std::array<decltype(Source::column), kSlots> columns{};
  std::array<const std::uint32_t*, kSlots> offsets{};
  for (std::size_t j = 0; j < kLookups; ++j) {
    columns[j] = lookups[j].column + base;
    offsets[j] = lookups[j].offsets.data();
  }
  std::uint32_t highest = 0;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t cell = 0;
    if constexpr (kLookups == 0) {
      for (const Source& lookup : lookups) cell = std::min(cell + lookup.offsets[lookup.column[base + i]], kMissOffset);
    } else {
      static_assert(kLookups <= kMaxPlainLookups);
#pragma GCC unroll 16  // left rolled, this loop reloads both pointers per lookup: twice the time
      for (std::size_t j = 0; j < kLookups; ++j) cell += offsets[j][columns[j][i]];
    }
    cells[i] = cell;
    highest = std::max(highest, cell);
  }
  return highest < grid_size;
}

template <class Source>
bool LookUpBlock(const std::vector<Source>& lookups, std::size_t base, std::size_t length, std::uint32_t grid_size,
                 std::uint32_t* cells) {
  switch (lookups.size()) {
    case 1: return LookUpBlock<1>(lookups, base, length, grid_size, cells);
    case 2: return LookUpBlock<2>(lookups, base, length, grid_size, cells);
    case 3: return LookUpBlock<3>(lookups, base, length, grid_size, cells);
    case 4: return LookUpBlock<4>(lookups, base, length, grid_size, cells);
    default: return LookUpBlock<0>(lookups, base, length, grid_size, cells);
  }
}

// Strides up to this fit the signed 16-bit multipliers of MultiplyBlock.
constexpr std::uint32_t kMaxMultipliedStride = 0x7FFF;

#if defined(__SSE2__)
// LookUpBlock for level positions, sixteen facts at a time: the positions of two axes,
// interleaved as 16-bit words, are multiplied by their strides and added in one instruction.
// Returns false, with `cells` unfinished, when a position of the block is past its level.
template <std::size_t kAxes>
bool MultiplyBlock(const std::vector<PositionLookup>& axes, std::size_t base, std::size_t length, std::uint32_t grid_size,
                   std::uint32_t* cells) {
  // An odd last axis is paired with itself, times 0.
  constexpr std::size_t kPairs = (kAxes + 1) / 2;
  std::array<const std::uint8_t*, 2 * kPairs> columns{};
  __m128i highest[2 * kPairs];  // per column, its last position inside the level
  __m128i strides[kPairs];
  for (std::size_t j = 0; j < 2 * kPairs; ++j) {
    const PositionLookup& axis = axes[std::min(j, kAxes - 1)];
    columns[j] = axis.column + base;
    highest[j] = _mm_set1_epi8(static_cast<char>(j < kAxes ? axis.count - 1 : 0xFF));
  }
  for (std::size_t p = 0; p < kPairs; ++p) {
    const std::uint32_t second = 2 * p + 1 < kAxes ? axes[2 * p + 1].stride : 0;
    strides[p] = _mm_set1_epi32(static_cast<int>(axes[2 * p].stride | second << 16));
  }
  const __m128i zero = _mm_setzero_si128();
  __m128i past = zero;
  std::size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    __m128i sums[4] = {zero, zero, zero, zero};
    for (std::size_t p = 0; p < kPairs; ++p) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns[2 * p] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns[2 * p + 1] + i));
      past = _mm_or_si128(past, _mm_or_si128(_mm_subs_epu8(a, highest[2 * p]), _mm_subs_epu8(b, highest[2 * p + 1])));
      const __m128i low = _mm_unpacklo_epi8(a, b);
      const __m128i high = _mm_unpackhi_epi8(a, b);
      sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), strides[p]));
      sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), strides[p]));
      sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), strides[p]));
      sums[3] = _mm_add_epi32(sums[3], _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), strides[p]));
    }
    for (std::size_t q = 0; q < 4; ++q) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i + 4 * q), sums[q]);
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(past, zero)) != 0xFFFF) return false;
  return i == length || LookUpBlock<kAxes>(axes, base + i, length - i, grid_size, cells + i);
}
#endif

// What every chunk of a scan shares. When every axis lists a whole level and nothing filters,
// the axes are read through the facts' level positions, else through their members.
struct ScanPlan {
  std::vector<MemberLookup> members;
  std::vector<PositionLookup> positions;
  bool multiply = false;  // the positions' offsets may be computed by MultiplyBlock
  std::vector<MeasureColumn> measures;
  std::uint32_t grid_size = 0;     // doubles of the grid summed into
  std::uint32_t lookup_limit = 0;  // a fact's offset from the lookups at or past it is a miss
  // Empty, or per slot cell (the lookups' offsets) where its result cells' offsets begin in
  // `expand`, one entry more than slot cells.
  std::vector<std::uint32_t> expand_start;
  std::vector<std::uint32_t> expand;
  // The same cells by pass, where that is compact: a pass takes one position in every axis's
  // coordinate list of a slot, and a coordinate has the same position in every slot that lists
  // it, so each result cell is met in one pass only and still gets its facts in fact order.
  // Per pass, per slot cell, its result cell's offset or kMissOffset; and per pass the one
  // offset it holds for every slot cell, or kMissOffset.
  std::vector<std::uint32_t> passes;
  std::vector<std::uint32_t> pass_cell;
};

bool CellsOfBlock(const ScanPlan& plan, const std::vector<MemberLookup>& lookups, std::size_t base, std::size_t length,
                  std::uint32_t* cells) {
  return LookUpBlock(lookups, base, length, plan.lookup_limit, cells);
}

// Position axes come from the fact level index, so there are never more of them than it indexes.
static_assert(FactLevelIndex::kMaxLevels == 4, "CellsOfBlock multiplies up to four position axes");

bool CellsOfBlock(const ScanPlan& plan, const std::vector<PositionLookup>& axes, std::size_t base, std::size_t length,
                  std::uint32_t* cells) {
#if defined(__SSE2__)
  if (plan.multiply) {
    bool multiplied = false;
    switch (axes.size()) {
      case 1: multiplied = MultiplyBlock<1>(axes, base, length, plan.lookup_limit, cells); break;
      case 2: multiplied = MultiplyBlock<2>(axes, base, length, plan.lookup_limit, cells); break;
      case 3: multiplied = MultiplyBlock<3>(axes, base, length, plan.lookup_limit, cells); break;
      default: multiplied = MultiplyBlock<4>(axes, base, length, plan.lookup_limit, cells); break;
    }
    if (multiplied) return true;
  }
#endif
  return LookUpBlock(axes, base, length, plan.lookup_limit, cells);
}

// Tallies the facts of a block into a one-measure grid straight from their cell offsets.
// kChecked: some offsets may be misses. Returns the facts picked.
template <Fold kFold, bool kChecked>
std::size_t TallyBlock(const std::uint32_t* cells, const double* column, std::size_t length, std::uint32_t grid_size,
                       double split, Grid& grid) {
  double* into = grid.cells.data();
  std::size_t picked = 0;
#pragma GCC unroll 4
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint32_t cell = cells[i];
    if constexpr (kChecked) {
      if (cell >= grid_size) continue;
    }
    ++picked;
    TallyFact<kFold>(into + cell, column[i], split);
  }
  return picked;
}

std::size_t TallyBlock(const MeasureColumn& measure, bool checked, const std::uint32_t* cells, const double* column,
                       std::size_t length, std::uint32_t grid_size, Grid& grid) {
  return WithFold(measure.fold, [&](auto fold) {
    if (checked) return TallyBlock<fold.value, true>(cells, column, length, grid_size, measure.split, grid);
    return TallyBlock<fold.value, false>(cells, column, length, grid_size, measure.split, grid);
  });
}

// Moves the facts that land inside the grid to the front, with their rows: returns how many.
std::size_t PickInside(std::uint32_t* cells, std::size_t length, std::uint32_t grid_size, std::uint32_t* rows) {
  std::size_t picked = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint32_t cell = cells[i];
    rows[picked] = static_cast<std::uint32_t>(i);
    cells[picked] = cell;
    picked += cell < grid_size;
  }
  return picked;
}

// Where the picked facts of a block go when an axis lists a member and one under it: each
// fact's slot cell stands for every result cell it counts in, one after the other, so each
// result cell still meets its facts in fact order.
std::size_t ExpandSlots(const ScanPlan& plan, const std::uint32_t* cells, const std::uint32_t* rows, std::size_t picked,
                        std::vector<std::uint32_t>& targets, std::vector<std::uint32_t>& target_rows) {
  std::size_t count = 0;
  for (std::size_t k = 0; k < picked; ++k) {
    const std::uint32_t first = plan.expand_start[cells[k]], last = plan.expand_start[cells[k] + 1];
    if (count + (last - first) > targets.size()) {
      targets.resize(2 * (count + (last - first)));
      target_rows.resize(targets.size());
    }
    for (std::uint32_t at = first; at < last; ++at, ++count) {
      targets[count] = plan.expand[at];
      target_rows[count] = rows[k];
    }
  }
  return count;
}

// Tallies the picked facts of a block, each into every result cell its slot cell stands for,
// into a one-measure grid.
template <Fold kFold>
void TallyExpanded(const ScanPlan& plan, const std::uint32_t* cells, const std::uint32_t* rows, std::size_t picked,
                   const double* column, Grid& grid) {
  double* into = grid.cells.data();
  const double split = plan.measures[0].split;
  for (std::size_t k = 0; k < picked; ++k) {
    const double value = column[rows[k]];
    for (std::uint32_t at = plan.expand_start[cells[k]]; at < plan.expand_start[cells[k] + 1]; ++at) {
      TallyFact<kFold>(into + plan.expand[at], value, split);
    }
  }
}

// TallyExpanded through the pass tables: a fact's cells are read from fixed places instead
// of a list, and one pass into a single cell keeps that cell's value in registers, whose adds
// are the same without a trip through memory each.
template <Fold kFold>
void TallyPasses(const ScanPlan& plan, const std::uint32_t* cells, const std::uint32_t* rows, std::size_t picked,
                 const double* column, Grid& grid) {
  double* into = grid.cells.data();
  const double split = plan.measures[0].split;
  const std::size_t slot_cells = plan.lookup_limit;
  const std::size_t pass_count = plan.pass_cell.size();
  const std::size_t held = static_cast<std::size_t>(
      std::find_if(plan.pass_cell.begin(), plan.pass_cell.end(), [](std::uint32_t cell) { return cell != kMissOffset; }) -
      plan.pass_cell.begin());
  double* const held_cell = held < pass_count ? into + plan.pass_cell[held] : nullptr;
  constexpr std::size_t kHeld = HeldDoubles(kFold);
  double held_value[kMaxHeld] = {};
  if (held_cell) std::copy_n(held_cell + 1, kHeld, held_value);
  for (std::size_t k = 0; k < picked; ++k) {
    const double value = column[rows[k]];
    const std::uint32_t cell = cells[k];
    if (held_cell) Combine<kFold>(held_value, value, split);
    for (std::size_t pass = 0; pass < pass_count; ++pass) {
      const std::uint32_t target = plan.passes[pass * slot_cells + cell];
      if (pass != held && target != kMissOffset) TallyFact<kFold>(into + target, value, split);
    }
  }
  if (!held_cell) return;
  held_cell[0] += static_cast<double>(picked);
  std::copy_n(held_value, kHeld, held_cell + 1);
}

void TallyExpanded(const ScanPlan& plan, const std::uint32_t* cells, const std::uint32_t* rows, std::size_t picked,
                   const double* column, Grid& grid) {
  const bool by_pass = !plan.pass_cell.empty();
  WithFold(plan.measures[0].fold, [&](auto fold) {
    if (by_pass) return TallyPasses<fold.value>(plan, cells, rows, picked, column, grid);
    TallyExpanded<fold.value>(plan, cells, rows, picked, column, grid);
  });
}

// Facts [begin, end), a block at a time, into `grid`. A one-measure block whose facts (nearly)
// all land in the grid is tallied straight from its offsets; other blocks have the facts
// inside picked first, then folded a measure at a time. `reached`, when given, gets the offset
// of each cell a fact went to (misses among them), for a merge of those cells alone.
template <class Source>
void ScanRange(const ScanPlan& plan, const std::vector<Source>& lookups, std::size_t begin, std::size_t end, Grid& grid,
               std::vector<std::uint32_t>* reached) {
  const std::vector<MeasureColumn>& measures = plan.measures;
  std::array<std::uint32_t, kBlockRows> cells;
  std::array<std::uint32_t, kBlockRows> rows;
  std::vector<std::uint32_t> targets, target_rows;
  const bool expand = !plan.expand_start.empty();
  const bool one_measure = measures.size() == 1 && !expand;
  // Offsets are checked one by one while the blocks before had nearly all their facts picked.
  bool mostly_inside = true;
  for (std::size_t base = begin; base < end; base += kBlockRows) {
    const std::size_t length = std::min(kBlockRows, end - base);
    const bool every_row = CellsOfBlock(plan, lookups, base, length, cells.data());
    if (one_measure && (every_row || mostly_inside)) {
      const std::size_t picked =
          TallyBlock(measures[0], !every_row, cells.data(), measures[0].values + base, length, plan.lookup_limit, grid);
      mostly_inside = picked * 8 >= length * 7;
      if (reached) reached->insert(reached->end(), cells.begin(), cells.begin() + length);
      continue;
    }
    std::size_t picked = every_row ? length : PickInside(cells.data(), length, plan.lookup_limit, rows.data());
    mostly_inside = picked * 8 >= length * 7;
    const std::uint32_t* into = cells.data();
    const std::uint32_t* from_rows = rows.data();
    bool in_order = every_row;
    if (expand) {
      if (every_row) std::iota(rows.begin(), rows.begin() + length, 0u);
      if (measures.size() == 1 && !reached) {
        TallyExpanded(plan, cells.data(), rows.data(), picked, measures[0].values + base, grid);
        continue;
      }
      picked = ExpandSlots(plan, cells.data(), rows.data(), picked, targets, target_rows);
      into = targets.data();
      from_rows = target_rows.data();
      in_order = false;
    }
    if (reached) reached->insert(reached->end(), into, into + picked);
    if (measures.empty()) {
      for (std::size_t k = 0; k < picked; ++k) grid.cells[into[k]] += 1;
      continue;
    }
    for (std::size_t m = 0; m < measures.size(); ++m) {
      FoldMeasure(m == 0, in_order, grid, measures[m], measures[m].values + base, from_rows, into, picked);
    }
  }
}

void ScanRange(const ScanPlan& plan, std::size_t begin, std::size_t end, Grid& grid, std::vector<std::uint32_t>* reached) {
  if (!plan.positions.empty()) return ScanRange(plan, plan.positions, begin, end, grid, reached);
  ScanRange(plan, plan.members, begin, end, grid, reached);
}

// Adds the cell of `from` at `at` (a cell's first double) into `into` when it holds facts, and
// starts it afresh.
void MergeCell(std::size_t at, const std::vector<MeasureColumn>& measures, Grid& from, Grid& into) {
  if (from.cells[at] == 0) return;
  into.cells[at] += from.cells[at];
  for (const MeasureColumn& measure : measures) {
    const std::size_t held = at + 1 + measure.held;
    CombineHeld(measure.fold, &into.cells[held], &from.cells[held]);
  }
  StartCell(&from.cells[at], measures);
}

std::atomic<unsigned>& ThreadSetting() {
  static std::atomic<unsigned> threads = [] {
    const char* text = std::getenv("PELMARIS_OLAP_THREADS");
    return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 0u;
  }();
  return threads;
}

// Scans every fact into `grid`, a chunk at a time: each chunk is summed into a grid of its own,
// which goes into `grid` after the chunks before it, so the result is the same bit for bit on
// any number of threads and in any grid. Small chunk grids are all kept and added up at the
// end; a thread with a larger one adds it when the chunks before it have been, through the
// cells its facts reached.
void Scan(const ScanPlan& plan, std::size_t fact_count, Grid& grid) {
  const std::size_t chunks = std::max<std::size_t>(1, (fact_count + kChunkRows - 1) / kChunkRows);
  if (chunks == 1) return ScanRange(plan, 0, fact_count, grid, nullptr);
  const bool kept = plan.grid_size / grid.width <= kWholeMergeCells && chunks * plan.grid_size <= kMaxPartialDoubles;
  std::vector<double> kept_cells(kept ? chunks * plan.grid_size : 0);
  if (kept) StartGrid(Grid{kept_cells, grid.width}, plan.measures);
  auto kept_grid = [&](std::size_t chunk) {
    return Grid{std::span(kept_cells).subspan(chunk * plan.grid_size, plan.grid_size), grid.width};
  };
  std::atomic<std::size_t> next_chunk{0}, merged{0};
  auto work = [&] {
    std::vector<double> cells(kept ? 0 : plan.grid_size);
    Grid partial{cells, grid.width};
    if (!kept) StartGrid(partial, plan.measures);
    std::vector<std::uint32_t> reached;
    for (std::size_t chunk = next_chunk++; chunk < chunks; chunk = next_chunk++) {
      const std::size_t begin = chunk * kChunkRows;
      if (kept) {
        Grid into = kept_grid(chunk);
        ScanRange(plan, begin, std::min(fact_count, begin + kChunkRows), into, nullptr);
        continue;
      }
      reached.clear();
      ScanRange(plan, begin, std::min(fact_count, begin + kChunkRows), partial, &reached);
      for (std::size_t done = merged.load(); done != chunk; done = merged.load()) merged.wait(done);
      for (std::uint32_t at : reached) {
        if (at < plan.grid_size) MergeCell(at, plan.measures, partial, grid);
      }
      merged = chunk + 1;
      merged.notify_all();
    }
  };
  const std::size_t per_thread = kept ? 0 : plan.grid_size;
  const std::size_t threads = std::min({std::size_t{AggregateThreads()}, chunks,
                                        per_thread == 0 ? chunks : std::max<std::size_t>(1, kMaxPartialDoubles / per_thread)});
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer threads, same result
      }
    }
    work();
  }
  for (std::size_t chunk = 0; kept && chunk < chunks; ++chunk) {
    Grid from = kept_grid(chunk);
    for (std::size_t at = 0; at < plan.grid_size; at += grid.width) MergeCell(at, plan.measures, from, grid);
  }
}

std::vector<std::size_t> RowMajorStrides(const std::vector<std::size_t>& shape) {
  std::vector<std::size_t> strides(shape.size(), 1);
  for (std::size_t axis = shape.size(); axis-- > 1;) strides[axis - 1] = strides[axis] * shape[axis];
  return strides;
}

// Passes no sparser than this (slot cells per pass against the cells the lists hold) are
// worth their tables.
constexpr std::size_t kMaxPassSpread = 2;

// The pass tables of ScanPlan from the lists, when they are not much larger; `pass_of` gives
// each entry of `expand` its pass.
void SplitIntoPasses(std::size_t pass_count, const std::vector<std::uint32_t>& pass_of, ScanPlan& plan) {
  const std::size_t slot_cells = plan.lookup_limit;
  if (pass_count > plan.expand.size() * kMaxPassSpread / slot_cells) return;
  plan.passes.assign(pass_count * slot_cells, kMissOffset);
  for (std::size_t slot_cell = 0; slot_cell < slot_cells; ++slot_cell) {
    for (std::uint32_t at = plan.expand_start[slot_cell]; at < plan.expand_start[slot_cell + 1]; ++at) {
      plan.passes[pass_of[at] * slot_cells + slot_cell] = plan.expand[at];
    }
  }
  plan.pass_cell.assign(pass_count, kMissOffset);
  for (std::size_t pass = 0; pass < pass_count; ++pass) {
    const auto first = plan.passes.begin() + static_cast<std::ptrdiff_t>(pass * slot_cells);
    if (std::all_of(first, first + static_cast<std::ptrdiff_t>(slot_cells), [&](std::uint32_t cell) { return cell == *first; })) {
      plan.pass_cell[pass] = *first;
    }
  }
}

// Per slot cell, the result cells it counts in (their first doubles): every combination of
// its slots' coordinates.
void ExpandSlotCells(const std::vector<AxisSlots>& axes, const std::vector<std::size_t>& result_shape, std::size_t width,
                     ScanPlan& plan) {
  std::vector<std::size_t> slot_shape, list_shape;
  for (const AxisSlots& axis : axes) {
    slot_shape.push_back(axis.SlotCount());
    std::uint32_t longest = 0;
    for (std::size_t slot = 0; slot < axis.SlotCount(); ++slot) {
      longest = std::max(longest, axis.coord_start[slot + 1] - axis.coord_start[slot]);
    }
    list_shape.push_back(longest);
  }
  const std::vector<std::size_t> slot_strides = RowMajorStrides(slot_shape);
  const std::vector<std::size_t> pass_strides = RowMajorStrides(list_shape);
  const std::vector<std::size_t> strides = RowMajorStrides(result_shape);
  const std::size_t axis_count = axes.size();
  std::vector<std::uint32_t> begin(axis_count), end(axis_count), at(axis_count);
  std::vector<std::uint32_t> pass_of;
  plan.expand_start.assign(1, 0);
  for (std::size_t slot_cell = 0; slot_cell < plan.lookup_limit; ++slot_cell) {
    for (std::size_t axis = 0; axis < axis_count; ++axis) {
      const std::size_t slot = slot_cell / slot_strides[axis] % slot_shape[axis];
      begin[axis] = at[axis] = axes[axis].coord_start[slot];
      end[axis] = axes[axis].coord_start[slot + 1];
    }
    for (;;) {
      std::size_t cell = 0, pass = 0;
      for (std::size_t axis = 0; axis < axis_count; ++axis) {
        cell += axes[axis].coords[at[axis]] * strides[axis];
        pass += (at[axis] - begin[axis]) * pass_strides[axis];
      }
      plan.expand.push_back(static_cast<std::uint32_t>(cell * width));
      pass_of.push_back(static_cast<std::uint32_t>(pass));
      std::size_t axis = axis_count;
      while (axis > 0 && ++at[axis - 1] == end[axis - 1]) {
        at[axis - 1] = begin[axis - 1];
        --axis;
      }
      if (axis == 0) break;
    }
    plan.expand_start.push_back(static_cast<std::uint32_t>(plan.expand.size()));
  }
  std::size_t pass_count = 1;
  for (std::size_t longest : list_shape) pass_count *= longest;
  SplitIntoPasses(pass_count, pass_of, plan);
}

// The Double nearest the exact sum of a kSplit measure's facts in a cell, from the sum of their
// parts on the grid (exact) and the plain sum of their rests. That sum is exact for few enough
// facts, and the two then round once, ties to even. Else each of `count` facts put less than
// grid/2 into it, so in any order of adds it is off by less than
// (count - 1) * count * grid * 2^-53. Nothing when a rounding boundary lies within that reach
// (a tie, or a sum of rests too wide to trust), or when a part is not finite.
std::optional<double> SplitSum(const MeasureColumn& measure, double on_grid, double rest, double count) {
  if (!std::isfinite(on_grid) || !std::isfinite(rest)) return std::nullopt;
  const double sum = on_grid + rest;
  if (count <= measure.exact_rests) return sum == 0 ? 0.0 : sum;  // a sum of zeros is +0, as math.fsum's
  const double error = (count - 1) * count * measure.grid * 0x1p-52;  // twice the bound: its own rounding is covered
  if (sum == 0) return error == 0 ? std::optional(0.0) : std::nullopt;
  const double back = sum - on_grid;
  const double lost = (on_grid - (sum - back)) + (rest - back);  // sum + lost is on_grid + rest exactly
  const double size = std::fabs(sum);
  const double gap = std::min(size - std::nextafter(size, 0.0), std::nextafter(size, kInfinity) - size);
  if (std::fabs(lost) + error < gap / 2) return sum;
  return std::nullopt;
}

bool IsSum(Fold fold) { return fold == Fold::kPlain || fold == Fold::kSplit || fold == Fold::kExact; }

// A measure's value in a cell of `count` facts from what the scan holds for it, when that
// settles it.
std::optional<double> HeldValue(const MeasureColumn& measure, const double* cell, double count) {
  const double* held = cell + 1 + measure.held;
  switch (measure.fold) {
    case Fold::kExact: return std::nullopt;
    case Fold::kSplit: return SplitSum(measure, held[0], held[1], count);
    default: return held[0];
  }
}

// Pending cells summed exactly at most at a time: each holds an ExactSum per measure.
constexpr std::size_t kExactBatch = std::size_t{1} << 16;

// The sums of the `pending` cells (grid offsets of their first doubles, ascending) summed
// exactly, per cell its measures in order (MIN and MAX left 0): the facts are read again, each
// added to every pending cell it counts in.
template <class Source>
void SumExactly(const ScanPlan& plan, const std::vector<Source>& lookups, std::size_t fact_count,
                std::span<const std::uint32_t> pending, std::size_t width, std::vector<ExactSum>& sums) {
  const std::size_t measure_count = plan.measures.size();
  std::vector<std::int32_t> pending_at(plan.grid_size / width, -1);
  for (std::size_t at = 0; at < pending.size(); ++at) pending_at[pending[at] / width] = static_cast<std::int32_t>(at);
  std::array<std::uint32_t, kBlockRows> cells;
  std::array<std::uint32_t, kBlockRows> rows;
  std::vector<std::uint32_t> targets, target_rows;
  for (std::size_t base = 0; base < fact_count; base += kBlockRows) {
    const std::size_t length = std::min(kBlockRows, fact_count - base);
    const bool every_row = CellsOfBlock(plan, lookups, base, length, cells.data());
    std::size_t picked = every_row ? length : PickInside(cells.data(), length, plan.lookup_limit, rows.data());
    if (every_row) std::iota(rows.begin(), rows.begin() + length, 0u);
    const std::uint32_t* into = cells.data();
    const std::uint32_t* from_rows = rows.data();
    if (!plan.expand_start.empty()) {
      picked = ExpandSlots(plan, cells.data(), rows.data(), picked, targets, target_rows);
      into = targets.data();
      from_rows = target_rows.data();
    }
    for (std::size_t k = 0; k < picked; ++k) {
      const std::int32_t at = pending_at[into[k] / width];
      if (at < 0) continue;
      for (std::size_t m = 0; m < measure_count; ++m) {
        const MeasureColumn& measure = plan.measures[m];
        if (IsSum(measure.fold)) sums[at * measure_count + m].Add(measure.values[base + from_rows[k]]);
      }
    }
  }
}

std::vector<double> SumExactly(const ScanPlan& plan, std::size_t fact_count, std::span<const std::uint32_t> pending,
                               std::size_t width) {
  const std::size_t measure_count = plan.measures.size();
  std::vector<double> values(pending.size() * measure_count);
  for (std::size_t first = 0; first < pending.size(); first += kExactBatch) {
    const auto batch = pending.subspan(first, std::min(kExactBatch, pending.size() - first));
    std::vector<ExactSum> sums(batch.size() * measure_count);
    if (!plan.positions.empty()) SumExactly(plan, plan.positions, fact_count, batch, width, sums);
    else SumExactly(plan, plan.members, fact_count, batch, width, sums);
    for (std::size_t at = 0; at < sums.size(); ++at) values[first * measure_count + at] = sums[at].Value();
  }
  return values;
}

// Moves the grid of the result's cells, held in its values, into its counts and values;
// cells without facts read 0. Cells whose sums the scan left open are summed exactly first.
void UnpackGrid(const ScanPlan& plan, std::size_t fact_count, std::size_t width, AggregateResult& result) {
  const std::vector<MeasureColumn>& measures = plan.measures;
  const std::size_t measure_count = measures.size();
  std::vector<std::uint32_t> pending;
  for (std::size_t cell = 0; cell < result.CellCount(); ++cell) {
    const double* from = result.values.data() + cell * width;
    if (from[0] == 0) continue;
    if (std::any_of(measures.begin(), measures.end(), [&](const MeasureColumn& measure) { return !HeldValue(measure, from, from[0]); })) {
      pending.push_back(static_cast<std::uint32_t>(cell * width));
    }
  }
  const std::vector<double> exact = SumExactly(plan, fact_count, pending, width);
  std::size_t next = 0;
  for (std::size_t cell = 0; cell < result.CellCount(); ++cell) {
    const double* from = result.values.data() + cell * width;
    const auto count = static_cast<std::uint64_t>(from[0]);
    result.fact_counts[cell] = count;
    const bool summed_exactly = next < pending.size() && pending[next] == cell * width;
    // Each value moves to a place at or before its own: nothing is overwritten before it is read.
    for (std::size_t m = 0; m < measure_count; ++m) {
      double& value = result.values[cell * measure_count + m];
      if (count == 0) value = 0.0;
      else if (summed_exactly && IsSum(measures[m].fold)) value = exact[next * measure_count + m];
      else value = *HeldValue(measures[m], from, static_cast<double>(count));
    }
    next += summed_exactly;
  }
  result.values.resize(result.CellCount() * measure_count);
}

// How a measure's column folds, from its range over `fact_count` facts (see Fold); `held`:
// where its doubles begin in a cell after the count.
MeasureColumn PlanMeasure(AggregateFunction function, const MeasureRange& range, std::size_t fact_count,
                          const double* values, std::size_t held) {
  if (function == AggregateFunction::kMin) return {Fold::kMin, values, held};
  if (function == AggregateFunction::kMax) return {Fold::kMax, values, held};
  if (range.highest < 0) return {range.finite ? Fold::kPlain : Fold::kExact, values, held};
  // Every sum of the column's values lies below 2^top units of 2^-1074.
  const int top = range.highest + 1 + std::bit_width(std::max<std::size_t>(fact_count, 2) - 1);
  if (range.finite && top - range.lowest <= 53 && top <= kUnitsToInfinity) return {Fold::kPlain, values, held};
  // Parts on a grid of 2^g sum exactly below 2^(g+53); the one bit to spare keeps every value
  // within 2^(g+51), where (value + split) - split rounds it to the grid. A grid finer than
  // 2^kFinestGrid would leave the error bound of SplitSum below the smallest normal number.
  const int grid = std::max(top - 52 - kUnitsBelowOne, kFinestGrid);
  if (grid + 52 > std::numeric_limits<double>::max_exponent - 1) return {Fold::kExact, values, held};
  // The rests are whole multiples of the column's lowest bit, each within 2^(g-1): any sum of up
  // to 2^(lowest + 54 - g) of them stays within 53 bits of it.
  const int exact_rests = std::clamp(range.lowest - kUnitsBelowOne + 54 - grid, -1, 64);
  return {Fold::kSplit, values, held, std::ldexp(1.5, grid + 52), std::ldexp(1.0, grid), std::ldexp(1.0, exact_rests)};
}

}  // namespace

void SetAggregateThreads(unsigned count) { ThreadSetting() = count; }

unsigned AggregateThreads() {
  const unsigned setting = ThreadSetting();
  if (setting != 0) return setting;
  return core::UsableCores();
}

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
    CheckMeasure(cube, measure);
    functions.push_back(cube.Measures()[measure].function);
  }
  const std::size_t measure_count = request.measures.size();
  if (measure_count > 1 && cells > kMaxAggregateCells / measure_count) TooLarge();
  result.measure_count = measure_count;
  result.fact_counts.assign(cells, 0);
  // Room for a count per cell beside the values held: the scan may fill its grid in place.
  result.values.reserve(cells * (kMaxHeld * measure_count + 1));
  result.values.resize(cells * measure_count);
  FillStartValues(result.values, functions);
  return result;
}

void ScanFacts(const Cube& cube, const AggregateRequest& request, const AggregateColumns& columns, AggregateResult& result) {
  std::vector<MeasureColumn> measures;
  std::size_t width = 1;
  for (std::size_t m = 0; m < request.measures.size(); ++m) {
    measures.push_back(PlanMeasure(cube.Measures()[request.measures[m]].function, columns.measure_ranges[m],
                                   columns.fact_count, columns.measures[m], width - 1));
    width += HeldDoubles(measures.back().fold);
  }
  std::vector<AxisSlots> axes;
  bool direct = true;
  std::vector<std::size_t> slot_shape;
  for (const auto& axis : request.axes) {
    axes.push_back(BuildAxisSlots(cube.GetDimension(axis.dimension), axis.members));
    direct = direct && axes.back().Direct();
    slot_shape.push_back(axes.back().SlotCount());
  }
  // The scan fills the result's cells, its grid held in the result's values until it is
  // unpacked. When slots and coordinates correspond, the lookups give a fact's cell; otherwise
  // they give its slot cell, which stands for the cells it counts in.
  std::vector<std::size_t> strides = RowMajorStrides(direct ? result.shape : slot_shape);
  if (direct) {
    for (std::size_t& stride : strides) stride *= width;
  }
  std::size_t slot_cells = 1;
  for (std::size_t slots : slot_shape) slot_cells *= slots;
  std::vector<MemberLookup> members;
  std::vector<PositionLookup> positions;
  for (const auto& filter : request.filters) {
    members.push_back(FilterLookup(columns.dimensions[filter.dimension], cube.GetDimension(filter.dimension), filter.members));
  }
  for (std::size_t axis = 0; axis < axes.size(); ++axis) {
    if (!columns.level_positions.empty()) {
      const auto count = static_cast<std::uint32_t>(request.axes[axis].members.size());
      positions.push_back(LevelLookup(columns.level_positions[axis], count, static_cast<std::uint32_t>(strides[axis])));
      continue;
    }
    members.push_back(AxisLookup(columns.dimensions[request.axes[axis].dimension], axes[axis], direct, strides[axis]));
  }
  const bool multiply = std::all_of(positions.begin(), positions.end(),
                                    [](const PositionLookup& axis) { return axis.stride <= kMaxMultipliedStride; });
  const auto grid_size = static_cast<std::uint32_t>(result.CellCount() * width);
  ScanPlan plan{std::move(members), std::move(positions), multiply, measures, grid_size,
                direct ? grid_size : static_cast<std::uint32_t>(slot_cells), {}, {}, {}, {}};
  if (!direct) ExpandSlotCells(axes, result.shape, width, plan);
  result.values.resize(grid_size);
  Grid grid{result.values, width};
  StartGrid(grid, plan.measures);
  Scan(plan, columns.fact_count, grid);
  UnpackGrid(plan, columns.fact_count, width, result);
}

}  // namespace pelmaris::olap
