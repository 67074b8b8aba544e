#pragma once
// Stored cells of one query, fetched from the cube's fact scan in batches: every pending
// coordinate of a batch is answered by one Cube::Aggregate pass.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/olap/cube_model.h"

namespace pelmaris::olap::mdx {

// One member id per cube dimension; kNoMember leaves that dimension unconstrained.
using CellKey = std::vector<MemberId>;

struct CellKeyHash {
  std::size_t operator()(const CellKey& key) const;
};

// Values of stored measures at one coordinate; a batch fetches only the measures asked for.
struct CellGroup {
  std::uint64_t fact_count = 0;  // 0: the cell is empty
  std::vector<double> values;    // indexed like Cube::Measures()
  std::vector<bool> known;       // which entries of values were fetched
};

class CellCache {
 public:
  explicit CellCache(const Cube& cube) : cube_(cube) {}

  // Null when the measure at the coordinate has not been fetched yet.
  const CellGroup* Find(const CellKey& key, int measure) const;
  // Fetches the measure at the coordinate on its own when it is missing.
  const CellGroup& Get(const CellKey& key, int measure);
  // Remembers a measure at a coordinate for the next FetchPending.
  void Request(const CellKey& key, int measure);
  void FetchPending();

  std::size_t ScanCount() const { return scans_; }

 private:
  struct Wanted {
    CellKey key;
    int measure;
    friend auto operator<=>(const Wanted&, const Wanted&) = default;
  };
  void Fetch(std::vector<Wanted> wanted);
  void FetchGroup(std::vector<Wanted>& wanted, std::size_t begin, std::size_t end);

  const Cube& cube_;
  std::unordered_map<CellKey, CellGroup, CellKeyHash> cells_;
  std::vector<Wanted> pending_;
  std::size_t scans_ = 0;
};

}  // namespace pelmaris::olap::mdx
