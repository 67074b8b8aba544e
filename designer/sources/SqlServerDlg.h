#pragma once
// The SQL Server connection dialog (its server list filled by a script in the background),
// the database choice, and the pieces the link builds from them.
#include <memory>

#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/process.h"

class CSQLServerDlg : public CDialogLogic {
 public:
  static constexpr UINT_PTR kEnumerationTimer = 1;
  static constexpr unsigned kEnumerationMilliseconds = 500;

  explicit CSQLServerDlg(const CString& temp_folder);
  ~CSQLServerDlg() override;

  // Starts the server enumeration and shows the placeholder in the list.
  bool OnInitDialog() override;
  // Refuses a server name of blanks; the name is kept as typed.
  bool OnOK() override;
  // Takes the enumeration's names once its script has ended.
  void OnTimer(UINT_PTR timer_id) override;
  // A click on a check box or a version (the window moved the values first).
  void UpdateControlStates();
  // Ends a running enumeration (the dialog is closing).
  void EndEnumeration();
  // Adds a name to the sorted list unless a listed name begins with it (ignoring case).
  void AddServer(const CString& name);
  // The answers the last link remembered ("Link" section), and remembering this one's.
  void LoadFromProfile();
  void StoreToProfile() const;

  CString m_strSearching;
  CString m_strTempFolder;
  CString m_strUserName;
  CString m_strPassword;
  CString m_strServer;
  bool m_bTrustedConnection = false;
  bool m_bUseTcpIp = false;
  CString m_strPort;
  int m_nVersion = 0;  // 0 "SQL Server 2008", 1 "SQL Server 2005", 2 "SQL Server 2000 or SQL Server 7"
  bool m_bCredentialsReadOnly = false;  // the window makes the two edits read-only
  CStringArray m_arrServers;             // the server list, sorted

 private:
  std::unique_ptr<pelmaris::core::Process> m_pEnumeration;
};

class CSQLServerDatabaseDlg : public CDialogLogic {
 public:
  explicit CSQLServerDatabaseDlg(const CString& temp_folder);
  // Sorts the databases and selects the first.
  bool OnInitDialog() override;

  CString m_strTempFolder;
  CStringArray m_arrDatabases;  // the caller's lines of the database script; the list
  CString m_strConnection;
  CString m_strDatabase;
};

// The connection string of the dialog's answers; sqloledb tells which form it took (it names
// its database "Initial Catalog", the other forms "Database").
CString SqlServerConnectionString(const CSQLServerDlg& dialog, bool native_client_10, bool native_client,
                                  bool& sqloledb);

class CTarnwickDoc;
class CQuery;

enum class DatabaseChoice { kLinked, kEnded, kCorrect };

// Lists the server's databases in the script host, lets the user pick one and links; the
// connection string gains the database part ("Initial Catalog=" for sqloledb, else
// "Database=") once one is chosen. kCorrect: the string goes to the connection-string dialog.
DatabaseChoice LinkChosenDatabase(CTarnwickDoc& doc, CQuery* query, const CString& temp_folder, CString& connection,
                                  bool sqloledb);

// The scripts the dialogs run in the script host; every inserted text is a script literal.
CStringArray ServerEnumerationScript(const CString& result_file);
CStringArray DatabaseListScript(const CString& connection_string, const CString& result_file);

// The script host for scripts without a console (wscript beside cscript).
CString WindowedScriptHostPath();
// The lines of a UTF-16 result file; none when it is missing.
CStringArray ReadResultLines(const CString& path);
