#pragma once
// What a table's SQL dialect means for the text of its filters.
class CTable;

enum class SourceDialect {
  kFile,        // the built-in providers of text, Access and Excel files
  kMySql,       // MySQL and MariaDB: a backslash escapes inside string literals
  kPostgreSql,
  kOther,       // SQL Server, Oracle, SQLite and any database whose dialect is not known
};

// From the provider or ODBC driver its connection string names; a data source name tells
// nothing, so there a date style of STR_TO_DATE literals (found by trial) marks MySQL.
SourceDialect GetSourceDialect(const CTable& table);
