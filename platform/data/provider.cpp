#include "platform/data/provider.h"

#include <map>
#include <mutex>

#include "platform/data/access_provider.h"
#include "platform/data/ado_types.h"
#include "platform/data/data_error.h"
#include "platform/data/excel_provider.h"
#include "platform/data/odbc_provider.h"
#include "platform/data/text_provider.h"

namespace pelmaris::data {
namespace {

// Jet and ACE reach three stores: a folder of text files, an Excel workbook, an Access file.
std::unique_ptr<ProviderSession> OpenJetSession(const ConnectionString& settings, const std::u16string&,
                                                const std::u16string&) {
  const auto extended = ToLowerAscii(settings.GetOr(u"Extended Properties"));
  const auto first = TrimBlanks(std::u16string_view(extended).substr(0, extended.find(u';')));
  if (first == u"text") return OpenTextSession(settings);
  if (first.starts_with(u"excel")) return OpenExcelSession(settings);
  return OpenAccessSession(settings);
}

struct Registry {
  std::mutex mutex;
  std::map<std::u16string, ProviderFactory> factories;  // lower-case names

  Registry() {
    for (auto name : {u"microsoft.jet.oledb.4.0", u"microsoft.jet.oledb.3.51", u"microsoft.ace.oledb.12.0",
                      u"microsoft.ace.oledb.16.0"}) {
      factories[name] = OpenJetSession;
    }
    factories[u"msdasql"] = OpenOdbcSession;
    factories[u"msdasql.1"] = OpenOdbcSession;
    for (auto name : {u"sqlncli10", u"sqlncli", u"sqloledb", u"sqloledb.1", u"sqlncli11"}) {
      factories[name] = OpenSqlServerSession;
    }
    for (auto name : {u"oraoledb.oracle", u"oraoledb.oracle.1", u"msdaora", u"msdaora.1"}) {
      factories[name] = OpenOracleSession;
    }
  }
};

// The position of a schema rowset's column (the first when a provider lacks it).
size_t ColumnIndex(const RowSource& rows, std::u16string_view name) {
  const auto& columns = rows.Columns();
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return i;
  }
  return 0;
}

Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

std::unique_ptr<RowSource> ProviderSession::ExecuteWithParameters(const std::u16string& sql,
                                                                  std::span<const Parameter> parameters) {
  if (!parameters.empty()) {
    ThrowDataError(kErrSchemaNotSupported, u"Object or provider is not capable of performing requested operation: "
                                           u"this provider takes no parameter values.");
  }
  return Execute(sql);
}

std::vector<ProviderSession::CatalogTable> ProviderSession::CatalogTables() {
  std::vector<CatalogTable> tables;
  auto rows = OpenSchema(adSchemaTables, {});
  const size_t name_index = ColumnIndex(*rows, u"TABLE_NAME");
  const size_t type_index = ColumnIndex(*rows, u"TABLE_TYPE");
  while (rows->Next()) {
    const auto& name = rows->Value(name_index);
    const auto& type = rows->Value(type_index);
    if (!name.IsString()) continue;
    tables.push_back({name.GetString().Str(), type.IsString() ? type.GetString().Str() : std::u16string()});
  }
  return tables;
}

std::vector<ColumnInfo> ProviderSession::CatalogColumns(const std::u16string& table) {
  std::vector<ColumnInfo> result;
  auto rows = OpenSchema(adSchemaColumns, {core::Variant(), core::Variant(), core::Variant(CString(table))});
  const size_t name_index = ColumnIndex(*rows, u"COLUMN_NAME");
  const size_t type_index = ColumnIndex(*rows, u"DATA_TYPE");
  while (rows->Next()) {
    const auto& name = rows->Value(name_index);
    const auto& type = rows->Value(type_index);
    if (!name.IsString()) continue;
    result.push_back({name.GetString().Str(), type.IsIntegral() ? static_cast<int>(type.Int()) : 0, 0});
  }
  return result;
}

void RegisterProvider(const std::u16string& name, ProviderFactory factory) {
  auto& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  registry.factories[ToLowerAscii(name)] = std::move(factory);
}

std::unique_ptr<ProviderSession> OpenProviderSession(const std::u16string& connection_string,
                                                     const std::u16string& user, const std::u16string& password) {
  const auto settings = ConnectionString::Parse(connection_string);
  // ADO's default provider is the ODBC bridge.
  const auto name = ToLowerAscii(TrimBlanks(settings.GetOr(u"Provider", u"MSDASQL")));
  ProviderFactory factory;
  {
    auto& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.factories.find(name);
    if (found == registry.factories.end()) ThrowDataError(kErrProviderNotFound, kProviderNotFound);
    factory = found->second;
  }
  return factory(settings, user, password);
}

}  // namespace pelmaris::data
