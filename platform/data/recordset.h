#pragma once
// A forward-only recordset: positioned on its first row when opened, EOF after the last.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/variant.h"
#include "platform/data/row_source.h"

namespace pelmaris::data {

class Connection;
class Recordset;

class Field {
 public:
  Field(const Recordset* owner, size_t index, ColumnInfo info) : owner_(owner), index_(index), info_(std::move(info)) {}
  CString Name() const { return CString(info_.name); }
  int Type() const { return info_.type; }
  long DefinedSize() const { return info_.defined_size; }
  // The value in the current row; throws ADO's "no current record" error at EOF.
  const core::Variant& Value() const;

 private:
  const Recordset* owner_;
  size_t index_;
  ColumnInfo info_;
};

class Recordset {
 public:
  Recordset() = default;
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  // Runs source on the connection; the recordset is open when the statement returns rows.
  void Open(const CString& source, Connection& connection);
  // Takes rows a provider produced (what Connection::Execute and OpenSchema use).
  void Attach(std::unique_ptr<RowSource> rows, CString source);
  void Close();

  int State() const;
  bool IsEOF() const;
  bool IsBOF() const;
  void MoveNext();
  CString Source() const { return source_; }
  // What the statement that made it reported (see RowSource::RecordsAffected).
  long RecordsAffected() const { return records_affected_; }

  int FieldCount() const;
  const Field& GetField(int index) const;
  // The field of this name compared without regard to case; throws when there is none.
  const Field& GetField(const CString& name) const;
  std::optional<size_t> FindField(const CString& name) const;
  // GetField(index).Value() in one step, with the same errors: the row loop's read.
  const core::Variant& FieldValue(int index) const;

 private:
  friend class Field;
  void CheckOpen() const;
  const core::Variant& CurrentValue(size_t index) const;

  std::unique_ptr<RowSource> rows_;
  std::vector<Field> fields_;
  CString source_;
  bool has_row_ = false;
  bool bof_ = true;
  long records_affected_ = -1;
};

[[noreturn]] void ThrowObjectClosed();
[[noreturn]] void ThrowItemNotFound();

}  // namespace pelmaris::data
