#include "platform/data/data_source_path.h"

#include <string>

#include "platform/data/connection_string.h"

namespace pelmaris::data {

std::filesystem::path DataSourcePath(std::u16string_view data_source) {
  std::u16string text(TrimBlanks(data_source));
  for (auto& ch : text) {
    if (ch == u'\\') ch = u'/';
  }
  return std::filesystem::path(text);
}

}  // namespace pelmaris::data
