#include "platform/data/connection.h"

#include "platform/data/ado_types.h"
#include "platform/data/data_error.h"

namespace pelmaris::data {

void Connection::SetConnectionString(const CString& text) {
  if (session_) ThrowDataError(kErrObjectOpen, u"Operation is not allowed when the object is open.");
  connection_string_ = text;
}

void Connection::Open(const CString& connection_string, const CString& user, const CString& password) {
  if (session_) ThrowDataError(kErrObjectOpen, u"Operation is not allowed when the object is open.");
  if (!connection_string.IsEmpty()) connection_string_ = connection_string;
  session_ = OpenProviderSession(connection_string_.Str(), user.Str(), password.Str());
}

void Connection::Close() {
  if (!session_) ThrowObjectClosed();
  session_.reset();
}

ProviderSession& Connection::Session() {
  if (!session_) ThrowObjectClosed();
  return *session_;
}

std::unique_ptr<Recordset> Connection::Execute(const CString& sql) {
  auto rows = Session().Execute(sql.Str());
  auto recordset = std::make_unique<Recordset>();
  recordset->Attach(std::move(rows), sql);
  return recordset;
}

std::unique_ptr<Recordset> Connection::OpenSchema(int schema, const std::vector<core::Variant>& restrictions) {
  auto rows = Session().OpenSchema(schema, restrictions);
  auto recordset = std::make_unique<Recordset>();
  recordset->Attach(std::move(rows), CString());
  return recordset;
}

}  // namespace pelmaris::data
