#pragma once
// The text provider: a folder whose files are tables, described by the folder's schema.ini.
#include <filesystem>
#include <memory>

#include "platform/data/provider.h"

namespace pelmaris::data {

// Opens the folder named by Data Source ("\" is taken as a separator too). Throws a data
// error when it is not a folder.
std::unique_ptr<ProviderSession> OpenTextSession(const ConnectionString& settings);

// The folder a Data Source names, "\" turned into "/".
std::filesystem::path DataSourcePath(std::u16string_view data_source);

}  // namespace pelmaris::data
