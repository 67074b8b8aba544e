#pragma once
// Reading the schema rowsets of a connection: tables and their kinds, as source names.
#include <optional>

#include "platform/core/collections.h"
#include "platform/data/recordset.h"

// The column's value when it is text; nothing for null or another kind of value.
std::optional<CString> ReadText(const pelmaris::data::Recordset& rowset, const CString& column);

// The name a table keeps for its source: schema, line feed, table; the bare table without a
// schema.
CString MakeSourceName(const CString& schema, const CString& table);

// "VIEW", "TABLE", "SYNONYM" and "ALIAS", exactly; system tables and other kinds are not.
bool IsListedTableType(const CString& type);

// Adds each listed row of a tables rowset as source name -> type (a later row of the same
// name replaces the type); rows whose type or name is not text are skipped. Errors of the
// rowset itself propagate.
void AddTableRows(pelmaris::data::Recordset& rowset, CMapStringToString& tables);
