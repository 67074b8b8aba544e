#include "bench/common/bench_cube.h"

#include <sys/mman.h>

#include <cstdint>
#include <functional>

#include "bench/common/bench_support.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::bench {

using olap::MemberId;

BenchDimension MakeBenchDimension(const BenchDimensionShape& shape) {
  BenchDimension built;
  auto& dim = built.content;
  dim.name = shape.name;
  dim.has_all_level = true;
  dim.levels.push_back({u"(All)", olap::LevelType::kAll, false, {}});
  for (const auto& level : shape.levels) dim.levels.push_back({level, olap::LevelType::kRegular, false, {}});
  const int depth = static_cast<int>(shape.levels.size());
  std::vector<std::uint32_t> level_counts(shape.levels.size() + 1, 0);
  // Depth-first: a member, then its subtree.
  std::function<void(MemberId, int, const std::u16string&)> add = [&](MemberId parent, int level,
                                                                      const std::u16string& member_name) {
    const MemberId id = static_cast<MemberId>(dim.members.size());
    dim.members.push_back(
        {member_name, member_name, parent, static_cast<std::uint16_t>(level), level_counts[level]++, 0, {}});
    if (level == depth) {
      built.leaves.push_back(id);
    } else {
      for (int child = 0; child < shape.fan_out[level]; ++child) {
        add(id, level + 1, shape.levels[level].substr(0, 1) + std::u16string(1, u'0' + level) + u"_" +
                               olap::FromUtf8(std::to_string(level_counts[level + 1])));
      }
    }
    dim.members[id].subtree_end = static_cast<std::uint32_t>(dim.members.size());
  };
  add(olap::kNoMember, 0, u"All " + shape.name);
  if (shape.name == u"Time") {
    for (auto& member : dim.members) {
      if (member.level == 1) member.name = member.key = olap::FromUtf8(std::to_string(1997 + member.level_position));
    }
  }
  return built;
}

std::vector<BenchDimensionShape> MonthlyBenchShapes() {
  return {{u"Time", {u"Year", u"Month"}, {3, 12}},
          {u"Product", {u"Family", u"Department", u"Category"}, {3, 10, 10}},
          {u"Store", {u"Country", u"State", u"City"}, {2, 5, 5}},
          {u"Customer", {u"Customer"}, {1000}},
          {u"Promotion", {u"Promotion"}, {20}}};
}

namespace {

// Columns of many facts take huge pages where the system gives them on request: filling
// gigabytes a 4 KB page at a time costs more in page faults than the filling itself.
template <class T>
void SizeColumn(std::vector<T>& column, std::size_t facts) {
  column.reserve(facts);
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(column.data()) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(column.data() + facts)) & ~(kHugePage - 1);
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  column.resize(facts);
}

}  // namespace

BenchCube MakeBenchCube(const std::vector<BenchDimensionShape>& shapes, std::size_t facts) {
  BenchCube cube;
  for (const auto& shape : shapes) cube.dims.push_back(MakeBenchDimension(shape));
  auto& content = cube.content;
  content.name = u"Bench";
  for (auto& dim : cube.dims) content.dimensions.push_back(dim.content);
  content.measures = {{u"Sales", olap::AggregateFunction::kSum, olap::MeasureType::kR8, u"#,##0.00", false},
                      {u"Units", olap::AggregateFunction::kSum, olap::MeasureType::kR8, u"#,##0", false},
                      {u"Cost", olap::AggregateFunction::kSum, olap::MeasureType::kR8, u"#,##0.00", false}};
  content.member_columns.resize(cube.dims.size());
  for (auto& column : content.member_columns) SizeColumn(column, facts);
  content.measure_columns.resize(3);
  for (auto& column : content.measure_columns) SizeColumn(column, facts);
  Random random(42);
  for (std::size_t row = 0; row < facts; ++row) {
    for (std::size_t dim_idx = 0; dim_idx < cube.dims.size(); ++dim_idx) {
      const auto& leaves = cube.dims[dim_idx].leaves;
      content.member_columns[dim_idx][row] = leaves[random.Next() % leaves.size()];
    }
    const double units = 1 + random.Next() % 5;
    content.measure_columns[0][row] = units * (1 + (random.Next() % 1000) / 100.0);
    content.measure_columns[1][row] = units;
    content.measure_columns[2][row] = content.measure_columns[0][row] * 0.4;
  }
  return cube;
}

}  // namespace pelmaris::bench
