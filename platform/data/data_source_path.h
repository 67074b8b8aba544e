#pragma once
// A Data Source's path in this platform's form.
#include <filesystem>
#include <string_view>

namespace pelmaris::data {

// The folder or file a Data Source names, "\" turned into "/".
std::filesystem::path DataSourcePath(std::u16string_view data_source);

}  // namespace pelmaris::data
