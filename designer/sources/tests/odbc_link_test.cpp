// The ODBC link with odbc.ini files of the test's own: the data-source pages, the file each
// page's administrator button opens, the connect dialog's user name, a password that needs
// quoting, and the masked connection dialog.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "designer/sources/DSNPropertySheet.h"
#include "designer/sources/DatabaseDlg.h"
#include "designer/sources/TableODBCDlg.h"
#include "designer/sources/tests/sources_test_support.h"
#include "platform/core/tests/stub_opener.h"
#include "platform/data/odbc_data_sources.h"

namespace {

using pelmaris::core::GetHeadlessModalRunner;

// User sources in $ODBCINI, system sources in $ODBCSYSINI/odbc.ini (with the drivers). One
// folder for the whole binary: the driver manager keeps the paths it found first.
struct OdbcFiles {
  // ODBCSYSINI moves the driver list as well as the system sources, so the machine's odbcinst.ini
  // is copied in; without it the driver names used in these tests would be unknown. Both source
  // files start out empty but present.
  OdbcFiles() {
    std::filesystem::copy_file("/etc/odbcinst.ini", folder.Path() / "odbcinst.ini");
    setenv("ODBCSYSINI", folder.Str().ToUtf8().c_str(), 1);
    setenv("ODBCINI", folder.File("user.ini").ToUtf8().c_str(), 1);
    User("");
    System("");
  }
  void User(const std::string& text) { WriteBytes(folder.File("user.ini"), text); }
  void System(const std::string& text) { WriteBytes(folder.File("odbc.ini"), text); }
  TempFolder folder;
};

OdbcFiles& Files() {
  static OdbcFiles files;
  return files;
}
// Runs Files() during static initialization, before main, so the variables are set before any test
// can make the driver manager look for its files.
const bool kOdbcFilesReady = (Files(), true);

// Keeps the order of the rows, because the sorting is part of what is tested.
std::vector<CString> Names(const CPSParent& page) {
  std::vector<CString> names;
  for (const auto& row : page.m_rows) names.push_back(row.name);
  return names;
}

TEST(DataSourcePages, SortedIgnoringCaseAndAtMost1024) {
  OdbcFiles& files = Files();
  // Written out of order and in mixed case: a sort that minded case would put Beta before alpha.
  files.User("[gamma]\nDriver=SQLite3\n[alpha]\nDriver=SQLite3\n[Beta]\nDriver=SQLite3\n");
  files.System("[Sales]\nDriver=PostgreSQL Unicode\n");
  CDSNPropertySheet sheet;
  sheet.OnInitDialog();
  EXPECT_EQ(Names(sheet.m_pageUser), (std::vector<CString>{u"alpha", u"Beta", u"gamma"}));
  EXPECT_EQ(Names(sheet.m_pageSystem), std::vector<CString>{u"Sales"});
  EXPECT_EQ(sheet.m_pageUser.m_rows[0].comment, u"SQLite3");

  // Only the page on screen hands over its selection.
  sheet.m_pageUser.m_nSelected = 1;
  // Page 0 is the system page, which has no selection here, while the user page has row 1
  // selected. OK must therefore leave both names empty; with page 1 active, the double click takes
  // "Beta" and closes the sheet.
  sheet.m_nActivePage = 0;
  sheet.OnOK();
  EXPECT_EQ(sheet.m_pageUser.m_strDsn, u"");
  EXPECT_EQ(sheet.m_pageSystem.m_strDsn, u"");
  sheet.m_nActivePage = 1;
  sheet.OnDblclkList();
  EXPECT_EQ(sheet.m_pageUser.m_strDsn, u"Beta");
  EXPECT_TRUE(sheet.HasEnded());

  // The driver manager re-reads odbc.ini at every step, so the limit is shown on a small one.
  EXPECT_EQ(pelmaris::data::ListDataSources(false, 2).entries.size(), 2u);
}

TEST(DataSourcePages, MissingOrMalformedFilesListNothing) {
  OdbcFiles& files = Files();
  // The files are shared by the whole binary, so the system source of an earlier test is cleared
  // first.
  files.System("");
  const std::string malformed[] = {"\x01\xff[[[\n= =\nDriver\n]\n", "[unclosed\nDriver=SQLite3\n"};
  for (const std::string& text : malformed) {
    files.User(text);
    CDSNPropertySheet sheet;
    sheet.OnInitDialog();
    // How many rows the driver manager makes of such text is left open; a row without a name is
    // what must not appear.
    for (const CString& name : Names(sheet.m_pageUser)) EXPECT_FALSE(name.IsEmpty());
  }
  std::filesystem::remove(files.folder.File("user.ini").ToUtf8());
  CDSNPropertySheet sheet;
  sheet.OnInitDialog();
  EXPECT_TRUE(sheet.m_pageUser.m_rows.empty());
  // Puts the file back for the tests that follow.
  files.User("");
}

// Runs the system page's button as a user who may not write the system folder; the
// messages it showed, one per line ("!" when the child failed).
std::string AdministratorAsAnotherUser(CPSParent& page) {
  // The path is worked out before the fork, because the parent needs it too, to restore the file's
  // mode afterwards. The messages the child collects exist only in its own memory, so they come
  // back through a file named after its process id.
  const std::string file = SystemOdbcIniPath().ToUtf8();
  const pid_t child = fork();
  if (child == 0) {
    // The group has to change first: once the user id is given up, the process may no longer
    // change its group. Exit code 3 reaches the caller as "!".
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (geteuid() != 0) chmod(file.c_str(), 0444);  // not root from the start: the owner gives up writing
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
    page.OnAdministrator();
    std::string text;
    for (const CString& message : Messages()) text += message.ToUtf8() + "\n";
    // The temporary stream is closed at the end of this statement, which matters because _exit
    // flushes nothing.
    std::ofstream(std::filesystem::temp_directory_path() / ("admin-" + std::to_string(getpid()) + ".txt")) << text;
    // _exit skips the static destructors and the test framework's own ending, which belong to the
    // parent; a normal exit would run them in the child as well, on the folder both share.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  chmod(file.c_str(), 0644);
  const auto result = std::filesystem::temp_directory_path() / ("admin-" + std::to_string(child) + ".txt");
  // A child that was killed or left with a code other than 0 gives "!", which no expected message
  // equals.
  std::string text = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ReadBytes(CString(result.string())) : "!";
  std::filesystem::remove(result);
  return text;
}

// The stub opener's record grows with each file opened, so every expectation repeats the earlier
// lines and adds one. The system file is opened twice, first by this process and then by the
// forked child under another user, and the child's line has to show up in the same record.
TEST(DataSourcePages, EachPageOpensItsOwnFileTheSystemOneReadOnlyForOthers) {
  OdbcFiles& files = Files();
  const std::string system_file = files.folder.File("odbc.ini").ToUtf8();
  const std::string user_file = files.folder.File("user.ini").ToUtf8();
  const TempFolder opener_folder;
  const pelmaris::testing::StubOpener opener(opener_folder.Path());
  CDSNPropertySheet sheet;
  sheet.m_pageUser.OnAdministrator();
  EXPECT_EQ(opener.Opened(1), user_file + "\n");
  pelmaris::core::GetHeadlessUiServices().ClearMessages();
  sheet.m_pageSystem.OnAdministrator();
  EXPECT_EQ(opener.Opened(2), user_file + "\n" + system_file + "\n");
  EXPECT_TRUE(Messages().empty());

  // The folder is the test's own (0700): another user may not even open the file in it.
  EXPECT_EQ(AdministratorAsAnotherUser(sheet.m_pageSystem),
            "You may not change the system data sources: " + system_file +
                " opens read-only.\r\n\r\nAsk your administrator to add or change a system data source.\n");
  EXPECT_EQ(opener.Opened(3), user_file + "\n" + system_file + "\n" + system_file + "\n");
}

// Sets environment variables for one scope (nullptr unsets one) and restores them after.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(std::initializer_list<std::pair<std::string, const char*>> values) {
    saved_.reserve(values.size());
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      // The old value is copied before the variable changes, since the pointer from getenv may not
      // survive setenv. An unset variable is kept apart from an empty one, so that it can be unset
      // again.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value) {
        setenv(name.c_str(), value, 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    // Values go back in the order they were saved, so a name should be listed once: a second entry
    // would have saved the value set by the first.
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The file the driver manager's own tool names for the user's data sources.
std::string OdbcinstUserFile() {
  // Without the tool the shell prints nothing on standard output, the loop finds no line and the
  // result is empty.
  FILE* pipe = popen("odbcinst -j 2>/dev/null", "r");
  if (!pipe) return {};
  const std::string label = "USER DATA SOURCES..: ";
  std::string file;
  char line[4200];
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string text(line);
    // The label is 21 characters long. For a line with "/a/b" after it the last character before
    // the line end is at 24, so the length taken is 24 + 1 - 21 = 4.
    if (text.rfind(label, 0) == 0) file = text.substr(label.size(), text.find_last_not_of("\r\n") + 1 - label.size());
  }
  pclose(pipe);
  return file;
}

// The user page lists and opens the odbc.ini the driver manager reads: $ODBCINI when set, else
// the one in the login's home folder, never one that only HOME points at.
TEST(DataSourcePages, TheUserPageIsTheDriverManagersFileWhateverHomeSays) {
  OdbcFiles& files = Files();
  files.User("[Nightly sales]\nDriver=SQLite3\n");
  const TempFolder elsewhere;
  // A decoy: this source must not be listed, although HOME points at its folder in both halves of
  // the test.
  WriteBytes(elsewhere.File(".odbc.ini"), "[only in HOME]\nDriver=SQLite3\n");
  {
    // ODBCINI is still set to the shared user file here, so that file wins over HOME.
    const ScopedEnvironment home({{"HOME", elsewhere.Str().ToUtf8().c_str()}});
    EXPECT_EQ(UserOdbcIniPath().ToUtf8(), files.folder.File("user.ini").ToUtf8());
    EXPECT_EQ(OdbcinstUserFile(), files.folder.File("user.ini").ToUtf8());
    CPSParent page(false);
    page.FillDataSourceList();
    EXPECT_EQ(Names(page), std::vector<CString>{u"Nightly sales"});
  }
  const ScopedEnvironment home({{"HOME", elsewhere.Str().ToUtf8().c_str()}, {"ODBCINI", nullptr}});
  // Reads the home folder from the account database, which a changed HOME does not affect.
  const passwd* login = getpwuid(getuid());
  ASSERT_NE(login, nullptr);
  const std::string login_file = std::string(login->pw_dir) + "/.odbc.ini";
  EXPECT_EQ(pelmaris::data::DataSourceFile(false), login_file);
  EXPECT_EQ(OdbcinstUserFile(), login_file) << "odbcinst (the driver manager's tool) is not installed";
  CPSParent page(false);
  page.FillDataSourceList();
  // The login's real file may hold any sources or none, so only the absence of the decoy can be
  // checked.
  for (const CString& name : Names(page)) EXPECT_NE(name, u"only in HOME");
}

TEST(DatabaseDlgLogic, PasswordsShowMaskedAndSurviveUntouched) {
  struct Row {
    const char16_t* stored;
    const char16_t* shown;
    const char16_t* typed;  // null: left as shown
    const char16_t* result;
  };
  // The rows cover a quoted password left as shown, the server changed from h to h2 with the mask
  // left in place, a new password typed over the old one, a string without a password, and one
  // that cannot be parsed and passes through unchanged. In the second row the mask must turn back
  // into the stored password, doubled quote included.
  const Row rows[] = {
      {u"Provider=MSDASQL;DSN=x;PWD=\"s;e}c\";", u"Provider=MSDASQL;DSN=x;PWD=********;", nullptr,
       u"Provider=MSDASQL;DSN=x;PWD=\"s;e}c\";"},
      {u"Provider=sqloledb;Data Source=h;User Id=sa;Password=\"p\"\";x=1&\"", u"", u"Provider=sqloledb;Data Source=h2;User Id=sa;Password=********",
       u"Provider=sqloledb;Data Source=h2;User Id=sa;Password=\"p\"\";x=1&\""},
      {u"Provider=MSDASQL;DSN=x;PWD=old", u"", u"Provider=MSDASQL;DSN=x;PWD=new", u"Provider=MSDASQL;DSN=x;PWD=new"},
      {u"Provider=MSDASQL;DSN=x", u"Provider=MSDASQL;DSN=x", nullptr, u"Provider=MSDASQL;DSN=x"},
      {u"Provider=\"unbalanced", u"Provider=\"unbalanced", nullptr, u"Provider=\"unbalanced"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.stored).ToUtf8());
    CDatabaseDlg dialog;
    dialog.SetConnection(row.stored);
    // An empty shown text means that the row does not check what is displayed.
    if (*row.shown) { EXPECT_EQ(dialog.m_strConnection, row.shown); }
    EXPECT_LT(dialog.m_strConnection.Find(u"s;e}c"), 0);
    if (!row.typed) {
      EXPECT_EQ(dialog.GetConnection(), row.result);
      continue;
    }
    dialog.m_strConnection = row.typed;
    // Both sides are parsed and written out again, so that differences in quoting or spelling do
    // not count, only the keys and values.
    EXPECT_EQ(pelmaris::data::ConnectionString::Parse(dialog.GetConnection().Str()).ToString(),
              pelmaris::data::ConnectionString::Parse(row.result).ToString());
  }
}

TEST(OdbcLink, APostgresSourceAsksForItsPasswordWithTheConfiguredUser) {
  REQUIRE_POSTGRES(server);
  // The table is dropped before the role because PostgreSQL refuses to drop a role that still
  // holds privileges, and the grant from an earlier run would be one.
  RunStatements(PostgresConnectionString(*server),
                {u"DROP TABLE IF EXISTS public.items", u"CREATE TABLE public.items (id integer)",
                 u"DROP ROLE IF EXISTS olap", u"CREATE ROLE olap LOGIN PASSWORD 'p;w}x'",
                 u"GRANT SELECT ON public.items TO olap"});
  // Servername and port of the server's TCP form.
  const auto tcp = pelmaris::data::ConnectionString::Parse(server->TcpConnectionString("u", "p"));
  const std::string host = CString(tcp.GetOr(u"Servername")).ToUtf8();
  const std::string port = CString(tcp.GetOr(u"Port")).ToUtf8();
  struct Row {
    const char* key;
  };
  // The user name may be configured under any of these keys; each has to reach the connect dialog
  // as the suggested user.
  for (const char* key : {"UID", "UserID", "Username"}) {
    SCOPED_TRACE(key);
    OdbcFiles& files = Files();
    files.System("");
    files.User("[shop]\nDriver=PostgreSQL Unicode\nServername=" + host + "\nPort=" + port +
               "\nDatabase=postgres\n" + key + "=olap\n");
    SourcesDoc d;
    GetHeadlessModalRunner().Clear();
    GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
      auto& sheet = dynamic_cast<CDSNPropertySheet&>(logic);
      sheet.m_nActivePage = 1;
      sheet.m_pageUser.m_nSelected = 0;
    });
    CString user;
    // The suggested name is copied out and checked after the link, while only the password is
    // filled in, as a user would do.
    GetHeadlessModalRunner().QueueAnswer(IDOK, [&user](CDialogLogic& logic) {
      auto& connect = dynamic_cast<CConnectDlg&>(logic);
      user = connect.m_strUserName;
      connect.m_strPassword = u"p;w}x";
    });
    GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
      // The server may hold other tables, so the rows are picked by name and the rest unticked.
      for (auto& row : dynamic_cast<CTableODBCDlg&>(logic).m_rows) row.checked = row.text == u"public.items";
    });
    d.doc.OnLinkOdbc();
    EXPECT_EQ(user, u"olap");
    ASSERT_EQ(d.query->m_arrTables.GetSize(), 1) << (Messages().empty() ? "" : Messages()[0].ToUtf8());
    // The user is stored as UID whichever key the file used. The password is quoted because it
    // contains a semicolon; unquoted, its value would end after the p.
    EXPECT_EQ(d.query->m_arrTables[0]->m_strConnectionString, u"Provider=MSDASQL;DSN=shop;UID=olap;PWD=\"p;w}x\";");
  }
  GetHeadlessModalRunner().Clear();
}

}  // namespace
