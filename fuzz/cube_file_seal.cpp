/*
 * Takes a cube file apart into sections and builds a consistent file from a list of them.
 * Splitting copies the bytes each table entry points at and rejects entries outside the input;
 * sealing has the olap library compute a new header and table, then appends the section bytes in
 * the same order.
 */
#include "fuzz/cube_file_seal.h"

#include <cstring>

#include "platform/olap/cube_file.h"

namespace pelmaris::fuzz {
namespace {

// The writer's layout: magic, version, section count at 12; 32-byte entries (kind, reserved,
// offset, size, checksum) from 64.
constexpr char kMagic[8] = {'P', 'E', 'L', 'M', 'C', 'U', 'B', 'E'};
constexpr std::size_t kSectionCountAt = 12;
constexpr std::size_t kTableAt = 64;
constexpr std::size_t kEntrySize = 32;

// Checks no bounds, so callers must do that first; memcpy allows any alignment.
template <class T>
T Get(Input input, std::size_t at) {
  T value;
  std::memcpy(&value, input.data() + at, sizeof value);
  return value;
}

}  // namespace

std::optional<std::vector<CubeFileSection>> SplitCubeFile(Input input) {
  if (input.size() < kTableAt || std::memcmp(input.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  const auto count = Get<std::uint32_t>(input, kSectionCountAt);
  // Dividing avoids an overflowing product: 128 bytes of input leave room for (128 - 64) / 32 = 2
  // entries.
  if (count > (input.size() - kTableAt) / kEntrySize) return std::nullopt;
  std::vector<CubeFileSection> sections;
  for (std::uint32_t index = 0; index < count; ++index) {
    const std::size_t entry = kTableAt + index * kEntrySize;
    const auto offset = Get<std::uint64_t>(input, entry + 8);
    const auto size = Get<std::uint64_t>(input, entry + 16);
    // The sum offset + size could wrap in 64 bits; the first test keeps the subtraction from going
    // below zero.
    if (offset > input.size() || size > input.size() - offset) return std::nullopt;
    const auto* data = input.data() + offset;
    sections.push_back({Get<std::uint32_t>(input, entry), {data, data + size}});
  }
  return sections;
}

std::vector<std::uint8_t> SealCubeFile(const std::vector<CubeFileSection>& sections) {
  std::vector<olap::CubeSection> views;
  // The views point into the caller's sections, which stay unchanged until the head is made.
  for (const auto& section : sections) views.push_back({section.kind, section.bytes.data(), section.bytes.size()});
  const std::vector<std::byte> head = olap::CubeFileHead(views);
  std::vector<std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(head.data()),
                                 reinterpret_cast<const std::uint8_t*>(head.data()) + head.size());
  for (const auto& section : sections) {
    // Rounds up to a multiple of 8, for example 97 to 104, so each section starts where the head's
    // table says.
    file.resize((file.size() + 7) & ~std::size_t{7});
    file.insert(file.end(), section.bytes.begin(), section.bytes.end());
  }
  file.resize((file.size() + 7) & ~std::size_t{7});
  return file;
}

}  // namespace pelmaris::fuzz
