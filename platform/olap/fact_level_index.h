#pragma once
// Each fact's position within one level of a dimension, built on first use and kept while the
// cube is open: a scan whose axes each list a whole level reads a byte per fact and axis, and
// finds its cell without a lookup per member. Internal to the engine.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/olap/cube_model.h"

namespace pelmaris::olap {

class FactLevelIndex {
 public:
  // Positions are bytes: larger levels are not indexed. A fact whose member lies above the
  // level has the position kAboveLevel.
  static constexpr std::size_t kMaxLevelMembers = 255;
  static constexpr std::uint8_t kAboveLevel = 255;
  // Levels indexed per cube, a byte per fact each: together no more than one member column.
  // Later ones are not indexed.
  static constexpr std::size_t kMaxLevels = 4;

  // Whether Positions may index the level.
  static bool Indexable(const Dimension& dim, int level);

  // The positions in `level` of the members in `column`, dimension `dimension`'s checked fact
  // column; null when the level is not indexable or kMaxLevels are indexed already.
  const std::uint8_t* Positions(const Dimension& dim, int dimension, int level, const MemberId* column,
                                std::size_t fact_count);

 private:
  std::mutex mutex_;
  std::map<std::pair<int, int>, std::vector<std::uint8_t>> levels_;  // by (dimension, level)
};

}  // namespace pelmaris::olap
