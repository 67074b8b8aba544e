#pragma once
// The generated cube the engine's and the browser's benchmarks share: balanced dimensions
// with an All member, three measures, and facts drawn from a fixed random sequence, so that
// every run and every driver measures the same data.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/olap/cube_file.h"

namespace pelmaris::bench {

// fan_out[l]: children of each member of level l (level 0 is the All member).
struct BenchDimensionShape {
  std::u16string name;
  std::vector<std::u16string> levels;
  std::vector<int> fan_out;
};

struct BenchDimension {
  olap::CubeContent::DimensionContent content;
  std::vector<olap::MemberId> leaves;
};

struct BenchCube {
  std::vector<BenchDimension> dims;
  olap::CubeContent content;
};

// Members are added depth first and named after their level and position ("Y0_1"); a
// dimension named "Time" has its first level named 1997, 1998, ... so queries read naturally.
BenchDimension MakeBenchDimension(const BenchDimensionShape& shape);

// The MDX benchmark's dimensions with the 12 months directly under each year, so that a year's
// children are its months (the browser's grid of 1998 by month).
std::vector<BenchDimensionShape> MonthlyBenchShapes();

// The cube "Bench": the dimensions in order, the measures Sales, Units and Cost, and `facts`
// rows each on one random leaf of every dimension.
BenchCube MakeBenchCube(const std::vector<BenchDimensionShape>& shapes, std::size_t facts);

}  // namespace pelmaris::bench
