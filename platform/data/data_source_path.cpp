#include "platform/data/data_source_path.h"

#include <string>

#include "platform/core/file_system_path.h"
#include "platform/data/connection_string.h"

namespace pelmaris::data {

std::filesystem::path DataSourcePath(std::u16string_view data_source) {
  return core::FileSystemPath(TrimBlanks(data_source));
}

}  // namespace pelmaris::data
