#pragma once
// Providers behind a Connection, chosen by the connection string's Provider key. Other
// layers plug their own in (the OLAP engine registers "MSOLAP").
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/variant.h"
#include "platform/data/connection_string.h"
#include "platform/data/parameter.h"
#include "platform/data/row_source.h"

namespace pelmaris::data {

// One open session of a provider; closed when destroyed.
class ProviderSession {
 public:
  virtual ~ProviderSession() = default;
  // Runs a statement; a statement that returns no rows gives a source without columns.
  virtual std::unique_ptr<RowSource> Execute(const std::u16string& sql) = 0;
  // The same with values for the statement's "?" markers, in order. Providers that take
  // none throw ADO's "not capable" error when values are given.
  virtual std::unique_ptr<RowSource> ExecuteWithParameters(const std::u16string& sql,
                                                           std::span<const Parameter> parameters);
  // A schema rowset (Schema numbering) narrowed by restrictions in ADO's order; Empty
  // restrictions do not narrow. Throws the "not supported" data error for other schemas.
  virtual std::unique_ptr<RowSource> OpenSchema(int schema, const std::vector<core::Variant>& restrictions) = 0;
  // Tables of the catalog with their type texts ("TABLE", "VIEW", "LINK", "PASS-THROUGH").
  struct CatalogTable {
    std::u16string name;
    std::u16string type;
  };
  virtual std::vector<CatalogTable> CatalogTables();
  // Columns of one table of the catalog.
  virtual std::vector<ColumnInfo> CatalogColumns(const std::u16string& table);
  // What a database server's driver says of it; empty for the built-in file providers.
  struct ServerInfo {
    std::u16string dbms_name;         // "MariaDB", "PostgreSQL", "SQLite" ...
    std::u16string identifier_quote;  // empty when identifiers cannot be quoted
    std::u16string pattern_escape;    // of catalog patterns; empty when there is none
  };
  virtual ServerInfo Server() { return {}; }
};

using ProviderFactory = std::function<std::unique_ptr<ProviderSession>(
    const ConnectionString& settings, const std::u16string& user, const std::u16string& password)>;

// Registers a provider under its name (compared without regard to case), replacing an
// earlier registration of the same name.
void RegisterProvider(const std::u16string& name, ProviderFactory factory);

// Opens a session for a connection string; throws ADO's "Provider cannot be found" error for
// an unknown provider and the provider's own error when it cannot open.
std::unique_ptr<ProviderSession> OpenProviderSession(const std::u16string& connection_string,
                                                     const std::u16string& user,
                                                     const std::u16string& password);

inline constexpr std::u16string_view kProviderNotFound =
    u"Provider cannot be found. It may not be properly installed.";

}  // namespace pelmaris::data
