#pragma once
// What a table's SQL dialect means for the text of its filters.
class CTable;

namespace pelmaris::data {
class Connection;
}

enum class SourceDialect {
  kFile,        // the built-in providers of text, Access and Excel files
  kMySql,       // MySQL and MariaDB: a backslash escapes inside string literals
  kPostgreSql,
  kOther,       // SQL Server, Oracle, SQLite and any database whose dialect is not known
};

// From the server's name its driver gave when the table was linked or refreshed. A table
// stored before that was asked keeps the old reading: the provider or ODBC driver its connection
// string names, else a date style of STR_TO_DATE literals (found by trial) for MySQL.
SourceDialect GetSourceDialect(const CTable& table);

// Asks the open connection's driver what the table's server is; nothing for the file providers.
void RecordSourceDialect(CTable& table, pelmaris::data::Connection& connection);
