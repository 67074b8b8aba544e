#pragma once
// What a provider hands to the object model: a forward-only cursor over typed rows.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/variant.h"

namespace pelmaris::data {

struct ColumnInfo {
  std::u16string name;
  int type = 0;           // DataType (ADO numbering)
  long defined_size = 0;  // characters of a text column, bytes otherwise; 0 when unknown
};

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual const std::vector<ColumnInfo>& Columns() const = 0;
  // Moves to the next row (the first on the first call); false at the end.
  virtual bool Next() = 0;
  // A value of the current row; valid until the next call to Next().
  virtual const core::Variant& Value(size_t column) const = 0;
  // False for the result of a statement that returns no rows at all (DDL, INSERT); a table
  // without columns is still a rowset.
  virtual bool IsRowset() const { return !Columns().empty(); }
  // Rows an UPDATE, INSERT or DELETE changed; -1 for a rowset or when the source cannot tell.
  virtual long RecordsAffected() const { return -1; }
};

// A row source over rows held in memory (schema rowsets, small results).
class MemoryRowSource : public RowSource {
 public:
  explicit MemoryRowSource(std::vector<ColumnInfo> columns) : columns_(std::move(columns)) {}
  void AddRow(std::vector<core::Variant> row) { rows_.push_back(std::move(row)); }
  size_t RowCount() const { return rows_.size(); }

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool Next() override { return ++current_ < rows_.size(); }
  const core::Variant& Value(size_t column) const override { return rows_[current_][column]; }

 private:
  std::vector<ColumnInfo> columns_;
  std::vector<std::vector<core::Variant>> rows_;
  size_t current_ = static_cast<size_t>(-1);
};

}  // namespace pelmaris::data
