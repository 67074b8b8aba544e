// libFuzzer's mutator for the cube file target: it mutates one section, or the order and kinds
// of the sections, and seals the file again, so that most inputs pass the checksums and reach
// the reader's other checks and the queries. Linked into that fuzzer program only.
#include <algorithm>
#include <cstring>
#include <random>

#include "fuzz/cube_file_seal.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using pelmaris::fuzz::CubeFileSection;

// Section kinds run from 1 to 5; a few strays test the reader's refusal of unknown ones.
constexpr unsigned kKindsTried = 7;

void MutateBytes(std::vector<std::uint8_t>& bytes, std::size_t room) {
  if (bytes.empty()) bytes.push_back(0);
  const std::size_t size = bytes.size();
  bytes.resize(size + room);
  bytes.resize(LLVMFuzzerMutate(bytes.data(), size, bytes.size()));
}

void MutateTable(std::vector<CubeFileSection>& sections, std::minstd_rand& random) {
  const std::size_t at = random() % sections.size();
  switch (random() % 5) {
    case 0: sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(at)); break;
    case 1: {
      CubeFileSection copy = sections[at];
      sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(at), std::move(copy));
      break;
    }
    case 2: std::swap(sections[at], sections[random() % sections.size()]); break;
    case 3: sections[at].bytes.assign(random() % 16, 0); break;  // counts of nothing
    default: sections[at].kind = static_cast<std::uint32_t>(random() % kKindsTried); break;
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  auto sections = pelmaris::fuzz::SplitCubeFile({data, size});
  if (!sections || sections->empty()) return LLVMFuzzerMutate(data, size, max_size);
  std::minstd_rand random(seed);
  if (random() % 8 == 0) {
    MutateTable(*sections, random);
  } else {
    MutateBytes((*sections)[random() % sections->size()].bytes, max_size > size ? max_size - size : 0);
  }
  const std::vector<std::uint8_t> sealed = pelmaris::fuzz::SealCubeFile(*sections);
  if (sealed.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, sealed.data(), sealed.size());
  return sealed.size();
}
