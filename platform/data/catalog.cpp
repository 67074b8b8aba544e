#include "platform/data/catalog.h"

#include "platform/data/ado_types.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"

namespace pelmaris::data {

void Catalog::SetActiveConnection(Connection* connection) {
  tables_.clear();
  connection_ = connection;
  CheckConnection();
  for (auto& table : connection_->Session().CatalogTables()) {
    tables_.push_back({CString(table.name), CString(table.type)});
  }
}

void Catalog::CheckConnection() const {
  if (!connection_ || !connection_->State()) {
    ThrowDataError(kErrObjectClosed, u"The connection cannot be used to perform this operation. It is either closed or "
                                     u"invalid in this context.");
  }
}

int Catalog::TableCount() const {
  CheckConnection();
  return static_cast<int>(tables_.size());
}

const Catalog::Table& Catalog::GetTable(int index) const {
  CheckConnection();
  if (index < 0 || static_cast<size_t>(index) >= tables_.size()) ThrowItemNotFound();
  return tables_[index];
}

const Catalog::Table& Catalog::GetTable(const CString& name) const {
  CheckConnection();
  for (const auto& table : tables_) {
    if (EqualsNoCase(table.name.Str(), name.Str())) return table;
  }
  ThrowItemNotFound();
}

std::vector<Catalog::Column> Catalog::GetColumns(const Table& table) const {
  CheckConnection();
  std::vector<Column> columns;
  for (const auto& column : connection_->Session().CatalogColumns(table.name.Str())) {
    columns.push_back({CString(column.name), column.type, column.defined_size});
  }
  return columns;
}

}  // namespace pelmaris::data
