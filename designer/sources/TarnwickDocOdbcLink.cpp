// Linking tables of an ODBC data source: pick the source, give credentials when it asks.
#include "designer/model/TarnwickDoc.h"
#include "designer/sources/DSNPropertySheet.h"
#include "designer/sources/DatabaseDlg.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"
#include "platform/data/connection.h"
#include "platform/data/connection_string.h"
#include "platform/data/odbc_data_sources.h"

using pelmaris::data::QuotedConnectionValue;

namespace {

// A trial run: the connection is closed again and LinkTables later opens its own. Any failure
// counts as false, whatever its cause, and nothing is shown to the user.
bool OpensWithoutCredentials(const CString& connection_string) {
  try {
    pelmaris::data::Connection connection;
    connection.Open(connection_string);
    connection.Close();
    return true;
  } catch (const _com_error&) {
    // Most often a password is wanted; the connect dialog asks for it.
    return false;
  }
}

// The user name the data source's own section holds, under the keys its drivers write.
CString ConfiguredUserName(bool system, const CString& dsn) {
  // The keys are tried in this order and the first one with a value wins.
  for (const char16_t* key : {u"UID", u"UserID", u"Username", u"User"}) {
    const auto value = pelmaris::data::ReadDataSourceValue(system, dsn.Str(), key);
    if (!value.empty()) return CString(value);
  }
  return {};
}

}  // namespace

void CTarnwickDoc::OnLinkOdbc() {
  CQuery* query = GetCurrentQuery();
  if (!query) return;
  CDSNPropertySheet sheet;
  if (RunModal(sheet) != IDOK) return;
  bool system = true;
  // A choice on the system page takes precedence; the user page counts only if the first is empty.
  // The flag remembers which of the two it was, because the user name is looked up in the same
  // place.
  CString dsn = sheet.m_pageSystem.m_strDsn;
  if (dsn.IsEmpty()) {
    dsn = sheet.m_pageUser.m_strDsn;
    system = false;
  }
  if (dsn.IsEmpty()) return;
  CWaitCursor wait;
  // MSDASQL is the OLE DB provider for ODBC, so the data source is reached through the same
  // connection class as the others.
  CString connection_string = u"Provider=MSDASQL;DSN=" + QuotedConnectionValue(dsn) + u";";
  if (!OpensWithoutCredentials(connection_string)) {
    CConnectDlg connect;
    connect.m_strDsn = dsn;
    connect.m_strUserName = ConfiguredUserName(system, dsn);
    if (RunModal(connect) != IDOK) return;
    // The values are quoted because a semicolon in a password would otherwise end it early.
    connection_string = u"Provider=MSDASQL;DSN=" + QuotedConnectionValue(dsn) + u";UID=" +
                        QuotedConnectionValue(connect.m_strUserName) + u";PWD=" +
                        QuotedConnectionValue(connect.m_strPassword) + u";";
  }
  LinkWithCorrection(query, connection_string);
}

// Offers one correction when the connection could not be opened. The second result is not looked
// at: another failure shows its message and the command ends.
void CTarnwickDoc::LinkWithCorrection(CQuery* query, const CString& connection_string) {
  if (LinkTables(query, connection_string) != 0) return;
  CDatabaseDlg dialog;
  dialog.SetConnection(connection_string);
  if (RunModal(dialog) != IDOK) return;
  LinkTables(query, dialog.GetConnection());
}

void CTarnwickDoc::OnLinkOleDb() {
  CQuery* query = GetCurrentQuery();
  if (!query) return;
  CDatabaseDlg dialog;
  if (RunModal(dialog) != IDOK) return;
  LinkTables(query, dialog.GetConnection());
}

void CTarnwickDoc::OnDatabaseProperties() {
  CQuery* query = GetCurrentQuery();
  // A text-file source has no properties to edit here, and the first table must exist before its
  // kind is read.
  if (!query || query->m_arrTables.IsEmpty() || query->m_arrTables[0]->m_nSourceKind == kSourceTextFiles) return;
  CDatabaseDlg dialog;
  dialog.SetConnection(query->m_arrTables[0]->m_strConnectionString);
  if (RunModal(dialog) != IDOK) return;
  const CString connection = dialog.GetConnection();
  if (connection != query->m_arrTables[0]->m_strConnectionString &&
      AfxMessageBox(u"Are you sure you want to modify the database connection string?", MB_YESNO) == IDYES) {
    // All tables get the same string; if one kept the old string, CheckSameSource would refuse
    // further links.
    for (const auto& table : query->m_arrTables) table->m_strConnectionString = connection;
    SetChanged(true);
  }
  // Asked even when the string is unchanged, since the tables in the database may have changed.
  if (AfxMessageBox(u"Would you like to refresh table definitions?", MB_YESNO) == IDYES) RefreshTableDefinitions();
}

void CTarnwickDoc::OnAddMoreTables() {
  CQuery* query = GetCurrentQuery();
  if (!query || query->m_arrTables.IsEmpty()) return;
  const CTable* first = query->m_arrTables[0];
  // Access tables need their own catalog listing and bracket quoting. In both branches the string
  // of the first table is reused, so the new tables join the same source.
  if (first->m_nSourceKind == kSourceAccess) {
    LinkAccessTables(query, first->m_strConnectionString);
  } else {
    LinkTables(query, first->m_strConnectionString);
  }
}
