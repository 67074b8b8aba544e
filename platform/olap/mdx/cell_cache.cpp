#include "platform/olap/mdx/cell_cache.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace pelmaris::olap::mdx {

namespace {

// Cells of one Aggregate grid. A batch whose grid would be larger, or hold more values than
// one Aggregate computes (kMaxAggregateCells), is split in halves; the grid holds every
// measure per cell, so this keeps one pass under ~100 MB.
constexpr std::size_t kMaxBatchCells = std::size_t{1} << 20;

}  // namespace

std::size_t CellKeyHash::operator()(const CellKey& key) const {
  std::size_t hash = 1469598103934665603ull;
  for (MemberId id : key) hash = (hash ^ id) * 1099511628211ull;
  return hash;
}

const CellGroup* CellCache::Find(const CellKey& key, int measure) const {
  auto found = cells_.find(key);
  if (found == cells_.end() || !found->second.known[measure]) return nullptr;
  return &found->second;
}

const CellGroup& CellCache::Get(const CellKey& key, int measure) {
  if (const CellGroup* group = Find(key, measure)) return *group;
  Fetch({{key, measure}});
  return cells_.at(key);
}

void CellCache::Request(const CellKey& key, int measure) {
  if (!Find(key, measure)) pending_.push_back({key, measure});
}

void CellCache::FetchPending() {
  std::vector<Wanted> wanted;
  wanted.swap(pending_);
  Fetch(std::move(wanted));
}

void CellCache::Fetch(std::vector<Wanted> wanted) {
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::erase_if(wanted, [&](const Wanted& w) { return Find(w.key, w.measure) != nullptr; });
  // Coordinates that leave different dimensions unconstrained cannot share one grid.
  std::map<std::vector<bool>, std::vector<Wanted>> by_shape;
  for (Wanted& w : wanted) {
    std::vector<bool> shape(w.key.size());
    for (std::size_t d = 0; d < w.key.size(); ++d) shape[d] = w.key[d] == kNoMember;
    by_shape[shape].push_back(std::move(w));
  }
  for (auto& [shape, group] : by_shape) FetchGroup(group, 0, group.size());
}

void CellCache::FetchGroup(std::vector<Wanted>& wanted, std::size_t begin, std::size_t end) {
  if (begin == end) return;
  const std::size_t dims = wanted[begin].key.size();
  AggregateRequest request;
  std::vector<std::unordered_map<MemberId, std::uint32_t>> slots;  // per request axis
  std::vector<int> axis_dims;
  std::size_t grid = 1;
  for (std::size_t d = 0; d < dims; ++d) {
    std::vector<MemberId> members;
    for (std::size_t k = begin; k < end; ++k) members.push_back(wanted[k].key[d]);
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    const Dimension& dimension = cube_.GetDimension(static_cast<int>(d));
    if (members.size() == 1) {
      if (members[0] != kNoMember && members[0] != dimension.AllMember()) {
        request.filters.push_back({static_cast<int>(d), members});
      }
      continue;
    }
    std::unordered_map<MemberId, std::uint32_t> slot;
    for (std::uint32_t i = 0; i < members.size(); ++i) slot[members[i]] = i;
    grid = std::min(grid * members.size(), kMaxAggregateCells + 1);  // saturates: many wide axes cannot wrap
    slots.push_back(std::move(slot));
    axis_dims.push_back(static_cast<int>(d));
    request.axes.push_back({static_cast<int>(d), std::move(members)});
  }
  for (std::size_t k = begin; k < end; ++k) request.measures.push_back(wanted[k].measure);
  std::sort(request.measures.begin(), request.measures.end());
  request.measures.erase(std::unique(request.measures.begin(), request.measures.end()), request.measures.end());
  if ((grid > kMaxBatchCells || grid * request.measures.size() > kMaxAggregateCells) && end - begin > 1) {
    const std::size_t middle = begin + (end - begin) / 2;
    FetchGroup(wanted, begin, middle);
    FetchGroup(wanted, middle, end);
    return;
  }
  const AggregateResult result = cube_.Aggregate(request);
  ++scans_;
  const std::size_t measure_count = cube_.Measures().size();
  for (std::size_t k = begin; k < end; ++k) {
    std::size_t cell = 0;
    for (std::size_t a = 0; a < axis_dims.size(); ++a) {
      cell = cell * result.shape[a] + slots[a].at(wanted[k].key[axis_dims[a]]);
    }
    CellGroup& group = cells_[wanted[k].key];
    if (group.known.empty()) {
      group.values.assign(measure_count, 0.0);
      group.known.assign(measure_count, false);
    }
    group.fact_count = result.fact_counts[cell];
    for (std::size_t m = 0; m < request.measures.size(); ++m) {
      group.values[request.measures[m]] = result.Value(cell, m);
      group.known[request.measures[m]] = true;
    }
  }
}

}  // namespace pelmaris::olap::mdx
