#include "platform/data/access_provider.h"

#include <mdbtools.h>

#include <algorithm>
#include <map>

#include "platform/data/ado_types.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"
#include "platform/data/table_store_session.h"
#include "platform/data/text_provider.h"
#include "platform/data/text_table.h"

namespace pelmaris::data {
namespace {

using MdbShared = std::shared_ptr<MdbHandle>;

// Streams a table's rows; mdbtools hands every value as text in the formats set at open.
class AccessRowSource : public RowSource {
 public:
  AccessRowSource(MdbShared mdb, MdbCatalogEntry* entry, const std::vector<ColumnInfo>& all,
                  std::vector<size_t> selection)
      : mdb_(std::move(mdb)), selection_(std::move(selection)) {
    table_ = mdb_read_table(entry);
    if (!table_) ThrowDataError(u"The table '" + CString(entry->object_name).Str() + u"' cannot be read.");
    mdb_read_columns(table_);
    mdb_rewind_table(table_);
    buffers_.resize(table_->num_cols);
    lengths_.resize(table_->num_cols);
    for (unsigned i = 0; i < table_->num_cols; ++i) {
      buffers_[i].resize(mdb_->bind_size + 1);
      mdb_bind_column(table_, static_cast<int>(i + 1), buffers_[i].data(), &lengths_[i]);
    }
    for (size_t index : selection_) columns_.push_back(all[index]);
    values_.resize(selection_.size());
  }
  ~AccessRowSource() override { mdb_free_tabledef(table_); }

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }

  bool Next() override {
    if (!mdb_fetch_row(table_)) return false;
    for (size_t i = 0; i < selection_.size(); ++i) {
      const size_t index = selection_[i];
      // Clamped to the buffer, whatever length the library reports.
      const size_t length = std::min<size_t>(std::max(lengths_[index], 0), buffers_[index].size() - 1);
      if (length == 0 || columns_[i].type == adLongVarBinary || columns_[i].type == adBinary) {
        values_[i] = core::Variant::Null();
        continue;
      }
      buffers_[index][length] = '\0';
      const CString text(buffers_[index].data());
      ConvertTextValue(text.Str(), columns_[i].type, values_[i], columns_[i].name);
    }
    return true;
  }

  const core::Variant& Value(size_t column) const override { return values_[column]; }

 private:
  MdbShared mdb_;
  MdbTableDef* table_ = nullptr;
  std::vector<size_t> selection_;
  std::vector<std::vector<char>> buffers_;
  std::vector<int> lengths_;
  std::vector<ColumnInfo> columns_;
  std::vector<core::Variant> values_;
};

class AccessSession : public TableStoreSession {
 public:
  explicit AccessSession(const std::u16string& path) {
    const auto native = DataSourcePath(path);
    std::error_code missing;
    MdbHandle* handle = std::filesystem::is_regular_file(native, missing) ? mdb_open(native.c_str(), MDB_NOFLAGS) : nullptr;
    if (!handle) {
      ThrowDataError(u"Could not find or open the database file '" + path + u"'.");
    }
    mdb_.reset(handle, mdb_close);
    mdb_set_date_fmt(handle, "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(handle);
    if (!mdb_read_catalog(handle, MDB_ANY)) ThrowDataError(u"The database file '" + path + u"' has no readable catalog.");
    for (unsigned i = 0; i < handle->num_catalog; ++i) {
      auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(handle->catalog, i));
      const auto type = AccessTableType(entry->object_type, mdb_is_system_table(entry));
      if (type.empty()) continue;
      const auto name = CString(entry->object_name).Str();
      tables_.push_back({name, type});
      entries_[name] = entry;
    }
  }

  std::vector<CatalogTable> CatalogTables() override { return tables_; }

 protected:
  std::optional<std::u16string> ResolveTable(std::u16string_view name) override {
    for (const auto& table : tables_) {
      // Queries and links hold no rows of their own that mdbtools can read.
      if (EqualsNoCase(table.name, name) && (table.type == u"TABLE" || table.type == u"SYSTEM TABLE")) return table.name;
    }
    return std::nullopt;
  }

  std::vector<ColumnInfo> TableColumns(const std::u16string& table) override {
    MdbTableDef* def = mdb_read_table(Entry(table));
    if (!def) ThrowTableNotFound(table);
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> guard(def, mdb_free_tabledef);
    mdb_read_columns(def);
    std::vector<ColumnInfo> columns;
    for (unsigned i = 0; i < def->num_cols; ++i) {
      const auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
      const int type = AccessColumnType(column->col_type);
      columns.push_back({CString(column->name).Str(), type, type == adVarWChar ? column->col_size / 2 : 0});
    }
    return columns;
  }

  std::unique_ptr<RowSource> OpenTable(const std::u16string& table, std::vector<size_t> selection) override {
    return std::make_unique<AccessRowSource>(mdb_, Entry(table), TableColumns(table), std::move(selection));
  }

  std::u16string TableVersion(const std::u16string&) override { return u"1"; }  // read-only file

  std::vector<CatalogTable> ListTables() override { return tables_; }

 private:
  MdbCatalogEntry* Entry(const std::u16string& table) {
    const auto found = entries_.find(table);
    if (found == entries_.end()) ThrowTableNotFound(table);
    return found->second;
  }

  MdbShared mdb_;
  std::vector<CatalogTable> tables_;
  std::map<std::u16string, MdbCatalogEntry*> entries_;
};

}  // namespace

int AccessColumnType(int mdb_type) {
  switch (mdb_type) {
    case MDB_BOOL: return adBoolean;
    case MDB_BYTE: return adUnsignedTinyInt;
    case MDB_INT: return adSmallInt;
    case MDB_LONGINT: return adInteger;
    case MDB_MONEY: return adCurrency;
    case MDB_FLOAT: return adSingle;
    case MDB_DOUBLE: return adDouble;
    case MDB_DATETIME: return adDate;
    case MDB_BINARY: return adBinary;
    case MDB_OLE: return adLongVarBinary;
    case MDB_MEMO: return adLongVarWChar;
    case MDB_REPID: return adGUID;
    case MDB_NUMERIC: return adNumeric;
    default: return adVarWChar;
  }
}

std::u16string AccessTableType(int mdb_object_type, bool system_table) {
  switch (mdb_object_type) {
    case MDB_TABLE: return system_table ? u"SYSTEM TABLE" : u"TABLE";
    case MDB_SYSTEM_TABLE: return u"SYSTEM TABLE";
    case MDB_LINKED_TABLE: return u"LINK";
    case MDB_QUERY: return u"VIEW";
    default: return {};
  }
}

std::unique_ptr<ProviderSession> OpenAccessSession(const ConnectionString& settings) {
  return std::make_unique<AccessSession>(settings.GetOr(u"Data Source"));
}

}  // namespace pelmaris::data
