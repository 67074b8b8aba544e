#include "platform/data/table_store_session.h"

#include "platform/data/ado_types.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"
#include "platform/data/jet_sql.h"
#include "platform/data/join_row_source.h"
#include "platform/data/sql_tokens.h"

namespace pelmaris::data {
namespace {

core::Variant TextOrNull(const std::u16string& text) {
  return text.empty() ? core::Variant::Null() : core::Variant(CString(text));
}

}  // namespace

std::vector<ColumnInfo> SchemaColumns(std::initializer_list<std::pair<std::u16string_view, int>> columns) {
  std::vector<ColumnInfo> result;
  for (const auto& [name, type] : columns) {
    result.push_back({std::u16string(name), type, type == adVarWChar ? 128 : 0});
  }
  return result;
}

bool RestrictionExcludes(const std::vector<core::Variant>& restrictions, size_t index, const std::u16string& value) {
  if (index >= restrictions.size()) return false;
  const auto& restriction = restrictions[index];
  if (!restriction.IsString() || restriction.GetString().IsEmpty()) return false;
  return restriction.GetString().Str() != value;
}

std::unique_ptr<MemoryRowSource> NewTablesRowset() {
  return std::make_unique<MemoryRowSource>(SchemaColumns({{u"TABLE_CATALOG", adVarWChar},
                                                          {u"TABLE_SCHEMA", adVarWChar},
                                                          {u"TABLE_NAME", adVarWChar},
                                                          {u"TABLE_TYPE", adVarWChar},
                                                          {u"DESCRIPTION", adVarWChar}}));
}

std::unique_ptr<MemoryRowSource> NewColumnsRowset() {
  return std::make_unique<MemoryRowSource>(SchemaColumns({{u"TABLE_CATALOG", adVarWChar},
                                                          {u"TABLE_SCHEMA", adVarWChar},
                                                          {u"TABLE_NAME", adVarWChar},
                                                          {u"COLUMN_NAME", adVarWChar},
                                                          {u"ORDINAL_POSITION", adInteger},
                                                          {u"DATA_TYPE", adSmallInt},
                                                          {u"CHARACTER_MAXIMUM_LENGTH", adInteger}}));
}

std::unique_ptr<MemoryRowSource> NewForeignKeysRowset() {
  return std::make_unique<MemoryRowSource>(SchemaColumns({{u"PK_TABLE_CATALOG", adVarWChar},
                                                          {u"PK_TABLE_SCHEMA", adVarWChar},
                                                          {u"PK_TABLE_NAME", adVarWChar},
                                                          {u"PK_COLUMN_NAME", adVarWChar},
                                                          {u"FK_TABLE_CATALOG", adVarWChar},
                                                          {u"FK_TABLE_SCHEMA", adVarWChar},
                                                          {u"FK_TABLE_NAME", adVarWChar},
                                                          {u"FK_COLUMN_NAME", adVarWChar},
                                                          {u"ORDINAL", adInteger},
                                                          {u"UPDATE_RULE", adVarWChar},
                                                          {u"DELETE_RULE", adVarWChar},
                                                          {u"PK_NAME", adVarWChar},
                                                          {u"FK_NAME", adVarWChar}}));
}

std::unique_ptr<MemoryRowSource> NewCatalogsRowset() {
  return std::make_unique<MemoryRowSource>(
      SchemaColumns({{u"CATALOG_NAME", adVarWChar}, {u"DESCRIPTION", adVarWChar}}));
}

void TableStoreSession::ThrowTableNotFound(std::u16string_view name) {
  ThrowDataError(u"The database engine could not find the object '" + std::u16string(name) +
                 u"'. Make sure the object exists and that you spell its name and the path name correctly.");
}

std::unique_ptr<RowSource> TableStoreSession::Execute(const std::u16string& sql) {
  const auto tokens = TokenizeSql(sql);
  if (auto select = ParsePlainSelect(tokens)) return ExecutePlain(*select);
  if (auto join = ValuesMatchColumnTypes() ? ParseJoinSelect(tokens) : std::nullopt) {
    if (auto rows = ExecuteJoin(sql, *join)) return rows;
  }
  // The statement is turned into SQLite's dialect; the tables it names are loaded on the way.
  const auto translated = TranslateJetSql(sql, [this](std::u16string_view name) {
    auto table = ResolveTable(name);
    if (table) EnsureLoaded(*table);
    return table;
  });
  if (!engine_) engine_ = std::make_unique<SqliteEngine>();
  return engine_->Execute(translated);
}

std::unique_ptr<RowSource> TableStoreSession::ExecutePlain(const PlainSelect& select) {
  const auto table = ResolveTable(select.table);
  if (!table) ThrowTableNotFound(select.table);
  const auto columns = TableColumns(*table);
  std::vector<size_t> selection;
  if (select.columns.empty()) {
    for (size_t i = 0; i < columns.size(); ++i) selection.push_back(i);
  }
  for (const auto& name : select.columns) {
    size_t index = 0;
    while (index < columns.size() && !EqualsNoCase(columns[index].name, name)) ++index;
    if (index == columns.size()) ThrowDataError(u"No value given for one or more required parameters.");
    selection.push_back(index);
  }
  return OpenTable(*table, std::move(selection));
}

std::unique_ptr<RowSource> TableStoreSession::ExecuteJoin(const std::u16string& sql, const JoinSelect& select) {
  const JoinTables tables{[this](std::u16string_view name) { return ResolveTable(name); },
                          [this](const std::u16string& table) { return TableColumns(table); },
                          [this](const std::u16string& table, std::vector<size_t> selection) {
                            return OpenTable(table, std::move(selection));
                          },
                          [this, &sql](const std::u16string& table, const std::u16string& written,
                                       const std::vector<const JoinSelect::Condition*>& conditions) {
                            return RowsMeeting(sql, table, written, conditions);
                          }};
  return OpenJoinRows(select, tables);
}

// The SQL engine judges the conditions on the table alone, so they mean what they mean in the
// whole statement; its row ids count the rows in the order they were loaded, from 1.
std::optional<std::vector<bool>> TableStoreSession::RowsMeeting(const std::u16string& sql, const std::u16string& table,
                                                                const std::u16string& written,
                                                                const std::vector<const JoinSelect::Condition*>& conditions) {
  for (const auto& column : TableColumns(table)) {
    if (EqualsNoCase(column.name, u"rowid")) return std::nullopt;
  }
  const auto bracketed = [](std::u16string name) {
    for (size_t at = name.find(u']'); at != std::u16string::npos; at = name.find(u']', at + 2)) name.insert(at, 1, u']');
    return u"[" + name + u"]";
  };
  std::u16string jet = u"SELECT rowid FROM " + bracketed(table) + u" AS " + bracketed(written) + u" WHERE ";
  for (size_t i = 0; i < conditions.size(); ++i) {
    if (i) jet += u" AND ";
    jet += u"(" + sql.substr(conditions[i]->begin, conditions[i]->end - conditions[i]->begin) + u")";
  }
  std::unique_ptr<RowSource> rows;
  try {
    const auto translated = TranslateJetSql(jet, [this, &table](std::u16string_view name) -> std::optional<std::u16string> {
      if (name != table) return std::nullopt;
      EnsureLoaded(table);
      return table;
    });
    if (!engine_) engine_ = std::make_unique<SqliteEngine>();
    rows = engine_->Execute(translated);
  } catch (const _com_error&) {
    return std::nullopt;  // the whole statement on the engine gives its own answer
  }
  std::vector<bool> kept;
  while (rows->Next()) {
    const auto id = rows->Value(0).Int();
    if (id < 1) return std::nullopt;
    if (static_cast<size_t>(id) > kept.size()) kept.resize(static_cast<size_t>(id));
    kept[static_cast<size_t>(id) - 1] = true;
  }
  return kept;
}

void TableStoreSession::EnsureLoaded(const std::u16string& table) {
  if (!engine_) engine_ = std::make_unique<SqliteEngine>();
  const auto version = TableVersion(table);
  const auto found = loaded_versions_.find(table);
  if (found != loaded_versions_.end()) {
    if (found->second == version) return;
    engine_->DropTable(table);
    loaded_versions_.erase(found);
  }
  const auto columns = TableColumns(table);
  std::vector<size_t> all(columns.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  auto rows = OpenTable(table, std::move(all));
  engine_->LoadTable(table, *rows);
  loaded_versions_[table] = version;
}

std::unique_ptr<RowSource> TableStoreSession::OpenSchema(int schema, const std::vector<core::Variant>& restrictions) {
  switch (schema) {
    case adSchemaTables: {
      auto rowset = NewTablesRowset();
      for (const auto& table : ListTables()) {
        if (RestrictionExcludes(restrictions, 2, table.name) || RestrictionExcludes(restrictions, 3, table.type)) continue;
        rowset->AddRow({core::Variant::Null(), core::Variant::Null(), TextOrNull(table.name), TextOrNull(table.type),
                        core::Variant::Null()});
      }
      return rowset;
    }
    case adSchemaColumns: {
      auto rowset = NewColumnsRowset();
      for (const auto& table : ListTables()) {
        if (RestrictionExcludes(restrictions, 2, table.name)) continue;
        // Listed names may differ from the stored ones (a file's point shows as "#").
        const auto columns = CatalogColumns(table.name);
        for (size_t i = 0; i < columns.size(); ++i) {
          if (RestrictionExcludes(restrictions, 3, columns[i].name)) continue;
          rowset->AddRow({core::Variant::Null(), core::Variant::Null(), TextOrNull(table.name),
                          TextOrNull(columns[i].name), core::Variant(static_cast<int>(i + 1)),
                          core::Variant(static_cast<std::int16_t>(columns[i].type)),
                          columns[i].defined_size ? core::Variant(static_cast<int>(columns[i].defined_size))
                                                  : core::Variant::Null()});
        }
      }
      return rowset;
    }
    case adSchemaForeignKeys:
      return NewForeignKeysRowset();  // files declare no keys
    case adSchemaCatalogs:
      return NewCatalogsRowset();
    default:
      ThrowDataError(kErrSchemaNotSupported, u"Object or provider is not capable of performing requested operation.");
  }
}

std::vector<ColumnInfo> TableStoreSession::CatalogColumns(const std::u16string& table) {
  const auto resolved = ResolveTable(table);
  if (!resolved) ThrowTableNotFound(table);
  return TableColumns(*resolved);
}

}  // namespace pelmaris::data
