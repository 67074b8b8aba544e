/*
 * Lists SQL Server instances through a background script, keeps the login answers and turns them
 * into an OLE DB connection string. OnInitDialog writes the script, starts the script host and
 * sets a timer; OnTimer polls until the process has ended, then moves the result file's names into
 * the sorted list. EndEnumeration stops this early, and the destructor calls it. OnInitDialog and
 * OnTimer build the same fixed file names in the temp folder, so a change to one must be made in
 * the other.
 */
#include "designer/sources/SqlServerDlg.h"

#include <algorithm>
#include <filesystem>

#include "designer/cube_build/CubeScriptRun.h"
#include "designer/model/ScriptHost.h"
#include "designer/sources/LinkSection.h"
#include "designer/sources/NoCaseList.h"
#include "designer/sources/SourcesIds.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/core/profile.h"
#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"
#include "platform/data/connection_string.h"

using pelmaris::core::QuotedLiteral;
using pelmaris::data::QuotedConnectionValue;

CSQLServerDlg::CSQLServerDlg(const CString& temp_folder)
    : CDialogLogic(IDD_SQL_SERVER), m_strTempFolder(temp_folder) {}

CSQLServerDlg::~CSQLServerDlg() { EndEnumeration(); }

bool CSQLServerDlg::OnInitDialog() {
  UpdateControlStates();
  m_strSearching = u"<searching for SQL servers>";
  const CString result = m_strTempFolder + u"/sqlserver.txt";
  const CString script = m_strTempFolder + u"/sqlserver.vbs";
  // A result left from an earlier run would otherwise be read as this run's names if the script
  // ended before creating its file.
  pelmaris::core::RemoveFileIfAny(result);
  try {
    WriteScriptFile(script, ServerEnumerationScript(result));
    auto process = std::make_unique<pelmaris::core::Process>();
    pelmaris::core::ProcessOptions options;
    options.argv = {WindowedScriptHostPath(), u"//B", script};
    if (process->Start(options)) {
      // The member takes the process only after a successful start, so a set m_pEnumeration means
      // there is something to poll or terminate.
      m_pEnumeration = std::move(process);
      SetTimer(kEnumerationTimer, kEnumerationMilliseconds);
    }
  } catch (const CFileException& error) {
    AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONERROR);
  }
  m_arrServers.Add(m_strSearching);
  return true;
}

void CSQLServerDlg::OnTimer(UINT_PTR timer_id) {
  // A tick while the script still runs does nothing, so the result file is read only after its
  // writer has ended.
  if (timer_id != kEnumerationTimer || !m_pEnumeration || m_pEnumeration->IsRunning()) return;
  KillTimer(kEnumerationTimer);
  // The placeholder leaves the list before any name is added, because AddServer relies on the list
  // being sorted and would compare names with it.
  if (const int placeholder = FindByPrefix(m_arrServers, m_strSearching); placeholder >= 0) {
    m_arrServers.RemoveAt(placeholder);
  }
  m_pEnumeration.reset();
  const CString result = m_strTempFolder + u"/sqlserver.txt";
  for (const CString& name : ReadResultLines(result)) AddServer(name);
  pelmaris::core::RemoveFileIfAny(result);
  pelmaris::core::RemoveFileIfAny(m_strTempFolder + u"/sqlserver.vbs");
}

void CSQLServerDlg::AddServer(const CString& name) {
  if (name.IsEmpty() || FindByPrefix(m_arrServers, name) >= 0) return;
  // Finds the first entry that does not sort before the name: "beta" goes to position 1 between
  // "Alpha" and "Gamma".
  int position = 0;
  while (position < m_arrServers.GetSize() && m_arrServers[position].CompareNoCase(name) < 0) ++position;
  m_arrServers.InsertAt(position, name);
}

void CSQLServerDlg::UpdateControlStates() {
  // Only the state of the controls changes here; the user name, password, port and TCP/IP values
  // stay as they are.
  m_bCredentialsReadOnly = m_bTrustedConnection;
  const bool port_shown = m_nVersion == 2 && m_bUseTcpIp;
  ShowControl(IDC_SQL_PORT, port_shown);
  ShowControl(IDC_SQL_PORT_LABEL, port_shown);
  EnableControl(IDC_SQL_TCPIP, m_nVersion == 2);
}

void CSQLServerDlg::LoadFromProfile() {
  using pelmaris::core::GetProfileInt;
  using pelmaris::core::GetProfileString;
  // The default of 1 makes a first use start with the trusted connection, although the member
  // itself starts as false.
  m_bTrustedConnection = GetProfileInt(kLinkSection, u"SQLServerTrustedConnection", 1) != 0;
  m_strServer = GetProfileString(kLinkSection, u"SQLServerServer");
  m_strUserName = GetProfileString(kLinkSection, u"SQLServerUserName");
  m_bUseTcpIp = GetProfileInt(kLinkSection, u"SQLServerTCPIP", 0) != 0;
  // The port is read and written only with TCP/IP on, so a link without it leaves the remembered
  // port untouched.
  if (m_bUseTcpIp) m_strPort = GetProfileString(kLinkSection, u"SQLServerPort");
}

// The password and the version are not stored.
void CSQLServerDlg::StoreToProfile() const {
  using pelmaris::core::WriteProfileInt;
  using pelmaris::core::WriteProfileString;
  WriteProfileInt(kLinkSection, u"SQLServerTrustedConnection", m_bTrustedConnection ? 1 : 0);
  WriteProfileString(kLinkSection, u"SQLServerServer", m_strServer);
  WriteProfileString(kLinkSection, u"SQLServerUserName", m_strUserName);
  WriteProfileInt(kLinkSection, u"SQLServerTCPIP", m_bUseTcpIp ? 1 : 0);
  if (m_bUseTcpIp) WriteProfileString(kLinkSection, u"SQLServerPort", m_strPort);
}

void CSQLServerDlg::EndEnumeration() {
  // The timer goes first so that no further tick is asked for, and a running process is terminated
  // before its owner lets go of it. A later call finds no process and terminates nothing.
  KillTimer(kEnumerationTimer);
  if (m_pEnumeration && m_pEnumeration->IsRunning()) m_pEnumeration->Terminate();
  m_pEnumeration.reset();
}

bool CSQLServerDlg::OnOK() {
  // Trim changes the string it is called on, so the test works on a copy.
  CString server = m_strServer;
  if (server.Trim().IsEmpty()) {
    AfxMessageBox(u"Please enter a server name.", MB_OK);
    return false;
  }
  return true;
}

CSQLServerDatabaseDlg::CSQLServerDatabaseDlg(const CString& temp_folder)
    : CDialogLogic(IDD_SQL_SERVER_DATABASE), m_strTempFolder(temp_folder) {}

bool CSQLServerDatabaseDlg::OnInitDialog() {
  SortNoCase(m_arrDatabases);
  // Sorting comes first, so this is the first name in the shown order. With an empty list
  // m_strDatabase keeps its value.
  if (!m_arrDatabases.IsEmpty()) m_strDatabase = m_arrDatabases[0];
  return true;
}

CString SqlServerConnectionString(const CSQLServerDlg& dialog, bool native_client_10, bool native_client,
                                  bool& sqloledb) {
  const bool trusted = dialog.m_bTrustedConnection;
  CString provider;
  // A native client is used only when the chosen version and the matching flag agree. Version 2,
  // or a version whose flag is false, falls through to sqloledb.
  if (dialog.m_nVersion == 0 && native_client_10) provider = u"SQLNCLI10";
  else if (dialog.m_nVersion == 1 && native_client) provider = u"SQLNCLI";
  sqloledb = provider.IsEmpty();
  if (!sqloledb) {
    return u"Provider=" + provider + u";Server=" + QuotedConnectionValue(dialog.m_strServer) + u";" +
           (trusted ? CString(u"Trusted_Connection=yes;")
                    : u"Uid=" + QuotedConnectionValue(dialog.m_strUserName) + u";Pwd=" +
                          QuotedConnectionValue(dialog.m_strPassword) + u";");
  }
  CString source = dialog.m_strServer;
  // The port joins the server name before quoting, so both form one value: server "db1" with port
  // "1433" gives "db1,1433".
  if (dialog.m_bUseTcpIp && !dialog.m_strPort.IsEmpty()) source += u"," + dialog.m_strPort;
  CString connection = u"Provider=sqloledb;Data Source=" + QuotedConnectionValue(source) + u";";
  if (dialog.m_bUseTcpIp) connection += u"Network Library=DBMSSOCN;";
  return connection + (trusted ? CString(u"Integrated Security=SSPI;")
                               : u"User Id=" + QuotedConnectionValue(dialog.m_strUserName) + u";Password=" +
                                     QuotedConnectionValue(dialog.m_strPassword) + u";");
}

// The two True arguments of CreateTextFile overwrite an existing file and write it as Unicode,
// which ReadResultLines needs because it reads UTF-16.
CStringArray ServerEnumerationScript(const CString& result_file) {
  CStringArray lines;
  for (const CString& line :
       {CString(u"Set oSQLApp =CreateObject(\"SQLDMO.Application\")"),
        CString(u"Set fso =CreateObject(\"scripting.filesystemobject\")"),
        u"Set f = fso.CreateTextFile(" + QuotedLiteral(result_file) + u",True,True)",
        CString(u"Set oNames = oSQLApp.ListAvailableSQLServers()"), CString(u"For i = 1 To oNames.Count"),
        CString(u"  f.WriteLine oNames.Item(i)"), CString(u"Next "), CString(u"f.Close")}) {
    lines.Add(line);
  }
  return lines;
}

// The result file holds either one catalog name per line, with exit code 0, or the error text of a
// failed Open, with exit code 1, so the exit code is needed to tell them apart. VBScript ignores
// case in names, so oRs and ors are one variable.
CStringArray DatabaseListScript(const CString& connection_string, const CString& result_file) {
  CStringArray lines;
  for (const CString& line :
       {CString(u"Set oConn =CreateObject(\"ADODB.Connection\")"),
        CString(u"Set fso =CreateObject(\"scripting.filesystemobject\")"),
        u"Set f = fso.CreateTextFile(" + QuotedLiteral(result_file) + u",True,True)", CString(u"On error resume next"),
        u"oConn.Open " + QuotedLiteral(connection_string), CString(u"if err.Number<>0 then"),
        CString(u"  f.WriteLine err.Description"), CString(u"  f.Close"), CString(u"  wscript.Quit(1)"),
        CString(u"end if"),
        // A failure past the login ends the script with an error instead of looping.
        CString(u"On error goto 0"), CString(u"Set oRs = oConn.OpenSchema(1)"), CString(u"Do While Not(ors.EOF)"),
        CString(u"  f.WriteLine ors(\"CATALOG_NAME\").Value"), CString(u"  ors.MoveNext"), CString(u"Loop"),
        CString(u"oRs.Close"), CString(u"oConn.Close"), CString(u"f.Close"), CString(u"wscript.Quit(0)")}) {
    lines.Add(line);
  }
  return lines;
}

CString WindowedScriptHostPath() {
  const CString host = GetScriptHostPath();
  // Keeps the folder and swaps the file name: "/opt/bin/cscript" gives "/opt/bin/wscript". A host
  // without a "/" gives the bare "wscript".
  return host.Left(host.ReverseFind(u'/') + 1) + u"wscript";
}

CStringArray ReadResultLines(const CString& path) {
  CStringArray lines;
  std::error_code error;
  // The overload with an error code reports a failed check as false instead of throwing, so that
  // also gives an empty list.
  if (!std::filesystem::exists(path.ToUtf8(), error)) return lines;
  CString text = ReadUtf16File(path);
  // With every carriage return gone, CR LF and plain LF endings split alike.
  text.Remove(u'\r');
  int start = 0;
  // Blank lines are kept, but a final line feed adds no extra line: "a\n\nb\n" gives "a", an empty
  // line and "b". AddServer drops the empty ones.
  while (start < text.GetLength()) {
    int end = text.Find(u'\n', start);
    if (end < 0) end = text.GetLength();
    lines.Add(text.Mid(start, end - start));
    start = end + 1;
  }
  return lines;
}
