#pragma once
// Stored cells of one query, fetched from the cube's fact scan in batches: every pending
// coordinate of a batch is answered by one Cube::Aggregate pass.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/olap/cube_model.h"

namespace pelmaris::olap::mdx {

// One member id per cube dimension; kNoMember leaves that dimension unconstrained.
using CellKey = std::vector<MemberId>;

// Values of stored measures at one coordinate; a batch fetches only the measures asked for.
// Stays where it is while the cache lives.
struct CellGroup {
  std::uint64_t fact_count = 0;    // 0: the cell is empty
  const double* values = nullptr;  // indexed like Cube::Measures()
};

class CellCache {
 public:
  explicit CellCache(const Cube& cube);

  // Room for this many coordinates in all, so that a query's cells go in without the table
  // growing under them.
  void Reserve(std::size_t coordinates);
  // Null when the measure at the coordinate has not been fetched yet.
  const CellGroup* Find(const CellKey& key, int measure) const;
  // Fetches the measure at the coordinate on its own when it is missing.
  const CellGroup& Get(const CellKey& key, int measure);
  // The measure at the coordinate when it is known; else null, and the measure is remembered
  // for the next FetchPending.
  const CellGroup* Request(const CellKey& key, int measure);
  void FetchPending();

  std::size_t ScanCount() const { return scans_; }

 private:
  // Where one dimension's member sits in a packed key: id + 1 (so kNoMember is 0) in `bits`
  // bits of word `word` from bit `shift`; ids stay below `members`.
  struct Field {
    std::size_t word;
    unsigned shift;
    unsigned bits;
    MemberId members;
  };
  enum class State : std::uint8_t { kMissing, kPending, kKnown };
  struct Wanted {
    std::uint32_t group;
    int measure;
  };
  static constexpr std::uint32_t kNoGroup = 0xFFFFFFFFu;
  // Cells being fetched, each coordinate unpacked once: a row of member ids per cell.
  struct Batch {
    std::vector<Wanted> wanted;
    std::vector<MemberId> ids;
    std::size_t dimensions;
    const MemberId* Row(std::uint32_t cell) const { return ids.data() + cell * dimensions; }
  };

  // Packs the key into packed_; false when an id cannot be a member of its dimension.
  bool Pack(const CellKey& key) const;
  std::uint32_t Lookup() const;  // the group of packed_, or kNoGroup
  std::uint32_t Insert();        // the group of packed_, added when new
  void Grow(std::size_t slots);
  static MemberId Unpack(const std::uint64_t* key, const Field& field) {
    return static_cast<MemberId>(((key[field.word] >> field.shift) & ((std::uint64_t{1} << field.bits) - 1)) - 1);
  }
  const std::uint64_t* KeyOf(std::uint32_t group) const { return keys_.data() + group * words_; }
  State& StateOf(std::uint32_t group, int measure);
  State StateOf(std::uint32_t group, int measure) const;
  double* ValuesOf(std::uint32_t group);

  void Fetch(std::vector<Wanted> wanted);
  // Fetches the batch's cells cells[begin, end), which constrain the same dimensions.
  void FetchGroup(const Batch& batch, std::vector<std::uint32_t>& cells, std::size_t begin, std::size_t end, bool sorted);
  // The distinct members of one dimension among those cells, in id order.
  std::vector<MemberId> DistinctMembers(const Batch& batch, const std::vector<std::uint32_t>& cells, std::size_t begin,
                                        std::size_t end, std::size_t dimension);

  const Cube& cube_;
  std::size_t measure_count_;
  std::vector<Field> fields_;
  std::size_t words_ = 1;                  // 64-bit words of a packed key
  mutable std::vector<std::uint64_t> packed_;  // the key being looked at
  std::vector<std::uint32_t> slots_;       // open addressing: a group or kNoGroup; a power of two long
  std::vector<std::uint64_t> keys_;        // words_ per group
  std::deque<CellGroup> groups_;
  // Values and states of the groups, kBlockGroups groups a block, so they never move.
  std::vector<std::unique_ptr<double[]>> value_blocks_;
  std::vector<std::unique_ptr<State[]>> state_blocks_;
  std::vector<Wanted> pending_;
  std::vector<std::uint32_t> marks_;  // per member of one dimension while a batch is laid out
  std::size_t scans_ = 0;
};

}  // namespace pelmaris::olap::mdx
