// Cube::Aggregate against a plain reference that visits, for every fact, every combination of
// listed members the fact falls under. Random ragged trees put facts on inner members too (as
// parent-child dimensions do), and axes list members together with their ancestors, twice, or
// in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/olap/cube_file.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap {
namespace {

using testing::TempFolder;

// The greatest depth a member can have. Counting depth 0 that makes five levels, so the level list
// and level_sizes below both hold kMaxDepth + 1 entries.
constexpr int kMaxDepth = 4;

// A random tree in depth-first order; inner members may have no children at all.
CubeContent::DimensionContent RandomDimension(std::mt19937& rng, int index, bool has_all) {
  CubeContent::DimensionContent dim;
  dim.name = u"D" + std::u16string(1, static_cast<char16_t>(u'0' + index));
  dim.has_all_level = has_all;
  for (int depth = 0; depth <= kMaxDepth; ++depth) {
    dim.levels.push_back({u"L" + std::u16string(1, static_cast<char16_t>(u'0' + depth)),
                          depth == 0 && has_all ? LevelType::kAll : LevelType::kRegular, false, {}});
  }
  // Members added so far at each depth; the count just before a member is added is its position
  // within its level.
  std::vector<std::uint32_t> level_sizes(kMaxDepth + 1, 0);
  // A lambda cannot name itself, so it receives itself as its first argument. Each call appends
  // one member and then that member's whole subtree, which puts the list in depth-first order.
  auto add = [&](auto& self, MemberId parent, int depth) -> void {
    const auto id = static_cast<MemberId>(dim.members.size());
    // Two letters keep the names distinct: id 27 becomes "mbb". A tree has at most 1 + 3 + 9 + 27
    // + 81 = 121 members, so the second letter goes no further than e.
    const std::u16string name = u"m" + std::u16string(1, static_cast<char16_t>(u'a' + id % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'a' + id / 26));
    dim.members.push_back({name, name, parent, static_cast<std::uint16_t>(depth), level_sizes[depth]++, 0, {}});
    // Depth 0 is used for the All member alone, and it gets at least one child. Members below it
    // may stay childless at any depth, which makes the tree ragged.
    const int children = depth == kMaxDepth ? 0 : std::uniform_int_distribution<int>(depth == 0 ? 1 : 0, 3)(rng);
    for (int child = 0; child < children; ++child) self(self, id, depth + 1);
    // Known only after the recursion returns. The member is looked up again by id because the
    // push_backs for its descendants may have moved the vector's storage. A childless member with
    // id 5 ends at 6.
    dim.members[id].subtree_end = static_cast<std::uint32_t>(dim.members.size());
  };
  // Without an All level the three roots start at depth 1, so level 0 is still in the level list
  // but has no members.
  const int tops = has_all ? 1 : 3;
  for (int top = 0; top < tops; ++top) add(add, kNoMember, has_all ? 0 : 1);
  return dim;
}

// Values in quarters keep every sum exact, so the comparison can be exact.
CubeContent RandomCube(std::mt19937& rng, std::size_t facts) {
  CubeContent content;
  content.name = u"Random";
  // The middle dimension goes without an All level, so requests also meet a dimension with several
  // roots.
  for (int d = 0; d < 3; ++d) content.dimensions.push_back(RandomDimension(rng, d, d != 1));
  content.measures = {{u"Sum", AggregateFunction::kSum, MeasureType::kR8, u"", false},
                      {u"Count", AggregateFunction::kCount, MeasureType::kI4, u"", false},
                      {u"Min", AggregateFunction::kMin, MeasureType::kR8, u"", false},
                      {u"Max", AggregateFunction::kMax, MeasureType::kR8, u"", false}};
  for (const auto& dim : content.dimensions) {
    std::uniform_int_distribution<MemberId> any(0, static_cast<MemberId>(dim.members.size() - 1));
    auto& column = content.member_columns.emplace_back(facts);
    for (auto& id : column) id = any(rng);
  }
  std::uniform_int_distribution<int> quarters(-200, 200);
  for (std::size_t m = 0; m < content.measures.size(); ++m) {
    auto& column = content.measure_columns.emplace_back(facts);
    // The count column holds 0 or 1, what a fact adds to a count, so aggregating it means summing
    // it. The other columns run from -50 to 50 in steps of 0.25.
    for (auto& value : column) value = m == 1 ? quarters(rng) % 2 != 0 : quarters(rng) / 4.0;
  }
  return content;
}

// The bound applies to the draws, not to the result: each draw may bring a second id with it, so
// up to twice as many come back. Repeated ids stay in.
std::vector<MemberId> RandomMembers(std::mt19937& rng, const Dimension& dim, int most) {
  std::uniform_int_distribution<MemberId> any(0, dim.MemberCount() - 1);
  std::vector<MemberId> members;
  for (int count = std::uniform_int_distribution<int>(1, most)(rng); count > 0; --count) {
    const MemberId id = any(rng);
    members.push_back(id);
    // Often a member with its parent, the shape of a level with its totals.
    if (rng() % 3 == 0) members.push_back(dim.Parent(id) == kNoMember ? id : dim.Parent(id));
  }
  std::shuffle(members.begin(), members.end(), rng);
  return members;
}

// Dimensions are drawn independently, so two axes, or an axis and a filter, may use the same one.
// A fact then has to lie under the members of both.
AggregateRequest RandomRequest(std::mt19937& rng, const Cube& cube) {
  AggregateRequest request;
  const int axes = static_cast<int>(rng() % 4);
  for (int axis = 0; axis < axes; ++axis) {
    const int d = static_cast<int>(rng() % 3);
    request.axes.push_back({d, RandomMembers(rng, cube.GetDimension(d), 6)});
  }
  const int filters = static_cast<int>(rng() % 3);
  for (int filter = 0; filter < filters; ++filter) {
    const int d = static_cast<int>(rng() % 3);
    request.filters.push_back({d, RandomMembers(rng, cube.GetDimension(d), 4)});
  }
  // This may pick no measure at all, and then the fact counts are what is left to compare.
  for (int m = 0; m < 4; ++m) {
    if (rng() % 2 == 0) request.measures.push_back(m);
  }
  return request;
}

// Members are numbered depth first, so a subtree is one unbroken range of ids that starts with its
// own root. If member 3 ends at 7, then 3, 4, 5 and 6 are under it and 7 is not.
bool Under(const Dimension& dim, MemberId listed, MemberId member) {
  return listed <= member && member < dim.SubtreeEnd(listed);
}

AggregateResult Reference(const CubeContent& content, const Cube& cube, const AggregateRequest& request) {
  AggregateResult result;
  // Starts at 1 so that a request without axes still has one cell, the grand total.
  std::size_t cells = 1;
  for (const auto& axis : request.axes) {
    result.shape.push_back(axis.members.size());
    cells *= axis.members.size();
  }
  const std::size_t measure_count = request.measures.size();
  result.measure_count = measure_count;
  result.fact_counts.assign(cells, 0);
  // NaN marks a cell without a value yet. Starting from 0 would spoil a minimum of positive values
  // or a maximum of negative ones.
  result.values.assign(cells * measure_count, std::numeric_limits<double>::quiet_NaN());
  const std::size_t facts = content.member_columns[0].size();
  for (std::size_t row = 0; row < facts; ++row) {
    auto member = [&](int d) { return content.member_columns[d][row]; };
    bool passes = true;
    // A fact has to pass every filter, and it passes one by lying under at least one of its
    // members. Two filters on the same dimension therefore intersect.
    for (const auto& filter : request.filters) {
      const Dimension& dim = cube.GetDimension(filter.dimension);
      passes = passes && std::any_of(filter.members.begin(), filter.members.end(),
                                     [&](MemberId listed) { return Under(dim, listed, member(filter.dimension)); });
    }
    if (!passes) continue;
    for (std::size_t cell = 0; cell < cells; ++cell) {
      // Splits the cell number into one position per axis, the last axis changing fastest. With
      // axes of 2 and 3 members, cell 4 gives 4 % 3 = 1 on the last axis, leaves 4 / 3 = 1, and so
      // gives position 1 on the first.
      std::size_t rest = cell;
      bool inside = true;
      for (std::size_t axis = request.axes.size(); axis-- > 0;) {
        const auto& selection = request.axes[axis];
        const MemberId listed = selection.members[rest % selection.members.size()];
        rest /= selection.members.size();
        inside = inside && Under(cube.GetDimension(selection.dimension), listed, member(selection.dimension));
      }
      if (!inside) continue;
      // Counted apart from the measures, so it is right even when none is requested. A member
      // listed twice has two cells, and the fact counts in both.
      ++result.fact_counts[cell];
      for (std::size_t m = 0; m < measure_count; ++m) {
        const double value = content.measure_columns[request.measures[m]][row];
        double& into = result.values[cell * measure_count + m];
        const AggregateFunction function = content.measures[request.measures[m]].function;
        // The generated columns hold no NaN, so this is true just for the first fact of a cell.
        // Sums and counts share the last branch.
        if (std::isnan(into)) into = value;
        else if (function == AggregateFunction::kMin) into = std::min(into, value);
        else if (function == AggregateFunction::kMax) into = std::max(into, value);
        else into += value;
      }
    }
  }
  // Cells without facts are expected to read 0. A NaN left here would fail the comparison anyway,
  // since NaN does not equal itself.
  for (double& value : result.values) {
    if (std::isnan(value)) value = 0;
  }
  return result;
}

TEST(CubeAggregate, AgreesWithAVisitOfEveryListedMemberOnRaggedTrees) {
  TempFolder folder;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    // More facts than one scan block, and not a multiple of it.
    const CubeContent content = RandomCube(rng, 2500);
    // Every seed writes the same path. The cube handle below is local to the loop body, so it is
    // released before the next write.
    WriteCubeFile(content, folder / "random.cub");
    const auto cube = Cube::Open(folder / "random.cub");
    for (int round = 0; round < 150; ++round) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
      // Requests continue from the generator that made the cube, so replaying one round means
      // running its seed from the start.
      const AggregateRequest request = RandomRequest(rng, *cube);
      const AggregateResult expected = Reference(content, *cube, request);
      const AggregateResult actual = cube->Aggregate(request);
      ASSERT_EQ(actual.shape, expected.shape);
      ASSERT_EQ(actual.fact_counts, expected.fact_counts);
      ASSERT_EQ(actual.values, expected.values);
    }
  }
}

// Every fact on a member of its dimension's deepest level, below every level an axis lists.
void MoveFactsToDeepestLevels(CubeContent& content) {
  for (std::size_t d = 0; d < content.dimensions.size(); ++d) {
    const auto& members = content.dimensions[d].members;
    std::uint16_t depth = 0;
    for (const auto& member : members) depth = std::max(depth, member.level);
    std::vector<MemberId> deepest;
    for (std::size_t id = 0; id < members.size(); ++id) {
      if (members[id].level == depth) deepest.push_back(static_cast<MemberId>(id));
    }
    // The remainder keeps facts spread over the deepest members: with 5 of them, id 17 moves to
    // deepest[17 % 5], which is entry 2.
    for (MemberId& id : content.member_columns[d]) id = deepest[id % deepest.size()];
  }
}

// Axes that each list a whole level, in its order, with no filter: the scan reads the facts'
// positions in those levels. Facts on inner members lie above the deeper levels and count in
// no cell there; more levels are asked for than the cube keeps positions of. With every fact
// on the deepest levels, no fact lies above a listed level.
TEST(CubeAggregate, AgreesOnAxesThatListWholeLevels) {
  TempFolder folder;
  for (const bool deepest : {false, true}) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      std::mt19937 rng(seed);
      CubeContent content = RandomCube(rng, 2500);
      // Has to come before the write: Reference reads this content and Aggregate reads the file,
      // and both need the same facts.
      if (deepest) MoveFactsToDeepestLevels(content);
      WriteCubeFile(content, folder / "levels.cub");
      const auto cube = Cube::Open(folder / "levels.cub");
      for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(std::string(deepest ? "deepest levels" : "any member") + " seed " + std::to_string(seed) + " round " +
                     std::to_string(round));
        AggregateRequest request;
        for (int axis = 1 + static_cast<int>(rng() % 3); axis > 0; --axis) {
          const int d = static_cast<int>(rng() % 3);
          const Dimension& dim = cube->GetDimension(d);
          const int level = static_cast<int>(rng() % dim.LevelCount());
          // Dimension 1 has no members at level 0, and a random tree may end early. Skipping can
          // leave fewer axes than were drawn, even none, which makes the request a grand total.
          if (dim.GetLevel(level).members.empty()) continue;
          request.axes.push_back({d, dim.GetLevel(level).members});
        }
        for (int m = 0; m < 4; ++m) {
          if (rng() % 2 == 0) request.measures.push_back(m);
        }
        const AggregateResult expected = Reference(content, *cube, request);
        const AggregateResult actual = cube->Aggregate(request);
        ASSERT_EQ(actual.fact_counts, expected.fact_counts);
        ASSERT_EQ(actual.values, expected.values);
      }
    }
  }
}

// Values of very different magnitudes: sums depend on the order of the additions, so any
// difference in how the facts are split and merged shows.
CubeContent OrderSensitiveCube(std::size_t facts) {
  std::mt19937 rng(7);
  CubeContent content = RandomCube(rng, facts);
  // The exponents span more than the roughly 16 digits a double holds. Adding 0.5 to 1e16 changes
  // nothing, because neighbouring doubles are 2 apart there, so the order of the terms decides
  // what is lost.
  std::uniform_int_distribution<int> exponent(-3, 16);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  for (auto& value : content.measure_columns[0]) value = mantissa(rng) * std::pow(10.0, exponent(rng));
  return content;
}

// Compares bytes because == takes 0.0 and -0.0 as equal and a NaN as unequal to itself. Empty
// vectors are settled first, since their data pointer may be null and memcmp must not be given
// one.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

TEST(CubeAggregate, GivesTheSameBitsOnOneThreadAsOnMany) {
  TempFolder folder;
  // Several scan chunks' worth of facts.
  const CubeContent content = OrderSensitiveCube(700'000);
  WriteCubeFile(content, folder / "order.cub");
  const auto cube = Cube::Open(folder / "order.cub");
  const Dimension& d0 = cube->GetDimension(0);
  const Dimension& d2 = cube->GetDimension(2);
  std::vector<MemberId> d0_all(d0.MemberCount()), d2_all(d2.MemberCount());
  for (MemberId id = 0; id < d0.MemberCount(); ++id) d0_all[id] = id;
  for (MemberId id = 0; id < d2.MemberCount(); ++id) d2_all[id] = id;
  const std::vector<MemberId> d2_top(d2.TopMembers().begin(), d2.TopMembers().end());
  const std::vector<MemberId>& d0_level = d0.GetLevel(2).members;
  const std::vector<MemberId>& d2_level = d2.GetLevel(1).members;
  struct Case {
    const char* what;
    AggregateRequest request;
  };
  // Each request reads as axes, filters, measures. They range from a single cell to the full grid
  // of dimensions 0 and 2.
  const std::vector<Case> cases = {
      {"no axis", {{}, {}, {0}}},
      {"every member of two dimensions, members under members", {{{0, d0_all}, {2, d2_all}}, {}, {0, 1, 2, 3}}},
      {"a small grid, one measure", {{{2, d2_top}}, {}, {0}}},
      {"a filter, one measure", {{{0, d0_all}}, {{2, {d2_top[0]}}}, {0}}},
      {"a filter, sum and max", {{{2, d2_all}}, {{0, {d0.Children(0).empty() ? 0 : *d0.Children(0).begin()}}}, {3, 0}}},
      {"two whole levels, one measure", {{{0, d0_level}, {2, d2_level}}, {}, {0}}},
      {"two whole levels, sum and min", {{{0, d0_level}, {2, d2_level}}, {}, {0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The answer from one thread is the yardstick. Matching it bit for bit requires that the way
    // facts are split and merged does not depend on the thread count.
    SetAggregateThreads(1);
    const AggregateResult one = cube->Aggregate(c.request);
    for (unsigned threads : {2u, 3u, 8u}) {
      SetAggregateThreads(threads);
      const AggregateResult many = cube->Aggregate(c.request);
      EXPECT_EQ(many.fact_counts, one.fact_counts) << threads << " threads";
      EXPECT_TRUE(SameBits(many.values, one.values)) << threads << " threads";
    }
  }
  // The count is not part of a request, so without this call the last value, 8, would stay set
  // after the loop.
  SetAggregateThreads(0);
  // The fixture is one where order matters: adding the facts one by one gives other bits.
  SetAggregateThreads(1);
  const AggregateResult total = cube->Aggregate({{}, {}, {0}});
  SetAggregateThreads(0);
  // If a plain running sum gave the same number, the comparisons above could pass however the
  // facts were split. The total comes from one thread, so even there the facts are not simply
  // added in row order.
  double one_by_one = 0;
  for (double value : content.measure_columns[0]) one_by_one += value;
  EXPECT_NE(total.Value(0, 0), one_by_one);
}

}  // namespace
}  // namespace pelmaris::olap
