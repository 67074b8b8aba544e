#pragma once
// A connection to a data source through the provider its connection string names.
#include <memory>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/variant.h"
#include "platform/data/provider.h"
#include "platform/data/recordset.h"

namespace pelmaris::data {

class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  CString GetConnectionString() const { return connection_string_; }
  void SetConnectionString(const CString& text);

  // An empty connection string uses the ConnectionString property. Throws a data error with
  // the provider's description (never holding the password).
  void Open(const CString& connection_string = {}, const CString& user = {}, const CString& password = {});
  void Close();
  int State() const { return session_ ? 1 : 0; }

  // Runs a statement; the recordset is closed when the statement returns no rows.
  std::unique_ptr<Recordset> Execute(const CString& sql);
  // A schema rowset (adSchemaTables ...) narrowed by restrictions in ADO's order.
  std::unique_ptr<Recordset> OpenSchema(int schema, const std::vector<core::Variant>& restrictions = {});

  // The open provider session; throws when the connection is closed.
  ProviderSession& Session();

 private:
  CString connection_string_;
  std::unique_ptr<ProviderSession> session_;
};

}  // namespace pelmaris::data
