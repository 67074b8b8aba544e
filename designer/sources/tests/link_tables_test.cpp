// Linking tables from real sources: the chooser answered headless, foreign keys, naming.
#include <set>

#include "designer/shell/ShellIds.h"
#include "designer/sources/TableODBCDlg.h"
#include "designer/sources/tests/sources_test_support.h"
#include "platform/core/cmd_target.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/profile.h"
#include "platform/core/split_array.h"

namespace {

using pelmaris::core::GetHeadlessModalRunner;

// Ticks the rows whose shown names are listed, then OK.
void QueueTicks(std::vector<CString> names, int button = IDOK) {
  // The names are captured by value because the answer runs later, inside LinkTables, when the
  // caller's list may be gone. Rows that are not listed are unticked, so an empty list clears the
  // whole chooser.
  GetHeadlessModalRunner().QueueAnswer(button, [names](CDialogLogic& logic) {
    auto& chooser = dynamic_cast<CTableODBCDlg&>(logic);
    for (auto& row : chooser.m_rows) row.checked = std::find(names.begin(), names.end(), row.text) != names.end();
  });
}

// Keeps the query's own order; tests that do not care about it sort the result themselves.
std::vector<CString> DisplayNames(const CQuery& query) {
  std::vector<CString> names;
  for (const auto& table : query.m_arrTables) names.push_back(table->m_strDisplayName);
  return names;
}

// Writes each relation as first field, equals sign, second field, for example
// "sales.parts.a=sales.uses.pa". The referenced key stands on the left in the tests' expectations,
// so a relation built the wrong way round fails too.
std::vector<CString> Relations(const CQuery& query) {
  std::vector<CString> lines;
  for (const auto& relation : query.m_arrRelations) {
    lines.push_back(relation->m_pFirstField->m_pTable->m_strDisplayName + u"." + relation->m_pFirstField->m_strName +
                    u"=" + relation->m_pSecondField->m_pTable->m_strDisplayName + u"." +
                    relation->m_pSecondField->m_strName);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Each test calls Prepare for a known set of tables, queues its chooser answers, then calls
// LinkTables and looks at d.query, the messages and the stored setting. Answers have to be queued
// before the call, since the dialogs run inside it.
class PostgresLink : public ::testing::Test {
 protected:
  void SetUp() override {
    GetHeadlessModalRunner().Clear();
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
    // LinkTables stores this setting when the chooser is left with OK, and one test stores 0.
    // Without the reset the names expected here would depend on which test ran before.
    pelmaris::core::WriteProfileInt(u"Settings", u"prefixWithSchemaName", 1);
  }
  void TearDown() override { GetHeadlessModalRunner().Clear(); }

  // Drops and rebuilds both schemas, so every test starts from the same tables. They cover the
  // special cases: orders exists in two schemas, employees refers to itself, uses refers to the
  // two-column key of parts, and big is a view.
  CString Prepare(PostgresServer& server) {
    const CString connection_string = PostgresConnectionString(server);
    RunStatements(connection_string,
                  {u"DROP SCHEMA IF EXISTS sales CASCADE", u"DROP SCHEMA IF EXISTS dbo CASCADE",
                   u"CREATE SCHEMA sales", u"CREATE SCHEMA dbo",
                   u"CREATE TABLE sales.customers (id integer PRIMARY KEY, name text)",
                   u"CREATE TABLE sales.orders (id integer PRIMARY KEY, customer_id integer REFERENCES sales.customers)",
                   u"CREATE TABLE sales.employees (id integer PRIMARY KEY, manager integer REFERENCES sales.employees)",
                   u"CREATE TABLE sales.parts (a integer, b integer, PRIMARY KEY (a, b))",
                   u"CREATE TABLE sales.uses (pa integer, pb integer, FOREIGN KEY (pa, pb) REFERENCES sales.parts)",
                   u"CREATE VIEW sales.big AS SELECT * FROM sales.orders", u"CREATE TABLE dbo.orders (id integer)"});
    return connection_string;
  }
  SourcesDoc d;
};

TEST_F(PostgresLink, CancelChangesNothingAndWritesNoSetting) {
  REQUIRE_POSTGRES(server);
  const CString connection_string = Prepare(*server);
  // A chooser left with OK stores 0 or 1, so 7 can survive only if nothing was written.
  pelmaris::core::WriteProfileInt(u"Settings", u"prefixWithSchemaName", 7);
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL);
  // Cancelling still returns 1, because the connection was opened; the tests below get 0 only when
  // that fails.
  EXPECT_EQ(d.doc.LinkTables(d.query, connection_string), 1);
  EXPECT_TRUE(d.query->m_arrTables.IsEmpty());
  EXPECT_EQ(pelmaris::core::GetProfileInt(u"Settings", u"prefixWithSchemaName", 1), 7);
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(), std::vector<UINT>{180});
}

TEST_F(PostgresLink, TicksBecomeTablesWithTheirRelations) {
  REQUIRE_POSTGRES(server);
  const CString connection_string = Prepare(*server);
  // The ticks must use the names as the chooser shows them, here with the schema in front because
  // SetUp turned the prefix on.
  QueueTicks({u"sales.customers", u"sales.orders", u"sales.employees", u"sales.parts", u"sales.uses",
              u"dbo.orders"});
  ASSERT_EQ(d.doc.LinkTables(d.query, connection_string), 1);
  auto names = DisplayNames(*d.query);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<CString>{u"dbo.orders", u"sales.customers", u"sales.employees", u"sales.orders",
                                         u"sales.parts", u"sales.uses"}));
  // Linking into an empty query also selects its first table.
  EXPECT_EQ(d.query->m_pSelectedTable, d.query->m_arrTables[0]);
  for (const auto& table : d.query->m_arrTables) {
    EXPECT_EQ(table->m_nQuoteStyle, 0);
    EXPECT_EQ(table->m_nSourceKind, kSourceDatabase);
    EXPECT_EQ(table->m_strConnectionString, connection_string);
  }
  // No relation of the employees to themselves; the composite key gives two.
  EXPECT_EQ(Relations(*d.query),
            (std::vector<CString>{u"sales.customers.id=sales.orders.customer_id", u"sales.parts.a=sales.uses.pa",
                                  u"sales.parts.b=sales.uses.pb"}));
  EXPECT_TRUE(d.doc.IsModified());
  EXPECT_EQ(pelmaris::core::GetProfileInt(u"Settings", u"prefixWithSchemaName", 0), 1);

  // The chooser with nothing ticked still finds the keys again, without a second relation.
  QueueTicks({});
  // The tables stay but their relations go, so the next call has to find the keys among tables
  // that were linked earlier. The call after that runs with the relations in place and must leave
  // them at three.
  d.query->m_arrRelations.RemoveAll();
  ASSERT_EQ(d.doc.LinkTables(d.query, connection_string), 1);
  EXPECT_EQ(d.query->m_arrTables.GetSize(), 6);
  EXPECT_EQ(Relations(*d.query).size(), 3u);
  QueueTicks({});
  ASSERT_EQ(d.doc.LinkTables(d.query, connection_string), 1);
  EXPECT_EQ(Relations(*d.query).size(), 3u);
}

TEST_F(PostgresLink, NamesWithoutSchemaAreNumberedWithIt) {
  REQUIRE_POSTGRES(server);
  const CString connection_string = Prepare(*server);
  // Both ticked tables are called orders once the schema is left off. The first one added keeps
  // the bare name, and the second falls back to its schema and a number, such as sales.orders1.
  // Which comes first depends on the listing, so either is accepted.
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& chooser = dynamic_cast<CTableODBCDlg&>(logic);
    chooser.m_bPrefixWithSchemaName = false;
    for (auto& row : chooser.m_rows) row.checked = row.text == u"sales.orders" || row.text == u"dbo.orders";
  });
  ASSERT_EQ(d.doc.LinkTables(d.query, connection_string), 1);
  auto names = DisplayNames(*d.query);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], u"orders");
  EXPECT_TRUE(names[1] == u"sales.orders1" || names[1] == u"dbo.orders1") << names[1].ToUtf8();
  // The default passed here is 1, so a 0 can only be the stored state of the cleared box.
  EXPECT_EQ(pelmaris::core::GetProfileInt(u"Settings", u"prefixWithSchemaName", 1), 0);
}

TEST_F(PostgresLink, ATableDroppedAfterListingIsReportedOnce) {
  REQUIRE_POSTGRES(server);
  const CString connection_string = Prepare(*server);
  // The answer runs after the rows were listed and before the ticked tables are read, so dropping
  // the table here leaves a row whose table no longer exists.
  GetHeadlessModalRunner().QueueAnswer(IDOK, [&](CDialogLogic& logic) {
    auto& chooser = dynamic_cast<CTableODBCDlg&>(logic);
    for (auto& row : chooser.m_rows) row.checked = row.text == u"sales.customers" || row.text == u"dbo.orders";
    RunStatements(connection_string, {u"DROP TABLE dbo.orders"});
  });
  // One table that cannot be added neither stops the others nor changes the result.
  ASSERT_EQ(d.doc.LinkTables(d.query, connection_string), 1);
  EXPECT_EQ(DisplayNames(*d.query), std::vector<CString>{u"sales.customers"});
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Find(u"Cannot add table orders\n\n"), 0) << messages[0].ToUtf8();
  // Styles 0 and 3 fail alike: that error is listed once.
  const CString& text = messages[0];
  const int missing = text.Find(u"does not exist");
  // Find gives a negative position when the text is absent. The search is then repeated one
  // character after the first hit, so a second copy of the same error would be found.
  ASSERT_GE(missing, 0) << text.ToUtf8();
  EXPECT_LT(text.Mid(missing + 1).Find(u"does not exist"), 0) << text.ToUtf8();
}

TEST_F(PostgresLink, TheServerGoingAwayAfterTheChooserGivesOneMessagePerTable) {
  REQUIRE_POSTGRES(server);
  const CString connection_string = Prepare(*server);
  GetHeadlessModalRunner().QueueAnswer(IDOK, [&](CDialogLogic& logic) {
    auto& chooser = dynamic_cast<CTableODBCDlg&>(logic);
    for (auto& row : chooser.m_rows) row.checked = row.text == u"sales.customers" || row.text == u"sales.orders";
    // Ends every other client session on the server, including the one LinkTables opened for the
    // chooser. Its own session is spared so that the statement can finish, and the backend type
    // keeps the server's background processes out of it.
    RunStatements(connection_string, {u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                      u"WHERE pid <> pg_backend_pid() AND backend_type = 'client backend'"});
  });
  ASSERT_EQ(d.doc.LinkTables(d.query, connection_string), 1);
  EXPECT_TRUE(d.query->m_arrTables.IsEmpty());
  const auto messages = Messages();
  // Two tables were ticked, and each reports its own failure; losing the connection on the first
  // does not swallow the second.
  ASSERT_EQ(messages.size(), 2u);
  for (const CString& message : messages) EXPECT_EQ(message.Find(u"Cannot add table "), 0) << message.ToUtf8();
}

TEST_F(PostgresLink, AWrongPasswordFailsTheConnection) {
  REQUIRE_POSTGRES(server);
  Prepare(*server);
  // The semicolon in the password checks that it is quoted as one value, and the message must not
  // repeat any of it.
  EXPECT_EQ(d.doc.LinkTables(d.query, CString(server->TcpConnectionString("postgres", "wrong;x"))), 0);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Find(u"Connection failed.\n\n"), 0) << messages[0].ToUtf8();
  EXPECT_LT(messages[0].Find(u"wrong"), 0) << messages[0].ToUtf8();
  // The connection fails before there is anything to list, so the chooser never opens.
  EXPECT_TRUE(GetHeadlessModalRunner().GetShownDialogs().empty());
}

// The message says why the source cannot be opened, as the provider describes it.
TEST(LinkRules, BadConnectionStringsFailWithTheirReasonAndWithoutThePassword) {
  struct Case {
    const char16_t* connection;
    const char16_t* message;
  };
  // The first string never closes its quote, so the password sits inside text that cannot be split
  // into keys. The second splits correctly but names a provider that does not exist, and its
  // message is fixed to the full reason.
  const Case cases[] = {
      {u"Provider=\"unbalanced;PWD=Hush-1", u"Connection failed.\n\n"},
      {u"Provider=NoSuchProvider;PWD=Hush-1",
       u"Connection failed.\n\nProvider cannot be found. It may not be properly installed."},
      {u"", u"Connection failed.\n\n"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(CString(each.connection).ToUtf8());
    SourcesDoc d;
    GetHeadlessModalRunner().Clear();
    EXPECT_EQ(d.doc.LinkTables(d.query, each.connection), 0);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Find(each.message), 0) << messages[0].ToUtf8();
    // A reason has to follow the heading even in the cases that do not fix its wording.
    EXPECT_GT(messages[0].GetLength(), CString(u"Connection failed.\n\n").GetLength()) << messages[0].ToUtf8();
    EXPECT_LT(messages[0].Find(u"Hush-1"), 0) << messages[0].ToUtf8();
    EXPECT_TRUE(GetHeadlessModalRunner().GetShownDialogs().empty());
  }
}

// A workbook saved as .xlsx, typed into the OLE DB link with the workbook provider's
// properties: the message says that the provider reads .xls workbooks.
TEST(LinkRules, AnXlsxWorkbookThroughTheOleDbLinkSaysWhy) {
  const CString host = CString(PELMARIS_BIN_DIR) + u"/cscript";
  if (!std::filesystem::exists(host.ToUtf8())) PELMARIS_MISSING_PEER("the script host is not built");
  TempFolder folder;
  const CString book = folder.File("sales.xlsx");
  // The workbook is made by the script host's own Excel object, so the link meets a real .xlsx
  // file rather than a renamed one.
  WriteBytes(folder.File("make.vbs"), "Set xl = CreateObject(\"Excel.Application\")\r\n"
                                      "Set wb = xl.Workbooks.Add\r\n"
                                      "wb.Worksheets(1).Cells(1, 1).Value = \"Region\"\r\n"
                                      "wb.Worksheets(1).Cells(2, 1).Value = \"North\"\r\n"
                                      "wb.SaveAs \"" + book.ToUtf8() + "\"\r\n"
                                      "wb.Close\r\n");
  pelmaris::core::Process make;
  pelmaris::core::ProcessOptions options;
  options.argv = {host, u"//B", u"/nologo", folder.File("make.vbs")};
  // Keeps whatever the child process stores as user data inside the test's folder.
  options.environment = {{u"XDG_DATA_HOME", folder.File("data")}};
  ASSERT_TRUE(make.Start(options));
  // The script has to finish and leave the workbook behind before the link is tried. A missing
  // file would also fail the connection, and the test would no longer be about the format.
  ASSERT_EQ(make.Wait(), 0);
  ASSERT_TRUE(std::filesystem::exists(book.ToUtf8()));

  SourcesDoc d;
  GetHeadlessModalRunner().Clear();
  // The extended properties are quoted because their value contains a semicolon itself.
  EXPECT_EQ(d.doc.LinkTables(d.query, u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + book +
                                          u";Extended Properties=\"Excel 8.0;HDR=Yes\";"),
            0);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Find(u"Connection failed.\n\n"), 0) << messages[0].ToUtf8();
  EXPECT_GE(messages[0].Find(u"(.xls)"), 0) << messages[0].ToUtf8();
  EXPECT_TRUE(d.query->m_arrTables.IsEmpty());
}

TEST(LinkRules, OneSourcePerQueryIgnoringCase) {
  SourcesDoc d;
  // A single table is enough to tie the query to its source.
  d.NewTable(u"Provider=MSDASQL;DSN=Shop", u"orders");
  EXPECT_TRUE(d.doc.CheckSameSource(u"provider=msdasql;dsn=shop"));
  // The refusal both shows a message and throws. LinkTables lets the exception through, and no
  // chooser answer is queued for it.
  EXPECT_THROW(d.doc.CheckSameSource(u"Provider=MSDASQL;DSN=Other"), CUserException);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Find(u"Sorry, Pelmaris can not process data from different sources.\n\n"), 0);
  // Refused before any dialog.
  EXPECT_THROW(d.doc.LinkTables(d.query, u"Provider=MSDASQL;DSN=Other"), CUserException);
}

TEST(LinkRules, UniqueDisplayNames) {
  SourcesDoc d;
  struct Row {
    const char16_t* source;
    bool prefix;
    const char16_t* expected;
  };
  // Each row's table is added before the next row is asked.
  const Row rows[] = {
      {u"dbo\nOrders", true, u"dbo.Orders"}, {u"sales\nOrders", false, u"Orders"},
      {u"sales\nOrders", false, u"sales.Orders1"}, {u"DBO\nORDERS", true, u"DBO.ORDERS1"},
      {u"Items", true, u"Items"}, {u"ITEMS", false, u"ITEMS1"}, {u"Items", false, u"Items2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.source).ToUtf8());
    // Names are compared without regard to case. The bare Orders is taken by the second row, so
    // the third gets its schema and a number, sales.Orders1. ITEMS collides with Items and becomes
    // ITEMS1, which then blocks Items1, so the last row ends at Items2.
    const CString name = d.doc.MakeUniqueTableName(row.source, row.prefix);
    EXPECT_EQ(name, row.expected);
    // MakeUniqueTableName only returns a name and reserves nothing; it counts as taken once a
    // table carries it.
    d.NewTable(u"x", row.source)->m_strDisplayName = name;
  }
  CTarnwickDoc empty;
  EXPECT_EQ(empty.MakeUniqueTableName(u"a", true), u"");
}

TEST(LinkRules, CommandsFollowTheFirstTable) {
  SourcesDoc d;
  // The update handlers have to be registered before OnUpdateCommand is asked about them.
  d.doc.RegisterSourceCommands();
  auto enabled = [&](UINT id) {
    RecordedCmdUI ui(id);
    d.doc.OnUpdateCommand(ui);
    // A command that no handler touched has no value and counts as disabled.
    return ui.enabled.value_or(false);
  };
  const UINT kAll[] = {ID_LINK_ODBC, ID_ADD_MORE_TABLES, ID_ADD_MORE_FILES, ID_RENAME_TABLES};
  struct Row {
    int kind;  // of the first table; 0 for none
    bool expected[4];
  };
  // With no table, only the ODBC link is open. A first table from a database allows more tables
  // and renaming, and one from text files allows more files only.
  for (const Row& row : {Row{0, {true, false, false, false}}, Row{kSourceDatabase, {false, true, false, true}},
                         Row{kSourceTextFiles, {false, false, true, false}}}) {
    SCOPED_TRACE(row.kind);
    d.query->m_arrTables.RemoveAll();
    // Reset along with the tables, since it would otherwise still point at one that was removed.
    d.query->m_pSelectedTable = nullptr;
    if (row.kind) d.NewTable(u"x", u"t")->m_nSourceKind = row.kind;
    for (int id_idx = 0; id_idx < 4; ++id_idx) EXPECT_EQ(enabled(kAll[id_idx]), row.expected[id_idx]) << kAll[id_idx];
  }
}

}  // namespace
