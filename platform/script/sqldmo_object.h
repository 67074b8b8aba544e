#pragma once
// SQLDMO.Application: the server list is always empty, since nothing is broadcast on the
// network to find servers.
#include "platform/core/dispatch.h"

namespace pelmaris::script {

class SqlDmoApplication : public core::DispatchObject<SqlDmoApplication> {
 public:
  static const core::MemberTable<SqlDmoApplication>& Members();
  CString TypeName() const override { return u"Application"; }
};

}  // namespace pelmaris::script
