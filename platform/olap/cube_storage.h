#pragma once
// Storage behind an opened Cube: the mapping and its lazily checked fact columns. Internal
// to the engine (model and file reader).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/olap/cube_aggregate.h"
#include "platform/olap/cube_model.h"

namespace pelmaris::olap {

// A read-only mapping of a whole file; unmapped when the last Cube using it goes.
struct MappedFile {
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();
  const std::byte* data = nullptr;
  std::size_t size = 0;
};

// Maps a whole file read-only (an empty file maps to no data); `what` names it in errors
// ("cube file").
std::shared_ptr<MappedFile> MapReadOnly(const std::filesystem::path& path, const char* what);

struct Cube::Column {
  const std::byte* data = nullptr;  // fact_count values, 8-byte aligned
  std::size_t size = 0;             // bytes
  std::uint64_t checksum = 0;
  MemberId member_limit = 0;        // member columns: ids must stay below it; 0 for measures
  std::string label;                // names the column in error texts
  MeasureRange range;               // measures: found by the check
  std::once_flag verified_once;
  std::string error;                // set by the check when the column is bad
};

}  // namespace pelmaris::olap
