// Relations from the foreign keys a source declares, and the tables a source offers.
#include "designer/model/TarnwickDoc.h"
#include "designer/sources/SchemaRows.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"
#include "platform/data/ado_types.h"
#include "platform/data/data_error.h"
#include "platform/data/connection.h"

namespace {

using pelmaris::core::Variant;

// Used for the schema columns, where a missing value is allowed and means a name without schema.
CString TextOrEmpty(const pelmaris::data::Recordset& rowset, const CString& column) {
  return ReadText(rowset, column).value_or(CString());
}

// A name or column that is not text ends the table's rows, like any other error.
CString RequiredText(const pelmaris::data::Recordset& rowset, const CString& column) {
  auto text = ReadText(rowset, column);
  if (!text) pelmaris::data::ThrowDataError(u"The foreign key's " + column.Str() + u" is not text.");
  return *text;
}

// Asks the source for the keys in which this table is the referencing side, then looks up both
// ends of each row among the query's tables and hands the two fields to the document.
void AddForeignKeyRelations(CTarnwickDoc& doc, const CQuery& query, const CTable& table,
                            pelmaris::data::Connection& connection) {
  const CString schema = table.GetSourceSchemaName();
  // The restrictions go by place: catalog, schema and name of the primary table, then the same
  // three of the foreign table. An empty Variant does not restrict, so only the foreign side is
  // filtered, and a key between two tables is asked for from one side only.
  const std::vector<Variant> restrictions = {Variant(), Variant(), Variant(), Variant(),
                                             schema.IsEmpty() ? Variant() : Variant(schema),
                                             Variant(table.GetSourceTableName())};
  auto rowset = connection.OpenSchema(pelmaris::data::adSchemaForeignKeys, restrictions);
  for (; !rowset->IsEOF(); rowset->MoveNext()) {
    const CString pk_table = RequiredText(*rowset, u"PK_TABLE_NAME");
    const CString pk_column = RequiredText(*rowset, u"PK_COLUMN_NAME");
    const CString pk_schema = TextOrEmpty(*rowset, u"PK_TABLE_SCHEMA");
    const CString fk_table = RequiredText(*rowset, u"FK_TABLE_NAME");
    const CString fk_column = RequiredText(*rowset, u"FK_COLUMN_NAME");
    const CString fk_schema = TextOrEmpty(*rowset, u"FK_TABLE_SCHEMA");
    CTable* primary = query.FindTableBySourceName(MakeSourceName(pk_schema, pk_table));
    CTable* foreign = query.FindTableBySourceName(MakeSourceName(fk_schema, fk_table));
    // A key often leads to a table that is not in the query; such a row gives no relation.
    if (!primary || !foreign) continue;
    CField* primary_field = primary->FindFieldByName(pk_column);
    CField* foreign_field = foreign->FindFieldByName(fk_column);
    // A key over two columns arrives as two rows, so this is called once for each pair of columns.
    if (primary_field && foreign_field) doc.FindOrAddRelation(primary_field, foreign_field);
  }
  rowset->Close();
}

}  // namespace

void CTarnwickDoc::DetectRelations(CQuery* query, const CString& connection_string,
                                   pelmaris::data::Connection& connection) {
  for (const auto& table : query->m_arrTables) {
    // The open connection can only describe tables of its own source; the others are passed over.
    if (table->m_strConnectionString != connection_string) continue;
    // The try stands inside the loop so that one table's error does not stop the rest. Relations
    // added from its earlier rows stay.
    try {
      AddForeignKeyRelations(*this, *query, *table, connection);
    } catch (const _com_error&) {
      // A source without foreign keys, or a row it cannot describe: that table adds no
      // further joins; the user draws them.
    }
  }
}

// Fills the map with source names as keys. Returns 0 on success and -1 after showing the error
// itself, so callers need not report it again.
int CTarnwickDoc::EnumerateTables(pelmaris::data::Connection& connection, const CTable* table,
                                  CMapStringToString& tables) {
  try {
    // Access tables are read from the catalog, and their keys are bare names without a schema. A
    // type that is not one of the four compared here is left out.
    if (table->m_nSourceKind == kSourceAccess) {
      for (const auto& entry : connection.Session().CatalogTables()) {
        const CString type(entry.type);
        if (type == u"LINK" || type == u"VIEW" || type == u"TABLE" || type == u"PASS-THROUGH") {
          tables.SetAt(CString(entry.name), type);
        }
      }
      return 0;
    }
    const Variant any;
    // Four empty restrictions ask for the tables of every catalog, schema, name and type.
    auto rowset = connection.OpenSchema(pelmaris::data::adSchemaTables, {any, any, any, any});
    AddTableRows(*rowset, tables);
    rowset->Close();
    return 0;
  } catch (const _com_error& error) {
    AfxMessageBox(u"Could not enumerate tables.\r\n\r\n" + error.Description(), MB_OK);
    return -1;
  }
}
