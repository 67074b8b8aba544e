#pragma once
// A cube file taken apart into its sections and put together again with every size, offset
// and checksum right: mutated sections then reach the reader's checks and the queries behind
// the checksums, not just the checksum test.
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace pelmaris::fuzz {

struct CubeFileSection {
  std::uint32_t kind;
  std::vector<std::uint8_t> bytes;
};

// The sections the table lists, in order, checksums ignored; nullopt when the input has no
// cube file header or its table points outside it.
std::optional<std::vector<CubeFileSection>> SplitCubeFile(Input input);
std::vector<std::uint8_t> SealCubeFile(const std::vector<CubeFileSection>& sections);

}  // namespace pelmaris::fuzz
