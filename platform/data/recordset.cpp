#include "platform/data/recordset.h"

#include "platform/data/ado_types.h"
#include "platform/data/connection.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"

namespace pelmaris::data {

void ThrowObjectClosed() { ThrowDataError(kErrObjectClosed, u"Operation is not allowed when the object is closed."); }

namespace {

[[noreturn]] void ThrowNoCurrentRecord() {
  ThrowDataError(kErrBofEof, u"Either BOF or EOF is True, or the current record has been deleted. Requested "
                             u"operation requires a current record.");
}

}  // namespace

void ThrowItemNotFound() {
  ThrowDataError(kErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

const core::Variant& Field::Value() const { return owner_->CurrentValue(index_); }

void Recordset::Open(const CString& source, Connection& connection) {
  if (rows_) ThrowDataError(kErrObjectOpen, u"Operation is not allowed when the object is open.");
  Attach(connection.Session().Execute(source.Str()), source);
}

void Recordset::Attach(std::unique_ptr<RowSource> rows, CString source) {
  source_ = std::move(source);
  fields_.clear();
  rows_.reset();
  records_affected_ = rows ? rows->RecordsAffected() : -1;
  if (!rows || !rows->IsRowset()) return;  // a statement without rows leaves it closed
  const auto& columns = rows->Columns();
  for (size_t i = 0; i < columns.size(); ++i) fields_.emplace_back(this, i, columns[i]);
  has_row_ = rows->Next();
  bof_ = !has_row_;
  rows_ = std::move(rows);
}

void Recordset::Close() {
  CheckOpen();
  rows_.reset();
  fields_.clear();
  has_row_ = false;
}

int Recordset::State() const { return rows_ ? adStateOpen : adStateClosed; }

void Recordset::CheckOpen() const {
  if (!rows_) ThrowObjectClosed();
}

bool Recordset::IsEOF() const {
  CheckOpen();
  return !has_row_;
}

bool Recordset::IsBOF() const {
  CheckOpen();
  return bof_;
}

void Recordset::MoveNext() {
  CheckOpen();
  if (!has_row_) ThrowNoCurrentRecord();
  bof_ = false;
  has_row_ = rows_->Next();
}

int Recordset::FieldCount() const {
  CheckOpen();
  return static_cast<int>(fields_.size());
}

const Field& Recordset::GetField(int index) const {
  CheckOpen();
  if (index < 0 || static_cast<size_t>(index) >= fields_.size()) ThrowItemNotFound();
  return fields_[index];
}

std::optional<size_t> Recordset::FindField(const CString& name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (EqualsNoCase(fields_[i].Name().Str(), name.Str())) return i;
  }
  return std::nullopt;
}

const Field& Recordset::GetField(const CString& name) const {
  CheckOpen();
  const auto index = FindField(name);
  if (!index) ThrowItemNotFound();
  return fields_[*index];
}

const core::Variant& Recordset::CurrentValue(size_t index) const {
  CheckOpen();
  if (!has_row_) ThrowNoCurrentRecord();
  return rows_->Value(index);
}

const core::Variant& Recordset::FieldValue(int index) const {
  CheckOpen();
  if (index < 0 || static_cast<size_t>(index) >= fields_.size()) ThrowItemNotFound();
  if (!has_row_) ThrowNoCurrentRecord();
  return rows_->Value(static_cast<size_t>(index));
}

}  // namespace pelmaris::data
