/*
 * Turns a tables rowset into a map from source name to table type. AddTableRows reads from the
 * current row to the end and leaves the rowset there; ReadText turns null and non-text cells into
 * an empty optional.
 */
#include "designer/sources/SchemaRows.h"

std::optional<CString> ReadText(const pelmaris::data::Recordset& rowset, const CString& column) {
  const auto& value = rowset.GetField(column).Value();
  if (!value.IsString()) return std::nullopt;
  return value.GetString();
}

CString MakeSourceName(const CString& schema, const CString& table) {
  return schema.IsEmpty() ? table : schema + u"\n" + table;
}

bool IsListedTableType(const CString& type) {
  return type == u"VIEW" || type == u"TABLE" || type == u"SYNONYM" || type == u"ALIAS";
}

void AddTableRows(pelmaris::data::Recordset& rowset, CMapStringToString& tables) {
  for (; !rowset.IsEOF(); rowset.MoveNext()) {
    const auto type = ReadText(rowset, u"TABLE_TYPE");
    if (!type || !IsListedTableType(*type)) continue;
    const auto name = ReadText(rowset, u"TABLE_NAME");
    if (!name) continue;
    // Unlike type and name, a schema that is not text does not skip the row: it counts as empty,
    // and the key is the bare table name.
    tables.SetAt(MakeSourceName(ReadText(rowset, u"TABLE_SCHEMA").value_or(CString()), *name), *type);
  }
}
