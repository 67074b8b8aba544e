#pragma once
// What a table's SQL dialect means for the text of its filters.
#include "platform/core/cstring.h"
#include "platform/core/ole_date_time.h"

class CQuery;
class CTable;

namespace pelmaris::data {
class Connection;
}

enum class SourceDialect {
  kFile,        // the built-in providers of text, Access and Excel files
  kMySql,       // MySQL and MariaDB: a backslash escapes inside string literals
  kPostgreSql,
  kSqlite,      // dates are the text its date functions write
  kOther,       // SQL Server, Oracle and any database whose dialect is not known
};

// From the server's name its driver gave: when the table was linked or refreshed, else when a
// build or preview of this session asked (AskSourceDialects). A table nobody could ask keeps
// the old reading: the provider or ODBC driver its connection string names, else a date style
// of STR_TO_DATE literals (found by trial) for MySQL.
SourceDialect GetSourceDialect(const CTable& table);

// Asks the open connection's driver what the table's server is; nothing for the file providers.
void RecordSourceDialect(CTable& table, pelmaris::data::Connection& connection);

// For the database tables of the query whose server the project does not name, and only when
// the query has criteria (the one place a dialect shows), asks each connection's driver once
// per session. The answer is kept for the session, not in the project. A source that cannot
// be reached stays unknown: the build or preview then reports why it cannot connect.
void AskSourceDialects(const CQuery& query);

// The SQL literal of a date criterion's bound on the table: in the date style found by trial,
// else in the one its dialect speaks. Empty when neither is known.
CString FormatTableDateLiteral(const CTable& table, const COleDateTime& date, bool range_end);
