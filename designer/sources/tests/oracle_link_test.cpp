// The Oracle link: tnsnames.ora reading, homes, the connection strings and the command up to
// the connection (no Oracle driver runs here: it ends in "Connection failed." and the
// connection-string dialog).
#include <cstdlib>
#include <random>

#include "designer/sources/DatabaseDlg.h"
#include "designer/sources/OracleDlg.h"
#include "designer/sources/SourcesIds.h"
#include "designer/sources/tests/sources_test_support.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"

namespace {

using pelmaris::core::GetHeadlessModalRunner;

// The copy lets gtest compare the array with a braced list and print both sides on a mismatch.
std::vector<CString> Names(const CStringArray& array) { return std::vector<CString>(array.begin(), array.end()); }

// A name is the text before "=" outside parentheses, so in the first case ADDRESS, HOST and
// SERVICE_NAME, all inside the group of ORCL, are not listed. A line that starts with "#",
// indented or not, is dropped, but a "#" after an entry is ordinary text: "DEV = (X = 1) # note =
// (y)" gives DEV and "# note".
TEST(Tnsnames, TopLevelNamesInFileOrder) {
  const struct {
    const char* text;
    std::vector<CString> names;
  } cases[] = {
      {"ORCL =\r\n  (DESCRIPTION =\r\n    (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521))\r\n"
       "    (CONNECT_DATA =\r\n      (SERVICE_NAME = orcl)\r\n    )\r\n  )\r\n",
       {u"ORCL"}},
      {"# all servers\n   # indented comment = (x)\nSALES = (A = 1)\nHR=(B=(C=2))\n", {u"SALES", u"HR"}},
      {"DEV = (X = 1) # note = (y)\n", {u"DEV", u"# note"}},
      {"A, B = (DESCRIPTION = (ADDRESS = (HOST = h)))\nC = ((()))\n", {u"A, B", u"C"}},
      {"P = (x)) Q = (y)\nR = (z)\n", {u"P", u") Q", u"(y)R", u"(z)"}},  // no group after a stray ")"
      {"= (x)\nS = (y)\n", {u"=    S ="}},
      {"\tT1\t=\t(x)\n\tT2 = (y)", {u"T1", u"T2"}},
      {"", {}},
      {"((unbalanced\n", {u"((unbalanced"}},
  };
  // The last cases fix what broken input gives: after a stray ")" the following groups are no
  // longer skipped and come back as parts of names, and an unclosed "((unbalanced" is returned as
  // a name without its line break.
  for (const auto& c : cases) {
    // The cases have no names of their own, so the trace puts the parsed text into a failure.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Names(ParseTnsnames(c.text)), c.names);
  }
}

TEST(Tnsnames, BinaryAndLargeFilesGiveAListWithoutHanging) {
  // A fixed seed makes mt19937 give the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string binary(1 << 16, '\0');
  // The cast keeps the low eight bits, so NUL bytes, parentheses, "=" and "#" can all turn up.
  for (char& byte : binary) byte = static_cast<char>(random());
  (void)ParseTnsnames(binary);
  // The number in a name is the offset where its entry begins: N0 takes 25 bytes, so the next is
  // N25. An entry grows to at most 31 bytes, which makes more than 320,000 of them and leaves the
  // bound of 100,000 well below the real count.
  std::string large;
  while (large.size() < 10'000'000) large += "N" + std::to_string(large.size()) + " = (D = (A = (H = x)))\n";
  const CStringArray names = ParseTnsnames(large);
  EXPECT_GT(names.GetSize(), 100000);
  EXPECT_EQ(names[0], u"N0");
}

// KEY_B has no ORACLE_HOME value and gives no home. KEY_A and KEY_C carry the same name, so the
// later path, /opt/oracle/1b, replaces the first. With the home from the environment that leaves
// two entries.
TEST(OracleHomes, SubkeysWithBothValuesAndTheEnvironmentHome) {
  TempFolder folder;
  const std::string machine = (folder.Path() / "machine").string();
  WriteBytes(CString(machine),
             "PELMARIS-REGISTRY 1\n"
             "K SOFTWARE ORACLE KEY_A\nV ORACLE_HOME_NAME S OraHome1\nV ORACLE_HOME S /opt/oracle/1\n"
             "K SOFTWARE ORACLE KEY_B\nV ORACLE_HOME_NAME S NoPath\n"
             "K SOFTWARE ORACLE KEY_C\nV ORACLE_HOME_NAME S OraHome1\nV ORACLE_HOME S /opt/oracle/1b\n"
             "END\n");
  pelmaris::core::Registry registry((folder.Path() / "user").string(), machine);
  setenv("ORACLE_HOME", "/u01/app/xeclient/", 1);
  CMapStringToString homes;
  // The result is the environment's home without its closing slash; in the map it is filed under
  // its last folder name, xeclient.
  EXPECT_EQ(ReadOracleHomes(registry, homes), u"/u01/app/xeclient");
  // This comes before the ASSERT, which would leave the test early and let the variable reach the
  // tests that follow.
  unsetenv("ORACLE_HOME");
  ASSERT_EQ(homes.GetCount(), 2);
  EXPECT_EQ(*homes.Find(u"OraHome1"), u"/opt/oracle/1b");
  EXPECT_EQ(*homes.Find(u"xeclient"), u"/u01/app/xeclient");
}

TEST(OracleStrings, ProvidersExpressAndQuotedValues) {
  EXPECT_EQ(CTarnwickDoc::OracleConnectionString(1, u"ORCL", u"scott", u"tiger"),
            u"Provider=OraOLEDB.Oracle;Data Source=ORCL;User Id=scott;Password=tiger;");
  // Both 0 and a number without a provider of its own, such as 7, give msdaora.
  for (int provider : {0, 7}) {
    EXPECT_EQ(CTarnwickDoc::OracleConnectionString(provider, u"ORCL", u"scott", u"tiger"),
              u"Provider=msdaora;Data Source=ORCL;User Id=scott;Password=tiger;");
  }
  // An empty port becomes 1521 and an empty database leaves out Initial Catalog altogether; the
  // service after the slash is XE in both calls.
  EXPECT_EQ(CTarnwickDoc::OracleExpressConnectionString(u"srv", u"", u"", u"scott", u"pw"),
            u"Provider=OraOLEDB.Oracle;Data Source=srv:1521/XE;User Id=scott;Password=pw;");
  EXPECT_EQ(CTarnwickDoc::OracleExpressConnectionString(u"srv", u"1522", u"db1", u"scott", u"pw"),
            u"Provider=OraOLEDB.Oracle;Data Source=srv:1522/XE;Initial Catalog=db1;User Id=scott;Password=pw;");
  // A ";" in the password stays inside its value.
  const CString quoted = CTarnwickDoc::OracleConnectionString(1, u"ORCL", u"scott", u"a;b=c");
  // Unquoted, the value would end at "a" and "b=c" would be read as another keyword.
  EXPECT_EQ(quoted, u"Provider=OraOLEDB.Oracle;Data Source=ORCL;User Id=scott;Password=\"a;b=c\";");
}

// The saved "orc" finds ORCL as a prefix whatever the letter case, and the user name stays. "ZZ"
// fits no service, so the first one, XE, is taken and the saved user name is emptied.
TEST(OracleDialogs, SavedServiceByPrefixAndHomeChoice) {
  TempFolder folder;
  WriteBytes(folder.File("tnsnames.ora"), "XE = (a)\nORCL = (b)\n");
  const struct {
    const char16_t* saved;
    const char16_t* selected;
    const char16_t* user;
  } cases[] = {{u"orc", u"ORCL", u"scott"}, {u"ZZ", u"XE", u""}};
  for (const auto& c : cases) {
    COracleDlg dialog;
    // The path and the saved values have to be in place before OnInitDialog, which reads the file
    // and settles the selection from them.
    dialog.m_strTnsnamesPath = folder.File("tnsnames.ora");
    dialog.m_strServiceName = c.saved;
    dialog.m_strUserName = u"scott";
    dialog.OnInitDialog();
    EXPECT_EQ(Names(dialog.m_arrServices), (std::vector<CString>{u"XE", u"ORCL"}));
    EXPECT_EQ(dialog.m_strServiceName, c.selected);
    EXPECT_EQ(dialog.m_strUserName, c.user);
  }
  // zeta is added first but listed second, so m_nSelected counts in the chooser's list and not in
  // the order of adding.
  CMapStringToString homes;
  homes.SetAt(u"zeta", u"/z");
  homes.SetAt(u"Alpha", u"/a");
  COracleHomeSelectionDlg chooser(&homes);
  chooser.OnInitDialog();
  EXPECT_EQ(Names(chooser.m_arrNames), (std::vector<CString>{u"Alpha", u"zeta"}));
  pelmaris::core::GetHeadlessUiServices().ClearMessages();
  // No row is selected after OnInitDialog, so OK is refused with a message and the dialog stays
  // open for a choice.
  EXPECT_FALSE(chooser.OnOK());
  EXPECT_EQ(Messages(), std::vector<CString>{u"Please select an item."});
  chooser.m_nSelected = 1;
  EXPECT_TRUE(chooser.OnOK());
  EXPECT_EQ(chooser.m_strHomeName, u"zeta");
}

// The command with one home from ORACLE_HOME (the machine registry is the system's).
class OracleCommand : public ::testing::Test {
 protected:
  // The homes a test gives through ORACLE_HOME must be the only ones.
  void SetUp() override {
    // A TNS_ADMIN set on the test machine could point to a tnsnames.ora outside the test's folder.
    unsetenv("TNS_ADMIN");
    GetHeadlessModalRunner().Clear();
    if (MachineHasOracleHomes()) PELMARIS_MISSING_PEER("a machine registry without Oracle homes");
  }
  // TearDown also runs after a failed ASSERT, so a home set by one test cannot reach
  // NoHomeAbandonsWithItsMessage, which needs there to be none.
  void TearDown() override {
    unsetenv("ORACLE_HOME");
    GetHeadlessModalRunner().Clear();
  }
  // The last folder name matters as well as the file: without tnsnames.ora, XEClient leads to the
  // Express dialog and OraClient11g to a question. network/admin is made in both cases, so only
  // the file differs.
  void UseHome(const std::string& name, bool with_tnsnames) {
    const auto home = folder_.Path() / name;
    std::filesystem::create_directories(home / "network" / "admin");
    if (with_tnsnames) WriteBytes(CString((home / "network" / "admin" / "tnsnames.ora").string()), "XE = (x)\n");
    setenv("ORACLE_HOME", home.c_str(), 1);
  }
  // One subkey is enough, even if it lacks the two values that ReadOracleHomes needs for a home,
  // so the check is stricter than the reading.
  bool MachineHasOracleHomes() {
    return !pelmaris::core::Registry::Current()
                .EnumKeys(pelmaris::core::RegistryRoot::LocalMachine, u"SOFTWARE\\ORACLE")
                .empty();
  }
  TempFolder folder_;
};

TEST_F(OracleCommand, ExpressHomeWithoutTnsnamesBuildsTheEasyConnectString) {
  UseHome("XEClient", false);
  SourcesDoc d;
  CString shown_in_database_dialog;
  // Answers are used up in the order the dialogs open, and the function changes the dialog before
  // its answer counts. The cast to a reference throws if another kind of dialog has opened.
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& express = dynamic_cast<COracleExpressDlg&>(logic);
    express.m_strServer = u"srv";
    express.m_strUserName = u"scott";
    express.m_strPassword = u"p;w";
  });
  // The connection cannot succeed here, so the command goes on to the connection-string dialog;
  // Cancel ends it there.
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL, [&](CDialogLogic& logic) {
    shown_in_database_dialog = dynamic_cast<CDatabaseDlg&>(logic).m_strConnection;
  });
  d.doc.OnLinkOracle();
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(), (std::vector<UINT>{IDD_ORACLE_EXPRESS, IDD_DATABASE}));
  EXPECT_EQ(Messages(), std::vector<CString>{
                            u"Connection failed.\n\nProvider cannot be found. It may not be properly installed."});
  // The mask has eight asterisks for a password of three characters, so it does not give the
  // length away, and it needs no quotes although "p;w" would.
  EXPECT_EQ(shown_in_database_dialog,
            u"Provider=OraOLEDB.Oracle;Data Source=srv:1521/XE;User Id=scott;Password=********;");
  // The server and the user name are kept for the next time even though the connection failed.
  EXPECT_EQ(pelmaris::core::GetProfileString(u"Link", u"OracleExpressServer"), u"srv");
  EXPECT_EQ(pelmaris::core::GetProfileString(u"Link", u"OracleExpressUserName"), u"scott");
  EXPECT_TRUE(d.query->m_arrTables.IsEmpty());
}

TEST_F(OracleCommand, HomeWithTnsnamesOpensTheServiceDialogAndSavesItsChoice) {
  UseHome("XE", true);
  SourcesDoc d;
  std::vector<CString> listed;
  GetHeadlessModalRunner().QueueAnswer(IDOK, [&](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<COracleDlg&>(logic);
    // The list is copied here because the dialog belongs to the command and cannot be read after
    // it returns.
    listed = Names(dialog.m_arrServices);
    dialog.m_strUserName = u"hr";
    dialog.m_nProvider = 1;
  });
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL);
  d.doc.OnLinkOracle();
  EXPECT_EQ(listed, std::vector<CString>{u"XE"});
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(), (std::vector<UINT>{IDD_ORACLE, IDD_DATABASE}));
  // The test never picks a service, so XE is the selection the dialog made by itself.
  EXPECT_EQ(pelmaris::core::GetProfileString(u"Link", u"OracleServiceName"), u"XE");
  EXPECT_EQ(pelmaris::core::GetProfileInt(u"Link", u"OracleProvider", 0), 1);
  EXPECT_EQ(pelmaris::core::GetProfileString(u"Link", u"OracleUserName"), u"hr");
}

TEST_F(OracleCommand, OtherHomeWithoutTnsnamesAsksAndNoAbandons) {
  UseHome("OraClient11g", false);
  SourcesDoc d;
  // Message boxes take their answers from the UI services, not from the modal runner's queue.
  pelmaris::core::GetHeadlessUiServices().QueueAnswer(IDNO);
  EXPECT_THROW(d.doc.OnLinkOracle(), CUserException);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  // The heading is 56 characters long; the folders after it include the temporary path, which
  // differs from run to run.
  EXPECT_EQ(messages[0].Left(56), u"Could not locate any TNSNAMES.ORA file in these folders:");
  EXPECT_TRUE(GetHeadlessModalRunner().GetShownDialogs().empty());
}

TEST_F(OracleCommand, NoHomeAbandonsWithItsMessage) {
  SourcesDoc d;
  // The command is abandoned with the same exception as after the answer No, but here nothing is
  // asked.
  EXPECT_THROW(d.doc.OnLinkOracle(), CUserException);
  EXPECT_EQ(Messages(), std::vector<CString>{u"Could not locate your ORACLE home directory"});
}

}  // namespace
