#pragma once
// The cube file: our own versioned binary format, memory-mapped when opened.
//
// Layout: a 64-byte header (magic, version, section count, file size, checksum of the
// section table), the section table, then 8-byte aligned sections, each with its own
// checksum: strings (a UTF-16 pool), schema, one member table per dimension, and one fact
// column per dimension (member ids) and per measure (doubles). The reader checks the header,
// strings, schema and members at open; fact columns are checked on first use, so opening
// costs what the metadata costs, not the file size.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/olap/cube_model.h"

namespace pelmaris::olap {

inline constexpr std::uint32_t kCubeFileVersion = 1;

// Everything a cube file holds, in the form the builder produces it.
struct CubeContent {
  struct LevelContent {
    std::u16string name;
    LevelType type = LevelType::kRegular;
    bool hide_blank_names = false;
    std::vector<std::u16string> property_names;
  };
  struct MemberContent {
    std::u16string name;
    std::u16string key;
    MemberId parent = kNoMember;
    std::uint16_t level = 0;
    std::uint32_t level_position = 0;
    std::uint32_t subtree_end = 0;
    std::vector<std::u16string> properties;
  };
  struct DimensionContent {
    std::u16string name;
    DimensionType type = DimensionType::kStandard;
    bool siblings_same_name = false;
    bool has_all_level = false;
    std::vector<LevelContent> levels;
    std::vector<MemberContent> members;  // depth-first order (see cube_model.h)
  };

  std::u16string name;
  std::vector<DimensionContent> dimensions;
  std::vector<Measure> measures;
  std::vector<CalculatedMember> calculated_members;
  // member_columns[d][row] and measure_columns[m][row]; all of the same length.
  std::vector<std::vector<MemberId>> member_columns;
  std::vector<std::vector<double>> measure_columns;
};

// A last look at a written cube (at its temporary name) before it replaces the old one;
// throws CubeError to refuse it.
using CubeFileCheck = std::function<void(const std::filesystem::path& written)>;

// Writes the file to a temporary name beside `path`, runs `check` on it when given, and
// renames it over `path` only when everything was written and checked; on failure the old
// file stays and CubeError (or the check's error) is thrown.
void WriteCubeFile(const CubeContent& content, const std::filesystem::path& path, const CubeFileCheck& check = {});

// 64-bit checksum of a byte range (also used by tests to forge sections).
std::uint64_t CubeChecksum(const void* data, std::size_t size);

// One section as a file stores it: its kind and its bytes.
struct CubeSection {
  std::uint32_t kind;
  const void* data;
  std::size_t size;
};

// The header and section table of a file holding these sections in this order, each 8-byte
// aligned after the table with zero padding between; the writer's layout, also used to seal
// forged sections again.
std::vector<std::byte> CubeFileHead(std::span<const CubeSection> sections);

// Turns a mapped file into a Cube; all of its checks live here.
class CubeFileReader {
 public:
  static std::shared_ptr<const Cube> Read(const std::filesystem::path& path);

 private:
  struct Context;
  static void ReadSchema(Context& context, Cube& cube);
  static void ReadLevels(Context& context, Dimension& dim);
  static void ReadMembers(Context& context, Dimension& dim);
  static void ReadFactColumns(Context& context, Cube& cube);
};

}  // namespace pelmaris::olap
