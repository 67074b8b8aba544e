#pragma once
// The rows of a held table by the values of its join columns. Values compare as the join
// compares them: numbers as doubles with -0 equal to 0, texts by their characters, a number
// never equal to a text, and Null equal to nothing.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/variant.h"

namespace pelmaris::data {

class JoinKeyIndex {
 public:
  using Values = std::span<const core::Variant* const>;

  // values: the row's join values in key order, as many on every call; a row with a Null
  // among them is not added.
  void Add(Values values, std::uint32_t row);
  // The rows whose join values equal these, in the order added; empty when there are none.
  // Valid until the next Add.
  std::span<const std::uint32_t> Find(Values values);

 private:
  // A join value as compared: a number's bits, or a text with its hash in bits.
  struct Part {
    std::uint64_t bits = 0;
    bool is_text = false;
    std::u16string_view text;
  };
  // Open addressing over the hash. A probe reads the slot, then the key; a key of one row,
  // the usual case of a dimension table, has that row in the slot.
  struct Slot {
    std::uint32_t hash = 0;   // the low half
    std::uint32_t group = 0;  // + 1; 0 for a free slot
    std::uint32_t count = 0;  // rows of the group
    std::uint32_t first = 0;  // its first row
  };
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // Fills probe_ and hash from the values; false when one of them joins nothing.
  bool Prepare(Values values, std::uint64_t& hash);
  // The slot of the group whose key is probe_, or kNone.
  size_t Lookup(std::uint64_t hash) const;
  void Place(const Slot& slot);

  std::vector<Slot> slots_;  // a power of two in size, at least twice the number of groups
  std::vector<Part> keys_;   // the groups' keys one after another, probe_.size() parts each
  std::deque<std::u16string> texts_;  // what the keys' text parts view; a deque keeps them in place
  std::vector<std::vector<std::uint32_t>> rows_;  // by group, for groups of more than one row
  std::vector<Part> probe_;
};

}  // namespace pelmaris::data
