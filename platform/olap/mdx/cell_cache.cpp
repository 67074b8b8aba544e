/*
 * Keeps a query's stored cells in a hash table keyed by packed coordinates and fills it with as
 * few fact scans as it can. Request and Get pack a key into packed_ and let Insert find or add its
 * group; Request queues a missing measure in pending_, while Get fetches it at once. Both ways
 * lead to Fetch, which parts the wanted cells by the dimensions they leave unconstrained, and on
 * to FetchGroup, which runs one Aggregate or halves the batch. Even the const Find overwrites
 * packed_, so a cache serves one thread at a time.
 */
#include "platform/olap/mdx/cell_cache.h"

#include <algorithm>
#include <bit>
#include <map>
#include <string>

#include "platform/olap/cube_aggregate.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

namespace {

// Cells of one Aggregate grid. A batch whose grid would be larger, or hold more values than
// one Aggregate computes (kMaxAggregateCells), is split in halves; the grid holds every
// measure per cell, so this keeps one pass under ~100 MB.
constexpr std::size_t kMaxBatchCells = std::size_t{1} << 20;
// Groups whose values and states are allocated together.
constexpr std::size_t kBlockGroups = 1024;

// Multiplying carries differences between keys towards the high bits, but a slot is taken from the
// low bits, so the shift folds the high ones back down.
std::uint64_t Hash(const std::uint64_t* words, std::size_t count) {
  std::uint64_t hash = 0;
  for (std::size_t w = 0; w < count; ++w) {
    hash = (hash ^ words[w]) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  return hash;
}

// A dimension of a batch is looked up in a table per member when it has few members for the
// batch's size; otherwise its distinct members are sorted.
bool UsesMemberTable(const Dimension& dimension, std::size_t batch) {
  // The table costs time per member, the sort time per cell: a batch of 1000 cells uses the table
  // up to 8096 members.
  return dimension.MemberCount() <= 4 * batch + 4096;
}

}  // namespace

CellCache::CellCache(const Cube& cube) : cube_(cube), measure_count_(cube.Measures().size()) {
  std::size_t word = 0;
  unsigned shift = 0;
  for (int d = 0; d < cube.DimensionCount(); ++d) {
    // Stored values run from 0 to MemberCount, so the width is that of the count itself: 5 members
    // store 0 to 5 in 3 bits. A field does not straddle two words: after two of 30 bits a third
    // starts the next word, as 90 exceeds 64.
    const auto bits = static_cast<unsigned>(std::bit_width(std::uint64_t{cube.GetDimension(d).MemberCount()}));
    if (shift + bits > 64) {
      ++word;
      shift = 0;
    }
    fields_.push_back({word, shift, bits, cube.GetDimension(d).MemberCount()});
    shift += bits;
  }
  words_ = word + 1;
  packed_.resize(words_);
}

bool CellCache::Pack(const CellKey& key) const {
  if (key.size() != fields_.size()) return false;
  std::fill(packed_.begin(), packed_.end(), 0);
  for (std::size_t d = 0; d < fields_.size(); ++d) {
    const MemberId id = key[d];
    // An id past the range would spill into the neighbouring field and match another coordinate's
    // key.
    if (id != kNoMember && id >= fields_[d].members) return false;
    packed_[fields_[d].word] |= std::uint64_t{id + 1} << fields_[d].shift;  // kNoMember wraps to 0
  }
  return true;
}

std::uint32_t CellCache::Lookup() const {
  if (slots_.empty()) return kNoGroup;
  const std::size_t mask = slots_.size() - 1;
  // The probe ends because Insert and Reserve keep at least half the slots free, so it meets
  // either the key or a kNoGroup.
  for (std::size_t slot = Hash(packed_.data(), words_) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t group = slots_[slot];
    if (group == kNoGroup || std::equal(packed_.begin(), packed_.end(), KeyOf(group))) return group;
  }
}

std::uint32_t CellCache::Insert() {
  // Grows before probing, since growing rehashes all slots: 64 slots hold 32 groups, and the next
  // call doubles them.
  if ((groups_.size() + 1) * 2 > slots_.size()) Grow(std::max<std::size_t>(64, slots_.size() * 2));
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = Hash(packed_.data(), words_) & mask;
  for (; slots_[slot] != kNoGroup; slot = (slot + 1) & mask) {
    if (std::equal(packed_.begin(), packed_.end(), KeyOf(slots_[slot]))) return slots_[slot];
  }
  const auto group = static_cast<std::uint32_t>(groups_.size());
  // Groups are numbered in order, so a block is due at 0, 1024, 2048 and so on. make_unique zeroes
  // the states, which makes them kMissing.
  if (group % kBlockGroups == 0) {
    value_blocks_.push_back(std::make_unique<double[]>(kBlockGroups * measure_count_));
    state_blocks_.push_back(std::make_unique<State[]>(kBlockGroups * measure_count_));
  }
  slots_[slot] = group;
  keys_.insert(keys_.end(), packed_.begin(), packed_.end());
  // A deque leaves its elements in place on push_back, so group pointers handed out earlier stay
  // good.
  groups_.push_back({0, ValuesOf(group)});
  return group;
}

void CellCache::Reserve(std::size_t coordinates) {
  // The mask needs a power of two, and twice the coordinates keeps the table half empty: 100
  // coordinates give 256 slots.
  const std::size_t slots = std::bit_ceil(std::max<std::size_t>(64, coordinates * 2));
  if (slots > slots_.size()) Grow(slots);
  keys_.reserve(coordinates * words_);
}

void CellCache::Grow(std::size_t slots) {
  slots_.assign(slots, kNoGroup);
  const std::size_t mask = slots - 1;
  // Keys in keys_ are distinct, so reinsertion looks for a free slot without comparing. Group
  // numbers do not change.
  for (std::uint32_t group = 0; group < groups_.size(); ++group) {
    std::size_t slot = Hash(KeyOf(group), words_) & mask;
    while (slots_[slot] != kNoGroup) slot = (slot + 1) & mask;
    slots_[slot] = group;
  }
}

CellCache::State& CellCache::StateOf(std::uint32_t group, int measure) {
  return state_blocks_[group / kBlockGroups][group % kBlockGroups * measure_count_ + measure];
}

CellCache::State CellCache::StateOf(std::uint32_t group, int measure) const {
  return state_blocks_[group / kBlockGroups][group % kBlockGroups * measure_count_ + measure];
}

double* CellCache::ValuesOf(std::uint32_t group) {
  return value_blocks_[group / kBlockGroups].get() + group % kBlockGroups * measure_count_;
}

const CellGroup* CellCache::Find(const CellKey& key, int measure) const {
  if (measure < 0 || static_cast<std::size_t>(measure) >= measure_count_ || !Pack(key)) return nullptr;
  const std::uint32_t group = Lookup();
  // A group can exist with some measures known and others not, so finding the coordinate is not
  // enough.
  if (group == kNoGroup || StateOf(group, measure) != State::kKnown) return nullptr;
  return &groups_[group];
}

namespace {

// The errors Aggregate gives for a coordinate or measure that is not in the cube.
[[noreturn]] void NotInCube(const Cube& cube, const CellKey& key, int measure) {
  CheckMeasure(cube, measure);
  for (std::size_t d = 0; d < key.size() && static_cast<int>(d) < cube.DimensionCount(); ++d) {
    if (key[d] != kNoMember) CheckSelection(cube, {static_cast<int>(d), {key[d]}});
  }
  throw CubeError("Aggregate: no dimension " + std::to_string(key.size()) + ".");
}

}  // namespace

const CellGroup& CellCache::Get(const CellKey& key, int measure) {
  if (const CellGroup* group = Find(key, measure)) return *group;
  if (measure < 0 || static_cast<std::size_t>(measure) >= measure_count_ || !Pack(key)) NotInCube(cube_, key, measure);
  const std::uint32_t group = Insert();
  // If the cell was also pending it stays in pending_, and the next FetchPending drops it as
  // known.
  Fetch({{group, measure}});
  return groups_[group];
}

const CellGroup* CellCache::Request(const CellKey& key, int measure) {
  if (measure < 0 || static_cast<std::size_t>(measure) >= measure_count_ || !Pack(key)) NotInCube(cube_, key, measure);
  const std::uint32_t group = Insert();
  State& state = StateOf(group, measure);
  if (state == State::kKnown) return &groups_[group];
  // The kPending mark keeps a measure asked for many times from being queued again.
  if (state == State::kMissing) {
    state = State::kPending;
    pending_.push_back({group, measure});
  }
  return nullptr;
}

void CellCache::FetchPending() {
  std::vector<Wanted> wanted;
  // Emptied before the scan, so a failed fetch leaves no old entries behind.
  wanted.swap(pending_);
  Fetch(std::move(wanted));
}

void CellCache::Fetch(std::vector<Wanted> wanted) {
  // What was pending is asked for now: if the scan fails, a later request asks again.
  std::erase_if(wanted, [&](const Wanted& w) {
    State& state = StateOf(w.group, w.measure);
    if (state == State::kPending) state = State::kMissing;
    return state == State::kKnown;
  });
  Batch batch{std::move(wanted), {}, fields_.size()};
  batch.ids.resize(batch.wanted.size() * batch.dimensions);
  for (std::size_t k = 0; k < batch.wanted.size(); ++k) {
    const std::uint64_t* key = KeyOf(batch.wanted[k].group);
    MemberId* row = batch.ids.data() + k * batch.dimensions;
    for (const Field& field : fields_) *row++ = Unpack(key, field);
  }
  // Coordinates that leave different dimensions unconstrained cannot share one grid. A shape
  // holds a character per dimension: 1 where it is unconstrained.
  std::map<std::string, std::vector<std::uint32_t>> by_shape;
  std::string shape(batch.dimensions, '0'), last_shape;
  std::vector<std::uint32_t>* last = nullptr;
  for (std::uint32_t cell = 0; cell < batch.wanted.size(); ++cell) {
    const MemberId* row = batch.Row(cell);
    for (std::size_t d = 0; d < batch.dimensions; ++d) shape[d] = row[d] == kNoMember ? '1' : '0';
    // Runs of cells with one shape skip the map lookup; the pointer holds because map nodes do not
    // move.
    if (!last || shape != last_shape) {
      last = &by_shape[shape];
      last_shape = shape;
    }
    last->push_back(cell);
  }
  for (auto& [unconstrained, cells] : by_shape) FetchGroup(batch, cells, 0, cells.size(), false);
}

std::vector<MemberId> CellCache::DistinctMembers(const Batch& batch, const std::vector<std::uint32_t>& cells,
                                                 std::size_t begin, std::size_t end, std::size_t dimension) {
  auto id = [&](std::size_t k) { return batch.Row(cells[k])[dimension]; };
  const MemberId first = id(begin);
  std::size_t k = begin + 1;
  while (k < end && id(k) == first) ++k;
  // Covers a dimension with one member throughout and one left unconstrained, where the result is
  // kNoMember alone.
  if (k == end) return {first};
  // Within a batch a dimension is unconstrained everywhere or nowhere: every id is a member.
  std::vector<MemberId> members;
  const Dimension& dim = cube_.GetDimension(static_cast<int>(dimension));
  if (!UsesMemberTable(dim, end - begin)) {
    for (k = begin; k < end; ++k) members.push_back(id(k));
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    return members;
  }
  marks_.assign(dim.MemberCount(), 0);
  for (k = begin; k < end; ++k) marks_[id(k)] = 1;
  // Walking the marks by id yields the members already in order, which the caller's binary search
  // relies on.
  for (MemberId member = 0; member < marks_.size(); ++member) {
    if (marks_[member]) members.push_back(member);
  }
  return members;
}

void CellCache::FetchGroup(const Batch& batch, std::vector<std::uint32_t>& cells, std::size_t begin, std::size_t end,
                           bool sorted) {
  if (begin == end) return;
  AggregateRequest request;
  std::vector<std::size_t> axis_dims;
  std::size_t grid = 1;
  for (std::size_t d = 0; d < fields_.size(); ++d) {
    std::vector<MemberId> members = DistinctMembers(batch, cells, begin, end, d);
    const Dimension& dimension = cube_.GetDimension(static_cast<int>(d));
    // One shared member becomes a filter, which adds nothing to the grid; the All member and
    // kNoMember restrict nothing and are left out.
    if (members.size() == 1) {
      if (members[0] != kNoMember && members[0] != dimension.AllMember()) {
        request.filters.push_back({static_cast<int>(d), members});
      }
      continue;
    }
    grid = std::min(grid * members.size(), kMaxAggregateCells + 1);  // saturates: many wide axes cannot wrap
    axis_dims.push_back(d);
    request.axes.push_back({static_cast<int>(d), std::move(members)});
  }
  // The grid computes the union of the measures its cells ask for.
  std::vector<bool> asked(measure_count_, false);
  for (std::size_t k = begin; k < end; ++k) asked[batch.wanted[cells[k]].measure] = true;
  for (std::size_t m = 0; m < measure_count_; ++m) {
    if (asked[m]) request.measures.push_back(static_cast<int>(m));
  }
  // The grid is the product of the axes, however few cells were asked for: 2000 cells on a
  // diagonal of two 2000-member axes would need 4,000,000. A single cell has no axes, so halving
  // ends.
  if ((grid > kMaxBatchCells || grid * request.measures.size() > kMaxAggregateCells) && end - begin > 1) {
    // Halves in coordinate order, so that a cell's batch, and so its sum, never depends on the
    // order the cells were asked in.
    if (!sorted) {
      std::sort(cells.begin() + begin, cells.begin() + end, [&](std::uint32_t a, std::uint32_t b) {
        const MemberId *x = batch.Row(a), *y = batch.Row(b);
        const auto [at_x, at_y] = std::mismatch(x, x + batch.dimensions, y);
        if (at_x != x + batch.dimensions) return *at_x < *at_y;
        return batch.wanted[a].measure < batch.wanted[b].measure;
      });
    }
    const std::size_t middle = begin + (end - begin) / 2;
    // Each half works out its own members again, so its axes shrink or turn into filters. Both are
    // already in order, hence the true.
    FetchGroup(batch, cells, begin, middle, true);
    FetchGroup(batch, cells, middle, end, true);
    return;
  }
  const AggregateResult result = cube_.Aggregate(request);
  ++scans_;
  // Without axes the result is one cell, and the zeros already point at it.
  std::vector<std::size_t> result_cells(end - begin, 0);
  for (std::size_t a = 0; a < axis_dims.size(); ++a) {
    const std::vector<MemberId>& members = request.axes[a].members;
    const Dimension& dimension = cube_.GetDimension(static_cast<int>(axis_dims[a]));
    const bool table = UsesMemberTable(dimension, end - begin);
    if (table) {
      marks_.assign(dimension.MemberCount(), 0);
      // marks_ now holds each member's slot on the axis; members not on it read 0 but are not
      // looked up, as the axis was made from these same cells.
      for (std::uint32_t slot = 0; slot < members.size(); ++slot) marks_[members[slot]] = slot;
    }
    for (std::size_t k = begin; k < end; ++k) {
      const MemberId id = batch.Row(cells[k])[axis_dims[a]];
      const std::size_t slot =
          table ? marks_[id] : static_cast<std::size_t>(std::lower_bound(members.begin(), members.end(), id) - members.begin());
      // The last axis varies fastest: slots 2 and 1 on axes of 3 and 4 members give 2 * 4 + 1 = 9.
      result_cells[k - begin] = result_cells[k - begin] * members.size() + slot;
    }
  }
  for (std::size_t k = begin; k < end; ++k) {
    const std::uint32_t group = batch.wanted[cells[k]].group;
    const std::size_t cell = result_cells[k - begin];
    groups_[group].fact_count = result.fact_counts[cell];
    double* values = ValuesOf(group);
    // A cell takes all measures of the batch, even those it did not ask for, so a later Request
    // finds them known. Index m counts within the request: with measures 0 and 2 asked, m = 1
    // fills values[2].
    for (std::size_t m = 0; m < request.measures.size(); ++m) {
      values[request.measures[m]] = result.Value(cell, m);
      StateOf(group, request.measures[m]) = State::kKnown;
    }
  }
}

}  // namespace pelmaris::olap::mdx
