#pragma once
// Access databases (.mdb, .accdb) through mdbtools, read-only.
#include <memory>
#include <string>

#include "platform/data/provider.h"

namespace pelmaris::data {

std::unique_ptr<ProviderSession> OpenAccessSession(const ConnectionString& settings);

// The ADO type of an mdbtools column type, and the catalog's type text of an object
// (empty for objects the catalog does not list as tables).
int AccessColumnType(int mdb_type);
std::u16string AccessTableType(int mdb_object_type, bool system_table);

}  // namespace pelmaris::data
