#pragma once
// ODBC through unixODBC: DSN and driver connection strings, SQL Server through FreeTDS and
// Oracle through an installed Oracle driver.
#include <memory>
#include <string>

#include "platform/data/provider.h"

namespace pelmaris::data {

std::unique_ptr<ProviderSession> OpenOdbcSession(const ConnectionString& settings, const std::u16string& user,
                                                 const std::u16string& password);
std::unique_ptr<ProviderSession> OpenSqlServerSession(const ConnectionString& settings, const std::u16string& user,
                                                      const std::u16string& password);
std::unique_ptr<ProviderSession> OpenOracleSession(const ConnectionString& settings, const std::u16string& user,
                                                   const std::u16string& password);

// The ODBC connection strings the three build from an ADO one (exposed for tests).
ConnectionString OdbcSettings(const ConnectionString& settings, const std::u16string& user,
                              const std::u16string& password);
ConnectionString SqlServerOdbcSettings(const ConnectionString& settings, const std::u16string& user,
                                       const std::u16string& password);
// ODBC's own quoting: a value with ";", braces or blanks at the ends goes inside {...}.
std::u16string OdbcConnectionText(const ConnectionString& settings);

}  // namespace pelmaris::data
