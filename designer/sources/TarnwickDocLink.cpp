// Linking the tables of one data source into a query, and the link commands' update rules.
#include "designer/model/SourceDialect.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/model/ViewHints.h"
#include "designer/shell/ShellIds.h"
#include "designer/sources/DottedSourceName.h"
#include "designer/sources/TableODBCDlg.h"
#include "platform/core/cmd_target.h"
#include "platform/core/exceptions.h"
#include "platform/core/profile.h"
#include "platform/core/ui_services.h"
#include "platform/data/connection.h"

namespace {

constexpr const char16_t* kSettings = u"Settings";
constexpr const char16_t* kPrefixWithSchemaName = u"prefixWithSchemaName";

CString Decimal(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

// Case is ignored, so "Orders" and "ORDERS" count as the same name.
bool HasDisplayName(const CQuery& query, const CString& name) {
  for (const auto& table : query.m_arrTables) {
    if (table->m_strDisplayName.CompareNoCase(name) == 0) return true;
  }
  return false;
}

// Adds one chosen table; false (after telling the user) when no quoting style reads it.
bool AddChosenTable(CTarnwickDoc& doc, CQuery& query, const CString& connection_string, const CString& source_name,
                    bool prefix, pelmaris::data::Connection& connection) {
  auto table = std::make_unique<CTable>();
  table->m_strDisplayName = doc.MakeUniqueTableName(source_name, prefix);
  table->m_pQuery = &query;
  table->m_strConnectionString = connection_string;
  table->m_nSourceKind = kSourceDatabase;
  table->m_strSourceName = source_name;
  CString message;
  // On failure the table is still owned here and is destroyed on return, so the query never holds
  // a table whose columns could not be read.
  if (!doc.ReadTableColumns(table.get(), connection, message)) {
    AfxMessageBox(message, MB_OK);
    return false;
  }
  // This has to come before the move below, after which the local pointer is null.
  RecordSourceDialect(*table, connection);
  query.AddTable(std::move(table));
  doc.SetModifiedFlag(true);
  return true;
}

// The query must have at least one table; the callers test for an empty list first.
bool FirstTableIsTextFiles(const CQuery& query) {
  return query.m_arrTables[0]->m_nSourceKind == kSourceTextFiles;
}

}  // namespace

void CTarnwickDoc::RegisterSourceCommands() {
  for (UINT id : {ID_LINK_SQLSERVER, ID_LINK_ORACLE, ID_LINK_MYSQL, ID_LINK_POSTGRESQL, ID_LINK_ACCESS,
                  ID_LINK_TEXT_FILES, ID_LINK_OLEDB, ID_LINK_ODBC}) {
    ON_UPDATE_COMMAND_UI(id, &CTarnwickDoc::OnUpdateLinkCommand);
  }
  ON_UPDATE_COMMAND_UI(ID_ADD_MORE_TABLES, &CTarnwickDoc::OnUpdateAddMoreTables);
  ON_UPDATE_COMMAND_UI(ID_ADD_MORE_FILES, &CTarnwickDoc::OnUpdateAddMoreFiles);
  // MySQL and PostgreSQL have no handler of their own here: they are linked through an ODBC data
  // source.
  for (UINT id : {ID_LINK_ODBC, ID_LINK_MYSQL, ID_LINK_POSTGRESQL}) ON_COMMAND(id, &CTarnwickDoc::OnLinkOdbc);
  ON_COMMAND(ID_LINK_OLEDB, &CTarnwickDoc::OnLinkOleDb);
  ON_COMMAND(ID_LINK_ACCESS, &CTarnwickDoc::OnLinkAccess);
  ON_COMMAND(ID_LINK_EXCEL, &CTarnwickDoc::OnLinkExcel);
  ON_COMMAND(ID_LINK_ORACLE, &CTarnwickDoc::OnLinkOracle);
  ON_COMMAND(ID_LINK_SQLSERVER, &CTarnwickDoc::OnLinkSqlServer);
  ON_COMMAND(ID_DATABASE_PROPERTIES, &CTarnwickDoc::OnDatabaseProperties);
  ON_COMMAND(ID_ADD_MORE_TABLES, &CTarnwickDoc::OnAddMoreTables);
  ON_COMMAND(ID_REFRESH_TABLE_DEFINITIONS, &CTarnwickDoc::OnRefreshTableDefinitions);
  ON_COMMAND(ID_RENAME_TABLES, &CTarnwickDoc::OnRenameTables);
  for (UINT id : {ID_DATABASE_PROPERTIES, ID_REFRESH_TABLE_DEFINITIONS, ID_RENAME_TABLES}) {
    ON_UPDATE_COMMAND_UI(id, &CTarnwickDoc::OnUpdateTableCommands);
  }
}

// Returns 0 only when the connection cannot be opened, which lets LinkWithCorrection offer the
// string for editing. Cancelling the chooser returns 1 just like success, so it does not bring up
// that dialog. A different source does not return at all, because CheckSameSource throws.
int CTarnwickDoc::LinkTables(CQuery* query, CString connection_string) {
  CheckSameSource(connection_string);
  CWaitCursor wait;
  CTableODBCDlg chooser;
  // Without a stored setting the default of 1 turns the schema prefix on.
  chooser.m_bPrefixWithSchemaName = pelmaris::core::GetProfileInt(kSettings, kPrefixWithSchemaName, 1) != 0;
  chooser.m_pConnection = std::make_unique<pelmaris::data::Connection>();
  try {
    chooser.m_pConnection->Open(connection_string);
  } catch (const _com_error& error) {
    // The provider's description says why (it never holds the password).
    const CString why = error.Description();
    AfxMessageBox(why.IsEmpty() ? CString(u"Connection failed.") : u"Connection failed.\n\n" + why, MB_OK);
    return 0;
  }
  if (RunModal(chooser) != IDOK) return 1;
  // Saved only after OK, so a cancelled dialog leaves the stored setting alone.
  pelmaris::core::WriteProfileInt(kSettings, kPrefixWithSchemaName, chooser.m_bPrefixWithSchemaName ? 1 : 0);
  CWaitCursor wait_again;
  // The chooser owns the connection, so this reference is valid only while the chooser exists.
  pelmaris::data::Connection& connection = *chooser.m_pConnection;
  for (const auto& [source_name, value] : chooser.m_mapTables) {
    if (value != u"1") continue;
    // The result is not needed: a table that failed has been reported, and the loop goes on with
    // the next one.
    AddChosenTable(*this, *query, connection_string, source_name, chooser.m_bPrefixWithSchemaName, connection);
  }
  DetectRelations(query, connection_string, connection);
  UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY, nullptr);
  UpdateAllViews(nullptr, HINT_DIAGRAM_TAKES_FOCUS, nullptr);
  connection.Close();
  return 1;
}

// Either returns true or throws, so callers need not test the result. A query without tables
// accepts any source; otherwise the string must match that of every table, ignoring case.
bool CTarnwickDoc::CheckSameSource(const CString& connection_string) {
  const CQuery* query = GetCurrentQuery();
  if (!query) return true;
  for (const auto& table : query->m_arrTables) {
    if (table->m_strConnectionString.CompareNoCase(connection_string) == 0) continue;
    AfxMessageBox(
        u"Sorry, Pelmaris can not process data from different sources.\n\nYou should create a Microsoft Access "
        u"database that links to these sources and then use it in Pelmaris.\n\nThank you.",
        MB_OK);
    // The exception leaves the whole link command, not just this check.
    AfxThrowUserException();
  }
  return true;
}

// For the source name "dbo", line feed, "Orders" the first candidate is "dbo.Orders" with the
// prefix and "Orders" without it. If that is taken, "dbo.Orders1" is tried, then "dbo.Orders2". A
// name without a line feed is used as it is. With no current query the result is empty.
CString CTarnwickDoc::MakeUniqueTableName(const CString& source_name, bool prefix_with_schema) {
  const CQuery* query = GetCurrentQuery();
  if (!query) return {};
  CString candidate = source_name;
  if (const int line_feed = source_name.Find(u'\n'); line_feed >= 0) {
    candidate = prefix_with_schema ? DottedSourceName(source_name) : source_name.Mid(line_feed + 1);
  }
  // Numbered names keep the schema whatever the flag says.
  for (int counter = 1; HasDisplayName(*query, candidate); ++counter) {
    // The number is added to the source name and not to the last candidate, so the second try ends
    // in 2, not 12.
    candidate = DottedSourceName(source_name + Decimal(counter));
  }
  return candidate;
}

// A new source can be picked only while the query is empty; after that, more tables come in
// through the add commands.
void CTarnwickDoc::OnUpdateLinkCommand(CCmdUI* cmd_ui) {
  const CQuery* query = GetCurrentQuery();
  cmd_ui->Enable(query && query->m_arrTables.IsEmpty());
}

void CTarnwickDoc::OnUpdateAddMoreTables(CCmdUI* cmd_ui) {
  const CQuery* query = GetCurrentQuery();
  // The order of the tests matters: the first table may be looked at only once the query and its
  // list are known to hold something. That table speaks for the query's kind of source.
  cmd_ui->Enable(query && !query->m_arrTables.IsEmpty() && !FirstTableIsTextFiles(*query));
}

void CTarnwickDoc::OnUpdateAddMoreFiles(CCmdUI* cmd_ui) {
  const CQuery* query = GetCurrentQuery();
  cmd_ui->Enable(query && !query->m_arrTables.IsEmpty() && FirstTableIsTextFiles(*query));
}

void CTarnwickDoc::OnUpdateTableCommands(CCmdUI* cmd_ui) { OnUpdateAddMoreTables(cmd_ui); }
