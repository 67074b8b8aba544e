#pragma once
// The fact scan behind Cube::Aggregate. Internal to the engine.
//
// Facts are read once, into a dense grid of the result's cells. Each axis has a "slot" per
// listed member, the listed member nearest above (or at) a fact's member; a fact's slot cell
// stands for every listed coordinate at or above its slots (a member and its totals), and the
// fact is added to each of them, so that every cell sums its own facts in fact order whatever
// else the query lists.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/olap/cube_model.h"

namespace pelmaris::olap {

// Where the bits of a measure column's values lie, counted in units of 2^-1074 (every finite
// Double is a whole number of them): what the scan needs to sum them exactly and cheaply.
struct MeasureRange {
  int highest = -1;    // the top bit of the largest finite value; -1 when every finite value is 0
  int lowest = 2098;   // the lowest bit set in any finite value
  bool finite = true;  // no infinity or NaN
};

MeasureRange RangeOfMeasure(const double* values, std::size_t count);

// Fact columns a request reads, checked by the caller.
struct AggregateColumns {
  std::vector<const MemberId*> dimensions;  // per cube dimension; null where the request does not use it
  std::vector<const double*> measures;      // per requested measure, in request order
  std::vector<MeasureRange> measure_ranges;  // of each of them
  // Per axis, when each lists a whole level in its order: the facts' positions there
  // (FactLevelIndex); empty otherwise.
  std::vector<const std::uint8_t*> level_positions;
  std::size_t fact_count = 0;
};

// The errors of a request that names what the cube does not hold: CubeError for a dimension or
// member out of range, and for a measure.
void CheckSelection(const Cube& cube, const DimensionSelection& selection);
void CheckMeasure(const Cube& cube, int measure);

// Checks a request against the cube and sizes its result; values start where their function
// starts. Throws CubeError for a bad dimension, member or measure, or a grid past
// kMaxAggregateCells.
AggregateResult PrepareAggregate(const Cube& cube, const AggregateRequest& request);

// One pass over the facts into a result from PrepareAggregate; cells without facts read 0.
void ScanFacts(const Cube& cube, const AggregateRequest& request, const AggregateColumns& columns,
               AggregateResult& result);

}  // namespace pelmaris::olap
