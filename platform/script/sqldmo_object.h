#pragma once
// SQLDMO.Application: ListAvailableSQLServers answers what the installed server search finds
// (the data layer installs one); without a search the list is empty.
#include <functional>
#include <vector>

#include "platform/core/dispatch.h"

namespace pelmaris::script {

using SqlServerSearch = std::function<std::vector<CString>()>;
void SetSqlServerSearch(SqlServerSearch search);

class SqlDmoApplication : public core::DispatchObject<SqlDmoApplication> {
 public:
  static const core::MemberTable<SqlDmoApplication>& Members();
  CString TypeName() const override { return u"Application"; }
};

}  // namespace pelmaris::script
