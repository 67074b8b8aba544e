// The SQL Server link: its connection strings, the server list found by browser services on
// loopback, the database script in our wscript (against a closed port, a silent listener and
// a PostgreSQL string, since no SQL Server runs here) and the command around it.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "designer/cube_build/CubeScriptRun.h"
#include "designer/cube_build/WaitDlg.h"
#include "designer/sources/DatabaseDlg.h"
#include "designer/sources/SourcesIds.h"
#include "designer/sources/SqlServerDlg.h"
#include "designer/sources/TableODBCDlg.h"
#include "designer/sources/tests/local_server_search.h"
#include "designer/sources/tests/sources_test_support.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/program_folder.h"
#include "platform/core/registry.h"
#include "platform/data/connection_string.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using pelmaris::core::GetHeadlessModalRunner;

// The quote, semicolon, equals sign and ampersand would end an unquoted value early and turn x=1
// into a key of its own. The tests below therefore look for x=1 in parsed strings, messages and
// the registry file.
constexpr const char16_t* kHostilePassword = u"p\";x=1&\"";

// A TCP socket on 127.0.0.1: listening (logins wait for ever) or closed again (refused).
class LocalPort {
 public:
  // sin_port stays zero, so bind lets the kernel pick a free port and getsockname reads back which
  // one. The number is kept after the socket is closed, so a test can still aim at it.
  explicit LocalPort(bool listen) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Nothing here calls accept: the kernel completes the connection from the backlog, but the
    // client never receives a byte in reply.
    if (listen) ::listen(fd_, 4);
    else Close();
  }
  ~LocalPort() { Close(); }
  CString Port() const { return CString(std::to_string(port_)); }

 private:
  // Resetting fd_ makes a second call harmless. A closed port runs this in the constructor and
  // again in the destructor, when the descriptor number may already belong to another file.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  int port_ = 0;
};

// Besides answering, this sets the script host path for the process, so the tests that start
// scripts call it first. The existence check is on the windowed host, the program
// RunDatabaseScript starts.
bool HostBuilt() {
  const CString host = CString(PELMARIS_BIN_DIR) + u"/cscript";
  pelmaris::core::SetScriptHostPath(host);
  return std::filesystem::exists(WindowedScriptHostPath().ToUtf8());
}

// Server and user are fixed, so a test that needs a reachable address overwrites m_strServer after
// this call.
void Fill(CSQLServerDlg& dialog, int version, bool trusted, bool tcp, const CString& port, const CString& password) {
  dialog.m_nVersion = version;
  dialog.m_bTrustedConnection = trusted;
  dialog.m_bUseTcpIp = tcp;
  dialog.m_strPort = port;
  dialog.m_strServer = u"SRV";
  dialog.m_strUserName = u"sa";
  dialog.m_strPassword = password;
}

// The second row has version 0 without client10: it falls back to sqloledb even though the other
// client is present. Version 2 takes sqloledb whatever is installed. An empty port leaves out the
// comma as well, giving Data Source=SRV rather than SRV,1433.
TEST(SqlServerStrings, FormsByVersionAndInstalledClients) {
  const struct {
    int version;
    bool trusted;
    bool tcp;
    const char16_t* port;
    bool client10;
    bool client;
    const char16_t* expected;
    bool sqloledb;
  } cases[] = {
      {0, true, false, u"", true, true, u"Provider=SQLNCLI10;Server=SRV;Trusted_Connection=yes;", false},
      {0, false, true, u"1433", false, true, u"Provider=sqloledb;Data Source=SRV,1433;Network Library=DBMSSOCN;"
                                             u"User Id=sa;Password=pw;", true},
      {1, false, false, u"", true, true, u"Provider=SQLNCLI;Server=SRV;Uid=sa;Pwd=pw;", false},
      {2, false, true, u"1433", true, true,
       u"Provider=sqloledb;Data Source=SRV,1433;Network Library=DBMSSOCN;User Id=sa;Password=pw;", true},
      {2, true, true, u"", true, true, u"Provider=sqloledb;Data Source=SRV;Network Library=DBMSSOCN;"
                                       u"Integrated Security=SSPI;", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.expected).ToUtf8());
    CSQLServerDlg dialog(u"/tmp");
    Fill(dialog, c.version, c.trusted, c.tcp, c.port, u"pw");
    bool sqloledb = false;
    EXPECT_EQ(SqlServerConnectionString(dialog, c.client10, c.client, sqloledb), c.expected);
    EXPECT_EQ(sqloledb, c.sqloledb);
  }
  // A hostile password stays one value.
  CSQLServerDlg dialog(u"/tmp");
  // The string is parsed back rather than compared as text, so the test holds for any quoting
  // style that keeps the value whole. An empty x shows that no extra key was split off.
  Fill(dialog, 2, false, false, u"", kHostilePassword);
  bool sqloledb = false;
  const auto parsed = pelmaris::data::ConnectionString::Parse(
      SqlServerConnectionString(dialog, false, false, sqloledb).Str());
  EXPECT_EQ(parsed.GetOr(u"Password"), std::u16string(kHostilePassword));
  EXPECT_EQ(parsed.GetOr(u"x"), u"");
}

// unixODBC looks for odbcinst.ini in the folder named by ODBCSYSINI, so the test decides which
// drivers seem installed. The case without the driver has to come first, because nothing here
// removes a registration once it is made.
TEST(SqlServerClients, RegisteredOnlyWhenTheFreeTdsDriverIsInstalled) {
  TempFolder folder;
  const char* before = std::getenv("ODBCSYSINI");
  // The value is copied because the setenv below may invalidate the pointer getenv returned. The
  // null check on that pointer later tells an unset variable from an empty one.
  const std::string saved = before ? before : "";
  setenv("ODBCSYSINI", folder.Str().ToUtf8().c_str(), 1);
  WriteBytes(folder.File("odbcinst.ini"), "[SQLite3]\nDriver=libsqlite3odbc.so\n");
  CTarnwickDoc::RegisterSqlServerProgIds();
  EXPECT_FALSE(CTarnwickDoc::IsProgIdRegistered(u"SQLNCLI10"));
  EXPECT_FALSE(CTarnwickDoc::IsProgIdRegistered(u"SQLNCLI"));
  // The blanks around [FreeTDS] are deliberate input: the section must be recognised with spaces
  // outside its brackets.
  WriteBytes(folder.File("odbcinst.ini"), "[SQLite3]\nDriver=libsqlite3odbc.so\n\n [FreeTDS] \nDriver=libtdsodbc.so\n");
  CTarnwickDoc::RegisterSqlServerProgIds();
  EXPECT_TRUE(CTarnwickDoc::IsProgIdRegistered(u"SQLNCLI10"));
  EXPECT_TRUE(CTarnwickDoc::IsProgIdRegistered(u"SQLNCLI"));
  if (before) setenv("ODBCSYSINI", saved.c_str(), 1);
  else unsetenv("ODBCSYSINI");
}

// The expected list shows three rules: the empty name is dropped, SRV is not added once SRV2,
// which begins with it, is listed, and the order ignores case, since by character codes Beta would
// come before alpha.
TEST(SqlServerDialog, ServerListRulesAndControlStates) {
  CSQLServerDlg dialog(u"/tmp");
  for (const char16_t* name : {u"SRV2", u"SRV", u"alpha", u"", u"Beta"}) dialog.AddServer(name);
  EXPECT_EQ(std::vector<CString>(dialog.m_arrServers.begin(), dialog.m_arrServers.end()),
            (std::vector<CString>{u"alpha", u"Beta", u"SRV2"}));
  const struct {
    int version;
    bool tcp;
    bool trusted;
    bool port_shown;
    bool tcp_enabled;
  } states[] = {{2, true, true, true, true}, {2, false, false, false, true}, {0, true, false, false, false}};
  for (const auto& s : states) {
    dialog.m_nVersion = s.version;
    dialog.m_bUseTcpIp = s.tcp;
    dialog.m_bTrustedConnection = s.trusted;
    dialog.UpdateControlStates();
    EXPECT_EQ(dialog.IsControlVisible(IDC_SQL_PORT), s.port_shown);
    EXPECT_EQ(dialog.IsControlVisible(IDC_SQL_PORT_LABEL), s.port_shown);
    EXPECT_EQ(dialog.IsControlEnabled(IDC_SQL_TCPIP), s.tcp_enabled);
    EXPECT_EQ(dialog.m_bCredentialsReadOnly, s.trusted);
  }
  // Two calls of OnOK must leave exactly one message. Blanks alone count as no name, while a name
  // with blanks around it is accepted and stored untrimmed.
  pelmaris::core::GetHeadlessUiServices().ClearMessages();
  dialog.m_strServer = u"   ";
  EXPECT_FALSE(dialog.OnOK());
  dialog.m_strServer = u" SRV ";
  EXPECT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.m_strServer, u" SRV ");
  EXPECT_EQ(Messages(), std::vector<CString>{u"Please enter a server name."});
}

// Opens the dialog and ticks its timer until the enumeration script has ended.
void RunEnumeration(CSQLServerDlg& dialog) {
  // The placeholder and the timer must both exist right after opening, before any tick. A failed
  // ASSERT leaves only this helper, so the calling test goes on to its own checks.
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.m_arrServers.GetSize(), 1);
  EXPECT_EQ(dialog.m_arrServers[0], u"<searching for SQL servers>");
  ASSERT_EQ(dialog.GetTimers().count(CSQLServerDlg::kEnumerationTimer), 1u);
  // At most 100 ticks of 100 ms, about ten seconds. The dialog removes its timer once the
  // enumeration is over, which ends the loop early.
  for (int tick = 0; tick < 100 && !dialog.GetTimers().empty(); ++tick) {
    usleep(100'000);
    dialog.OnTimer(CSQLServerDlg::kEnumerationTimer);
  }
  EXPECT_TRUE(dialog.GetTimers().empty());
}

std::vector<CString> Servers(const CSQLServerDlg& dialog) {
  return std::vector<CString>(dialog.m_arrServers.begin(), dialog.m_arrServers.end());
}

// With no responder on the search port and no FreeTDS entry the result is empty, so the
// placeholder must go even when no name replaces it.
TEST(SqlServerDialog, EnumerationListsNoServersAndDropsThePlaceholder) {
  if (!HostBuilt()) PELMARIS_MISSING_PEER("the script host is not built");
  LocalServerSearch search;
  TempFolder folder;
  CSQLServerDlg dialog(folder.Str());
  RunEnumeration(dialog);
  EXPECT_TRUE(dialog.m_arrServers.IsEmpty());
}

// MSSQLSERVER, the default instance, is listed by its host alone, as ALPHA, while SQLEXPRESS gives
// ALPHA\SQLEXPRESS. The second server appears twice: as Sales, its section name in the FreeTDS
// text, and as SALESHOST\OLAP, from its own answer.
TEST(SqlServerDialog, EnumerationListsTheServersThatAnswerAndThoseFreeTdsNames) {
  if (!HostBuilt()) PELMARIS_MISSING_PEER("the script host is not built");
  using pelmaris::data::testing::BrowserAnswer;
  using pelmaris::data::testing::BrowserResponder;
  using pelmaris::data::testing::InstanceRecord;
  // The search comes first because both responders bind to the port it provides. They must stay
  // alive until RunEnumeration returns.
  LocalServerSearch search("[Sales]\n\thost = 127.0.0.2\n\tport = 1433\n");
  BrowserResponder alpha("0.0.0.0", search.Port(),
                         {BrowserAnswer(InstanceRecord("ALPHA", "MSSQLSERVER") + InstanceRecord("ALPHA", "SQLEXPRESS"))});
  BrowserResponder sales("127.0.0.2", search.Port(), {BrowserAnswer(InstanceRecord("SALESHOST", "OLAP"))});
  TempFolder folder;
  CSQLServerDlg dialog(folder.Str());
  RunEnumeration(dialog);
  EXPECT_EQ(Servers(dialog), (std::vector<CString>{u"ALPHA", u"ALPHA\\SQLEXPRESS", u"Sales", u"SALESHOST\\OLAP"}));
}

// Runs the database script to its end; its exit code and result lines.
std::pair<int, CStringArray> RunDatabaseScript(const TempFolder& folder, const CString& connection) {
  const CString script = folder.File("db.vbs");
  WriteScriptFile(script, DatabaseListScript(connection, folder.File("db.txt")));
  pelmaris::core::Process process;
  EXPECT_TRUE(process.Start({{WindowedScriptHostPath(), u"//B", script}}));
  // The order inside the braces matters: a braced list is evaluated left to right, so Wait returns
  // before the result file is read. Passing both to a function such as make_pair would lose that
  // guarantee.
  return {process.Wait(), ReadResultLines(folder.File("db.txt"))};
}

TEST(SqlServerScript, ClosedPortGivesTheErrorAndPostgresGivesItsDatabases) {
  if (!HostBuilt()) PELMARIS_MISSING_PEER("the script host is not built");
  TempFolder folder;
  LocalPort closed(false);
  CSQLServerDlg dialog(folder.Str());
  Fill(dialog, 2, false, true, closed.Port(), kHostilePassword);
  dialog.m_strServer = u"127.0.0.1";
  bool sqloledb = false;
  const auto [failed, error_lines] = RunDatabaseScript(folder, SqlServerConnectionString(dialog, false, false, sqloledb));
  EXPECT_EQ(failed, 1);
  ASSERT_FALSE(error_lines.IsEmpty());
  EXPECT_FALSE(error_lines[0].IsEmpty());
  // The error text goes on to the user, so it must not repeat any part of the password.
  EXPECT_EQ(error_lines[0].Find(u"x=1"), -1) << error_lines[0].ToUtf8();

  // The server is required only at this point, so the closed-port half has already run where
  // PostgreSQL cannot start.
  REQUIRE_POSTGRES(server);
  const auto [listed, databases] = RunDatabaseScript(folder, PostgresConnectionString(*server));
  EXPECT_EQ(listed, 0);
  const std::vector<CString> names(databases.begin(), databases.end());
  EXPECT_NE(std::find(names.begin(), names.end(), u"postgres"), names.end());
}

// The modal runner and the message log are shared by the whole process, so they are cleared around
// each test. Answers are used in the order they were queued, so a test queues them in the order
// its dialogs will open.
class SqlServerCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    GetHeadlessModalRunner().Clear();
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
  }
  void TearDown() override { GetHeadlessModalRunner().Clear(); }
  LocalServerSearch m_search;  // the connection dialog's enumeration stays on loopback
  // The wait dialog's answer: it polls until the script has ended.
  void QueueWaitForTheScript() {
    // No event loop runs here, so the callback plays the timer itself. It returns only when the
    // script ends, which suits a refused or answering server but not the silent listener.
    GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
      while (!logic.HasEnded()) {
        logic.OnTimer(CWaitDlg::kTimerId);
        usleep(20'000);
      }
    });
  }
  // The connection dialog's answers: version 2000 over TCP/IP to a local port.
  void QueueConnection(const CString& port) {
    // The port is captured by value because the callback runs later, when the command opens the
    // dialog and the caller's temporary string is gone. If another dialog came up first, the
    // reference cast would throw.
    GetHeadlessModalRunner().QueueAnswer(IDOK, [port](CDialogLogic& logic) {
      auto& dialog = dynamic_cast<CSQLServerDlg&>(logic);
      dialog.m_nVersion = 2;
      dialog.m_bTrustedConnection = false;
      dialog.m_bUseTcpIp = true;
      dialog.m_strPort = port;
      dialog.m_strServer = u"127.0.0.1";
      dialog.m_strUserName = u"sa";
      dialog.m_strPassword = kHostilePassword;
    });
  }
  // True only when both the script, which is built from the connection string, and its result file
  // are gone.
  bool ScriptFilesGone(const CString& folder) {
    for (const char* name : {"sqlserverdb.vbs", "sqlserverdb.txt"}) {
      if (std::filesystem::exists((folder + u"/" + CString(name)).ToUtf8())) return false;
    }
    return true;
  }
};

TEST_F(SqlServerCommand, FailedLoginShowsTheFirstLineThenTheCorrectionDialog) {
  if (!HostBuilt()) PELMARIS_MISSING_PEER("the script host is not built");
  LocalPort closed(false);
  SourcesDoc d;
  const CString temp = d.doc.GetTempFolder();
  // Three answers cover one run: the connection, the wait and the correction dialog. Cancelling
  // the last ends the command without a new attempt.
  QueueConnection(closed.Port());
  CString shown;
  QueueWaitForTheScript();
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL, [&](CDialogLogic& logic) {
    shown = dynamic_cast<CDatabaseDlg&>(logic).m_strConnection;
  });
  d.doc.OnLinkSqlServer();
  const auto dialogs = GetHeadlessModalRunner().GetShownDialogs();
  EXPECT_EQ(dialogs, (std::vector<UINT>{IDD_SQL_SERVER, CWaitDlg::IDD, IDD_DATABASE}));
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Find(u"x=1"), -1);
  // The correction dialog gets the string that was tried, with stars in place of the password, so
  // the user can mend the server or port without seeing it.
  EXPECT_EQ(shown, u"Provider=sqloledb;Data Source=127.0.0.1," + closed.Port() +
                       u";Network Library=DBMSSOCN;User Id=sa;Password=********;");
  EXPECT_TRUE(ScriptFilesGone(temp));
  // The port is remembered even though the login failed. The registry file is then read as raw
  // bytes, so the password would be noticed under any key.
  EXPECT_EQ(pelmaris::core::GetProfileString(u"Link", u"SQLServerPort"), closed.Port());
  const std::string registry = ReadBytes(CString(pelmaris::core::Registry::DefaultUserFile().string()));
  EXPECT_EQ(registry.find("x=1"), std::string::npos);
}

// The pid of our own child running this script, found by its unique path.
pid_t ScriptProcess(const CString& script) {
  // The arguments in cmdline are separated by null bytes, but the script path is one argument, so
  // a plain substring search finds it. Zero means that no such process exists yet.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string cmdline = ReadBytes(CString((entry.path() / "cmdline").string()));
    if (cmdline.find(script.ToUtf8()) != std::string::npos) return std::atoi(entry.path().filename().c_str());
  }
  return 0;
}

TEST_F(SqlServerCommand, AScriptKilledFromOutsideOpensTheCorrectionDialog) {
  if (!HostBuilt()) PELMARIS_MISSING_PEER("the script host is not built");
  // The silent listener keeps the script waiting for its login, so it is still running when the
  // signal arrives.
  LocalPort silent(true);
  SourcesDoc d;
  const CString temp = d.doc.GetTempFolder();
  QueueConnection(silent.Port());
  GetHeadlessModalRunner().QueueAnswer(IDOK, [&](CDialogLogic& logic) {
    pid_t script = 0;
    // The script may need a moment to appear in /proc, so this looks up to 100 times, 20 ms apart,
    // about two seconds.
    for (int tries = 0; tries < 100 && !script; ++tries, usleep(20'000)) script = ScriptProcess(temp + u"/sqlserverdb.vbs");
    // This check must stay ahead of kill: a pid of 0 would send the signal to the test's own
    // process group.
    ASSERT_GT(script, 0);
    kill(script, SIGKILL);
    while (!logic.HasEnded()) {
      logic.OnTimer(CWaitDlg::kTimerId);
      usleep(20'000);
    }
  });
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL);
  d.doc.OnLinkSqlServer();
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(), (std::vector<UINT>{IDD_SQL_SERVER, CWaitDlg::IDD, IDD_DATABASE}));
  // A killed script opens the correction dialog without a message, unlike a failed login, which
  // shows the first error line.
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(ScriptFilesGone(temp));
}

TEST_F(SqlServerCommand, CancelEndsTheScriptAndRemovesItsFiles) {
  if (!HostBuilt()) PELMARIS_MISSING_PEER("the script host is not built");
  LocalPort silent(true);
  SourcesDoc d;
  const CString temp = d.doc.GetTempFolder();
  QueueConnection(silent.Port());
  unsigned script_mode = 0;
  // The mode is read while the wait dialog is open, because the script file is deleted afterwards.
  // If stat fails, script_mode stays 0 and the 0600 check fails.
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL, [&](CDialogLogic&) {
    struct stat info {};
    if (stat((temp + u"/sqlserverdb.vbs").ToUtf8().c_str(), &info) == 0) script_mode = info.st_mode & 0777;
  });
  // Cancelling the wait still leads to the correction dialog, so that needs an answer too.
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL);
  d.doc.OnLinkSqlServer();
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(), (std::vector<UINT>{IDD_SQL_SERVER, CWaitDlg::IDD, IDD_DATABASE}));
  EXPECT_EQ(script_mode, 0600u);
  EXPECT_TRUE(ScriptFilesGone(temp));
  EXPECT_TRUE(Messages().empty());
}

// No SQL Server runs here: the step runs on a PostgreSQL string without its database, which
// both database keys reach (the ODBC bridge reads "Initial Catalog" as the database).
TEST_F(SqlServerCommand, TheChosenDatabaseIsAppendedAndItsTablesLinked) {
  if (!HostBuilt()) PELMARIS_MISSING_PEER("the script host is not built");
  REQUIRE_POSTGRES(server);
  CString without_database = PostgresConnectionString(*server);
  // Exactly one replacement proves that the database name was really cut out, so only the appended
  // key can select sales_step.
  ASSERT_EQ(without_database.Replace(u"Database=postgres;", u""), 1);
  // The drop allows a repeated run in the same process, where the shared server still holds the
  // database. The table needs a second connection, since a PostgreSQL session stays in one
  // database.
  RunStatements(PostgresConnectionString(*server), {u"DROP DATABASE IF EXISTS sales_step", u"CREATE DATABASE sales_step"});
  RunStatements(without_database + u"Database=sales_step;", {u"CREATE TABLE orders (id INTEGER PRIMARY KEY)"});
  const struct {
    bool sqloledb;
    const char16_t* key;
  } cases[] = {{false, u"Database="}, {true, u"Initial Catalog="}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.key).ToUtf8());
    // The framework calls SetUp once per test, not per case. Without this call the second case
    // would also see the dialogs of the first.
    SetUp();
    SourcesDoc d;
    QueueWaitForTheScript();
    GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
      dynamic_cast<CSQLServerDatabaseDlg&>(logic).m_strDatabase = u"sales_step";
    });
    GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
      // Assigning the comparison also unticks the other rows, so exactly one table is linked
      // whatever was ticked before.
      for (auto& row : dynamic_cast<CTableODBCDlg&>(logic).m_rows) row.checked = row.text == u"public.orders";
    });
    // The call extends this string in place, so each case starts from a fresh copy. The linked
    // table must store the extended form, ending for example in Initial Catalog=sales_step; for
    // the second case.
    CString connection = without_database;
    EXPECT_EQ(LinkChosenDatabase(d.doc, d.query, d.doc.GetTempFolder(), connection, c.sqloledb), DatabaseChoice::kLinked);
    EXPECT_EQ(connection, without_database + c.key + u"sales_step;");
    EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(),
              (std::vector<UINT>{CWaitDlg::IDD, IDD_SQL_SERVER_DATABASE, IDD_TABLES_ODBC}));
    ASSERT_EQ(d.query->m_arrTables.GetSize(), 1);
    EXPECT_EQ(d.query->m_arrTables[0]->m_strDisplayName, u"public.orders");
    EXPECT_EQ(d.query->m_arrTables[0]->m_strConnectionString, connection);
    EXPECT_TRUE(ScriptFilesGone(d.doc.GetTempFolder()));
    EXPECT_TRUE(Messages().empty());
  }
}

}  // namespace
