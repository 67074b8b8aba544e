#pragma once
// The data source names the ODBC driver manager knows (odbc.ini of the system or the user),
// and values of a data source's own section.
#include <string>
#include <vector>

namespace pelmaris::data {

struct DataSourceEntry {
  std::u16string name;
  std::u16string description;  // the driver's name
};

struct DataSourceList {
  std::vector<DataSourceEntry> entries;  // in the driver manager's order, at most the limit
  std::vector<std::u16string> diagnostics;  // "SQLSTATE %s, Native Error %d: %s" lines of a failure
};

// System or user data sources, at most limit of them.
DataSourceList ListDataSources(bool system, size_t limit);

// The odbc.ini that the driver manager reads the system's or the user's data sources from, as
// `odbcinst -j` names it: the user's is $ODBCINI, else .odbc.ini in the login's home folder
// (whatever HOME says).
std::string DataSourceFile(bool system);

// The value of a key in the data source's section of the system's or the user's odbc.ini;
// empty when there is none.
std::u16string ReadDataSourceValue(bool system, const std::u16string& data_source, const std::u16string& key);

}  // namespace pelmaris::data
