#pragma once
// A Data Source's path in this platform's form.
#include <filesystem>
#include <string_view>

namespace pelmaris::data {

// The folder or file a Data Source names, its "\" read as core::FileSystemPath reads them.
std::filesystem::path DataSourcePath(std::u16string_view data_source);

}  // namespace pelmaris::data
