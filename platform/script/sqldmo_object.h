#pragma once
// SQLDMO.Application: ListAvailableSQLServers answers what its server search finds (the data
// layer registers the object with one); without a search the list is empty.
#include <functional>
#include <vector>

#include "platform/core/dispatch.h"

namespace pelmaris::script {

using SqlServerSearch = std::function<std::vector<CString>()>;

class SqlDmoApplication : public core::DispatchObject<SqlDmoApplication> {
 public:
  explicit SqlDmoApplication(SqlServerSearch search = {}) : search_(std::move(search)) {}
  static const core::MemberTable<SqlDmoApplication>& Members();
  CString TypeName() const override { return u"Application"; }

 private:
  SqlServerSearch search_;
};

}  // namespace pelmaris::script
