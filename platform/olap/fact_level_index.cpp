/*
 * Maps each fact's member to a byte through a table per member, so a scan need not climb the
 * hierarchy per row. Finished columns stay in levels_, and the mutex covers both lookup and build.
 */
#include "platform/olap/fact_level_index.h"

namespace pelmaris::olap {

bool FactLevelIndex::Indexable(const Dimension& dim, int level) {
  return level >= 0 && level < dim.LevelCount() && dim.GetLevel(level).members.size() < kMaxLevelMembers;
}

const std::uint8_t* FactLevelIndex::Positions(const Dimension& dim, int dimension, int level, const MemberId* column,
                                              std::size_t fact_count) {
  if (!Indexable(dim, level)) return nullptr;
  std::lock_guard lock(mutex_);
  const auto found = levels_.find({dimension, level});
  if (found != levels_.end()) return found->second.data();
  // Tested after the lookup, so a full index still serves the levels it holds.
  if (levels_.size() >= kMaxLevels) return nullptr;
  // Depth-first order puts a parent before its descendants: one pass hands each position down.
  std::vector<std::uint8_t> of_member(dim.MemberCount(), kAboveLevel);
  for (MemberId id = 0; id < dim.MemberCount(); ++id) {
    const int depth = dim.MemberLevel(id);
    if (depth == level) of_member[id] = static_cast<std::uint8_t>(dim.LevelPosition(id));
    if (depth > level) of_member[id] = of_member[dim.Parent(id)];
  }
  std::vector<std::uint8_t> positions(fact_count);
  for (std::size_t row = 0; row < fact_count; ++row) positions[row] = of_member[column[row]];
  // Entries are not erased and map nodes do not move, so the pointer outlives the lock, as long as
  // the index lives.
  return levels_.emplace(std::pair{dimension, level}, std::move(positions)).first->second.data();
}

}  // namespace pelmaris::olap
