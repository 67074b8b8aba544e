// Linking tables of SQL Server: the connection dialog, the server's databases listed by a
// script in the background, and the connection-string dialog when that does not end in tables.
#include <fstream>
#include <string>

#include "designer/cube_build/CubeScriptRun.h"
#include "designer/cube_build/WaitDlg.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/sources/DSNPropertySheet.h"
#include "designer/sources/DatabaseDlg.h"
#include "designer/sources/SqlServerDlg.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/core/registry.h"
#include "platform/data/connection_string.h"
#include "platform/core/ui_services.h"

// Runs the listing script, lets the user pick a database and links its tables. The connection is
// changed for the caller: once a database is picked it carries that name, even when the linking
// then fails, so the correction dialog starts from the fuller string.
DatabaseChoice LinkChosenDatabase(CTarnwickDoc& doc, CQuery* query, const CString& temp_folder, CString& connection,
                                  bool sqloledb) {
  const CString result = temp_folder + u"/sqlserverdb.txt";
  const CString script = temp_folder + u"/sqlserverdb.vbs";
  // A list left by an earlier run must not be read as this run's answer.
  pelmaris::core::RemoveFileIfAny(result);
  try {
    WriteScriptFile(script, DatabaseListScript(connection, result));
  } catch (const CFileException& error) {
    AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONERROR);
    // Without the script file there is nothing to correct in the connection, so the caller stops
    // here.
    return DatabaseChoice::kEnded;
  }
  pelmaris::core::Process process;
  std::optional<int> exit_code;
  pelmaris::core::ProcessOptions options;
  // The //B switch is batch mode: the script host shows no script errors or prompts of its own.
  options.argv = {WindowedScriptHostPath(), u"//B", script};
  if (process.Start(options)) {
    CWaitDlg wait(&process);
    wait.m_strMessage = u"Connecting to the server...";
    // The exit code is set only when the wait ends normally. If the start fails or the user
    // cancels, it stays empty.
    if (RunModal(wait) == IDOK) exit_code = process.GetExitCode();
    else process.Terminate();
  }
  // The script holds the password: it goes as soon as the wait is over.
  const CStringArray lines = ReadResultLines(result);
  pelmaris::core::RemoveFileIfAny(script);
  pelmaris::core::RemoveFileIfAny(result);
  // With exit code 1 the first result line is the error text; with 0 the lines are the database
  // names.
  if (exit_code == 1 && !lines.IsEmpty()) AfxMessageBox(lines[0], MB_OK);
  // An empty optional also differs from 0, so a cancelled wait and a failed start lead to the
  // correction dialog too.
  if (exit_code != 0) return DatabaseChoice::kCorrect;
  CSQLServerDatabaseDlg dialog(temp_folder);
  dialog.m_strConnection = connection;
  dialog.m_arrDatabases.Append(lines);
  if (RunModal(dialog) != IDOK) return DatabaseChoice::kCorrect;
  // The keyword depends on the provider. The text is appended directly, so the string must already
  // end with its separator.
  connection += (sqloledb ? u"Initial Catalog=" : u"Database=") +
                pelmaris::data::QuotedConnectionValue(dialog.m_strDatabase) + u";";
  return doc.LinkTables(query, connection) == 1 ? DatabaseChoice::kLinked : DatabaseChoice::kCorrect;
}

bool CTarnwickDoc::IsProgIdRegistered(const CString& prog_id) {
  return pelmaris::core::Registry::Current().KeyExists(pelmaris::core::RegistryRoot::ClassesRoot, prog_id);
}

// Adds the two keys that OnLinkSqlServer later looks up through IsProgIdRegistered. If the file
// cannot be opened, the loop reads no line and nothing is registered.
void CTarnwickDoc::RegisterSqlServerProgIds() {
  // FreeTDS speaks for both native clients; the driver manager's list names it.
  std::ifstream drivers((SystemOdbcFolder() + u"/odbcinst.ini").ToUtf8());
  for (std::string line; std::getline(drivers, line);) {
    if (CString(line).Trim().CompareNoCase(u"[FreeTDS]") != 0) continue;
    pelmaris::core::RegisterClassesRootKey(u"SQLNCLI10");
    pelmaris::core::RegisterClassesRootKey(u"SQLNCLI");
    return;
  }
}

void CTarnwickDoc::OnLinkSqlServer() {
  CQuery* query = GetCurrentQuery();
  if (!query) return;
  const CString temp_folder = GetTempFolder();
  CSQLServerDlg dialog(temp_folder);
  dialog.LoadFromProfile();
  const int answer = RunModal(dialog);
  // Called after OK and Cancel alike, before the answer is looked at, so that the dialog's
  // enumeration ends on both paths.
  dialog.EndEnumeration();
  if (answer != IDOK) return;
  dialog.StoreToProfile();
  bool sqloledb = false;
  CString connection = SqlServerConnectionString(dialog, IsProgIdRegistered(u"SQLNCLI10"),
                                                 IsProgIdRegistered(u"SQLNCLI"), sqloledb);
  const DatabaseChoice choice = LinkChosenDatabase(*this, query, temp_folder, connection, sqloledb);
  // Both kLinked and kEnded finish here; only kCorrect opens the connection-string dialog.
  if (choice != DatabaseChoice::kCorrect) return;
  CDatabaseDlg correction;
  correction.SetConnection(connection);
  if (RunModal(correction) != IDOK) return;
  LinkTables(query, correction.GetConnection());
}
