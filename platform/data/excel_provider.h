#pragma once
// Excel 97-2003 workbooks (.xls) through libfreexl: each sheet is a table "Sheet$" whose
// first row names the columns.
#include <memory>

#include "platform/data/provider.h"

namespace pelmaris::data {

std::unique_ptr<ProviderSession> OpenExcelSession(const ConnectionString& settings);

}  // namespace pelmaris::data
