#pragma once
// The text provider: a folder whose files are tables, described by the folder's schema.ini.
#include <filesystem>
#include <memory>

#include "platform/data/data_source_path.h"
#include "platform/data/provider.h"

namespace pelmaris::data {

// Opens the folder named by Data Source ("\" is taken as a separator too). Throws a data
// error when it is not a folder.
std::unique_ptr<ProviderSession> OpenTextSession(const ConnectionString& settings);

}  // namespace pelmaris::data
