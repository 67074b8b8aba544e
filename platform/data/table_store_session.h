#pragma once
// Common ground of the providers over files (text folder, Access, Excel): plain column
// selects (and, where the store allows, inner joins on equal columns) stream from the source;
// every other statement runs on an in-memory SQLite database into which the tables it names
// are loaded (and reloaded when their file changes).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/provider.h"
#include "platform/data/sql_tokens.h"
#include "platform/data/sqlite_engine.h"

namespace pelmaris::data {

class TableStoreSession : public ProviderSession {
 public:
  std::unique_ptr<RowSource> Execute(const std::u16string& sql) override;
  std::unique_ptr<RowSource> OpenSchema(int schema, const std::vector<core::Variant>& restrictions) override;
  std::vector<ColumnInfo> CatalogColumns(const std::u16string& table) override;

 protected:
  // The store's own name of a table a statement names, or none when there is no such table.
  virtual std::optional<std::u16string> ResolveTable(std::u16string_view name) = 0;
  virtual std::vector<ColumnInfo> TableColumns(const std::u16string& table) = 0;
  // Rows of the table with the selected columns, in that order.
  virtual std::unique_ptr<RowSource> OpenTable(const std::u16string& table, std::vector<size_t> selection) = 0;
  // A text that changes when the table's data changes (a file time); loaded copies are
  // replaced when it does.
  virtual std::u16string TableVersion(const std::u16string& table) = 0;
  // The tables and their type texts, as the schema rowset of tables lists them.
  virtual std::vector<CatalogTable> ListTables() = 0;

  // True when every value a table gives is of its column's type or Null, so that a join can
  // stream without the SQL engine's conversions.
  virtual bool ValuesMatchColumnTypes() const { return false; }

  [[noreturn]] static void ThrowTableNotFound(std::u16string_view name);

 private:
  std::unique_ptr<RowSource> ExecutePlain(const struct PlainSelect& select);
  // Null when the join needs the SQL engine after all.
  std::unique_ptr<RowSource> ExecuteJoin(const std::u16string& sql, const JoinSelect& select);
  std::optional<std::vector<bool>> RowsMeeting(const std::u16string& sql, const std::u16string& table,
                                               const std::u16string& written,
                                               const std::vector<const JoinSelect::Condition*>& conditions);
  void EnsureLoaded(const std::u16string& table);

  std::unique_ptr<SqliteEngine> engine_;
  std::map<std::u16string, std::u16string> loaded_versions_;
};

// Column descriptions of a schema rowset with these names and types.
std::vector<ColumnInfo> SchemaColumns(std::initializer_list<std::pair<std::u16string_view, int>> columns);
// True when a restriction is given (not Empty/Null/missing) and differs from the value.
bool RestrictionExcludes(const std::vector<core::Variant>& restrictions, size_t index, const std::u16string& value);

// Rowsets of the schema numbers with ADO's column names.
std::unique_ptr<MemoryRowSource> NewTablesRowset();
std::unique_ptr<MemoryRowSource> NewColumnsRowset();
std::unique_ptr<MemoryRowSource> NewForeignKeysRowset();
std::unique_ptr<MemoryRowSource> NewCatalogsRowset();

}  // namespace pelmaris::data
