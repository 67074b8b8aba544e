// Linking tables of an Oracle database: the client's homes, its tnsnames.ora, the connection
// dialogs.
#include <cstdlib>

#include "designer/model/DesignerServices.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/sources/OracleDlg.h"
#include "designer/sources/SourceFileChoice.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/core/registry.h"
#include "platform/core/ui_services.h"
#include "platform/data/connection_string.h"

using pelmaris::core::FileExists;
using pelmaris::data::QuotedConnectionValue;

namespace {

// The user chooses the file when the home has none; false when declined.
bool AskForTnsnames(const CDesignerServices& services, const CString& home_path, CString& tnsnames) {
  // False covers both answering No and closing the file dialog without a choice; tnsnames is then
  // left unchanged.
  const CString text = u"Could not locate any TNSNAMES.ORA file in these folders:\r\n" + home_path +
                       u"/network/admin\r\n" + home_path + u"/net80/admin\r\n\r\nWould you like to select it manually?";
  if (AfxMessageBox(text, MB_YESNO) != IDYES) return false;
  const std::vector<CString> chosen = services.chooseSourceFiles({u"Tnsnames files (*.ora)|*.ora|All files (*.*)|*.*||", {}, false});
  if (chosen.empty()) return false;
  tnsnames = chosen.front();
  return true;
}

}  // namespace

CString CTarnwickDoc::FindOracleHomes(CMapStringToString& homes) {
  return ReadOracleHomes(pelmaris::core::Registry::Current(), homes);
}

CString CTarnwickDoc::FindTnsnamesFile(const CString& home_path) {
  // TNS_ADMIN goes before the home's own folders. It may be unset, and a string must not be built
  // from a null pointer. If it is set but its folder has no tnsnames.ora, the search goes on in
  // the home, network/admin before net80/admin. An empty result means none was found.
  const char* configured = std::getenv("TNS_ADMIN");
  const CString tns_admin = configured ? CString(std::string(configured)) : CString();
  if (!tns_admin.IsEmpty() && FileExists(tns_admin + u"/tnsnames.ora")) return tns_admin + u"/tnsnames.ora";
  for (const char16_t* folder : {u"/network/admin/tnsnames.ora", u"/net80/admin/tnsnames.ora"}) {
    if (FileExists(home_path + folder)) return home_path + folder;
  }
  return {};
}

CString CTarnwickDoc::OracleConnectionString(int provider, const CString& service, const CString& user,
                                             const CString& password) {
  // Provider 1 is Oracle's own OLE DB provider; any other number selects Microsoft's.
  const CString start = provider == 1 ? u"Provider=OraOLEDB.Oracle;Data Source=" : u"Provider=msdaora;Data Source=";
  return start + QuotedConnectionValue(service) + u";User Id=" + QuotedConnectionValue(user) + u";Password=" +
         QuotedConnectionValue(password) + u";";
}

CString CTarnwickDoc::OracleExpressConnectionString(const CString& server, const CString& port, const CString& database,
                                                    const CString& user, const CString& password) {
  // The server:port/service form needs no tnsnames.ora. Server "db1" with an empty port gives
  // "db1:1521/XE". The address is quoted as a whole, after it has been put together.
  CString connection = u"Provider=OraOLEDB.Oracle;Data Source=" +
                       QuotedConnectionValue(server + u":" + (port.IsEmpty() ? CString(u"1521") : port) + u"/XE");
  // Left out when empty, so that no blank catalog is sent.
  if (!database.IsEmpty()) connection += u";Initial Catalog=" + QuotedConnectionValue(database);
  return connection + u";User Id=" + QuotedConnectionValue(user) + u";Password=" + QuotedConnectionValue(password) +
         u";";
}

void CTarnwickDoc::OnLinkOracle() {
  CQuery* query = GetCurrentQuery();
  if (!query) return;
  CMapStringToString homes;
  FindOracleHomes(homes);
  if (homes.IsEmpty()) {
    AfxMessageBox(u"Could not locate your ORACLE home directory", MB_OK);
    // Ends the command once the message has been shown.
    AfxThrowUserException();
  }
  // With a single home its name is taken without asking; the chooser replaces it only when there
  // are several.
  CString home_name = homes.begin()->first;
  if (homes.GetCount() > 1) {
    COracleHomeSelectionDlg chooser(&homes);
    if (RunModal(chooser) != IDOK) return;
    home_name = chooser.m_strHomeName;
  }
  // The name must be a key of the map here, because the result of Find is dereferenced directly.
  const CString home_path = *homes.Find(home_name);
  CString tnsnames = FindTnsnamesFile(home_path);
  if (tnsnames.IsEmpty()) {
    // An Express home without the file can still be reached by server and port. If the file was
    // found, Express takes the ordinary way below.
    if (home_name.CompareNoCase(u"XE") == 0 || home_name.CompareNoCase(u"XEClient") == 0) {
      LinkOracleExpress(query);
      return;
    }
    // Without a file there are no service names to offer, so declining ends the command.
    if (!AskForTnsnames(Services(), home_path, tnsnames)) AfxThrowUserException();
  }
  COracleDlg dialog;
  dialog.m_strTnsnamesPath = tnsnames;
  dialog.LoadFromProfile();
  if (RunModal(dialog) != IDOK) return;
  // Stored after OK but before connecting: cancelling keeps the old values, while a failed
  // connection does not lose the new ones.
  dialog.StoreToProfile();
  LinkWithCorrection(query, OracleConnectionString(dialog.m_nProvider, dialog.m_strServiceName, dialog.m_strUserName,
                                                   dialog.m_strPassword));
}

// The counterpart of the last steps of OnLinkOracle, with the server address typed in place of a
// service name. It shares the same single chance to correct the connection string.
void CTarnwickDoc::LinkOracleExpress(CQuery* query) {
  COracleExpressDlg dialog;
  dialog.LoadFromProfile();
  if (RunModal(dialog) != IDOK) return;
  dialog.StoreToProfile();
  LinkWithCorrection(query, OracleExpressConnectionString(dialog.m_strServer, dialog.m_strPort, dialog.m_strDatabase,
                                                          dialog.m_strUserName, dialog.m_strPassword));
}
