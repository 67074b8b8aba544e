// The distinct-values script: its text, and real runs in the script host against PostgreSQL.
#include <chrono>
#include <thread>

#include "designer/model/ScriptHost.h"
#include "designer/sources/ValuesFile.h"
#include "designer/sources/tests/sources_test_support.h"
#include "platform/core/text_codec.h"
#include "platform/core/process.h"
#include "platform/core/split_array.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/data/tests/mariadb_server.h"

namespace {

CString ScriptText(const CString& path) { return ReadUtf16File(path); }

// One run of the fetch with its script, log and error files in a folder of its own. It holds d by
// reference, so the document must outlive it. Start gives null when no host was started; otherwise
// Lines waits for the host before reading, since the log is complete only then.
struct DistinctRun {
  explicit DistinctRun(SourcesDoc& d) : d(d) {}
  std::unique_ptr<pelmaris::core::Process> Start(CField* field, bool distinct, bool apply) {
    return d.doc.FetchDistinctValues(field, distinct, apply, Script(), folder.File("distinctvalues.log"),
                                     folder.File("distinctvalues.err"), &pid);
  }
  CString Script() const { return folder.File("distinctvalues.vbs"); }
  // The values the dialogs read once the host ended.
  std::vector<CString> Lines(pelmaris::core::Process& process) {
    EXPECT_EQ(process.Wait(), 0) << ReadUtf16File(folder.File("distinctvalues.err")).ToUtf8();
    return ReadValuesFile(folder.File("distinctvalues.log"));
  }
  SourcesDoc& d;
  TempFolder folder;
  uint32_t pid = 0;
};

CString SelectLine(const CString& script) {
  for (const CString& line : CSplitArray(script)) {
    if (line.Find(u"Set oRs = oConn.Execute(") == 0) return line;
  }
  return {};
}

class DistinctValuesText : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host need not exist for the text; a missing one is the start failure below.
    SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
    // The password holds a quote, a semicolon and an ampersand to try the escaping in the script.
    // In the source name a line feed parts schema and table, written out as [dbo].[Customers].
    customers = d.NewTable(u"Provider=MSDASQL;DSN=x;PWD=p\";x=1&\"", u"dbo\nCustomers");
    customers->m_nQuoteStyle = 2;
    country = AddField(*customers, u"Country");
    city = AddField(*customers, u"City");
    other = d.NewTable(u"Provider=MSDASQL;DSN=x", u"dbo\nOrders");
    other->m_nQuoteStyle = 2;
  }
  SourcesDoc d;
  CTable* customers;
  CTable* other;
  CField* country;
  CField* city;
};

// The rows share one document and run in order, because each filter works on the criteria the rows
// before it left.
TEST_F(DistinctValuesText, StatementsFollowTheFlagsAndTheFilterGroups) {
  DistinctRun run(d);
  struct Row {
    const char* name;
    bool distinct;
    bool apply;
    std::function<void()> filter;
    // The statement as it stands inside a script literal, so a quote from the value appears twice:
    // x"y is expected as x""y.
    const char16_t* select;
  };
  // Row two puts country and the first city in one group, joined by AND, and the city c in group
  // 2, joined by OR. Row three keeps these criteria but passes apply as false, so no WHERE
  // appears.
  const Row rows[] = {
      {"distinct, no criteria", true, false, [] {}, u"SELECT DISTINCT [Country] FROM [dbo].[Customers]"},
      {"two groups on the table", true, true,
       [&] {
         AddCriterion(*d.query, country, u"equals", u"x\"y");
         AddCriterion(*d.query, city, u"equals", u"b");
         AddCriterion(*d.query, city, u"equals", u"c", 2);
       },
       u"SELECT DISTINCT [Country] FROM [dbo].[Customers] WHERE  ([Country]='x\"\"y' AND [City]='b') OR ([City]='c')"},
      {"criteria not applied", false, false, [] {}, u"SELECT [Country] FROM [dbo].[Customers]"},
      {"group 1 on another table", true, true,
       [&] {
         // Group 1 now restricts only Orders. As the groups are joined by OR, a customer outside
         // city c can still pass through group 1, so the filter on Customers has to fall away as a
         // whole; keeping City='c' would lose values.
         d.query->m_criterias.RemoveAll();
         AddCriterion(*d.query, AddField(*other, u"Total", kAdDouble), u"is greater than", u"5");
         AddCriterion(*d.query, city, u"equals", u"c", 2);
       },
       u"SELECT DISTINCT [Country] FROM [dbo].[Customers]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.filter();
    auto process = run.Start(country, row.distinct, row.apply);
    ASSERT_TRUE(process);
    // The exit code is not checked: the test needs only the script text, which exists whether or
    // not the connection can be opened.
    process->Wait();
    EXPECT_EQ(SelectLine(ScriptText(run.Script())), u"Set oRs = oConn.Execute(\"" + CString(row.select) + u"\")");
  }
}

TEST_F(DistinctValuesText, ThePasswordStaysInsideItsLiteralAndTheFileIsPrivate) {
  DistinctRun run(d);
  auto process = run.Start(country, false, false);
  ASSERT_TRUE(process);
  process->Wait();
  const CString script = ScriptText(run.Script());
  // The last quote of the password is doubled and the literal's own closing quote follows, hence
  // three quotes at the end of the line.
  EXPECT_GE(script.Find(u"oConn.Open \"Provider=MSDASQL;DSN=x;PWD=p\"\";x=1&\"\"\"\r\n"), 0) << script.ToUtf8();
  // The script leaves its loop once count passes 150, which gives the 151 values expected in the
  // PostgreSQL run.
  EXPECT_GE(script.Find(u"\tIf count>150 Then\r\n\t\tExit Do\r\n\tEnd If\r\nLoop\r\n"), 0);
  // The script holds the connection string with its password, so exactly read and write for the
  // owner are expected.
  EXPECT_EQ(std::filesystem::status(run.Script().ToUtf8()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(run.pid, static_cast<uint32_t>(process->GetId()));
}

TEST_F(DistinctValuesText, TransformedFieldsReadTheirSourceColumnOrNothing) {
  DistinctRun run(d);
  auto transformed = std::make_unique<CField>(u"Upper", kAdVarChar, CString(), customers);
  transformed->m_nKind = kFieldTransformed;
  transformed->m_strSourceFieldName = u"City";
  CField* upper = customers->m_arrFields[customers->AddField(std::move(transformed))];
  auto process = run.Start(upper, true, false);
  ASSERT_TRUE(process);
  process->Wait();
  EXPECT_GE(SelectLine(ScriptText(run.Script())).Find(u"SELECT DISTINCT [City] FROM"), 0);

  upper->m_strSourceFieldName = u"Gone";
  // A value that no call set, to show that Start leaves pid alone when the source column is
  // missing and nothing starts.
  run.pid = 77;
  EXPECT_FALSE(run.Start(upper, true, false));
  EXPECT_EQ(run.pid, 77u);
}

TEST_F(DistinctValuesText, AHostThatCannotStartAbandonsTheCommand) {
  DistinctRun run(d);
  // Here the script can be written but the program is absent: the fetch shows a message and
  // throws, unlike the null it gives below.
  SetScriptHostPath(run.folder.File("no-host"));
  EXPECT_THROW(run.Start(country, true, false), CUserException);
  EXPECT_EQ(Messages(), (std::vector<CString>{u"an error has occurred"}));
  // Put back so that the next failure can come only from the script path, whose folder none does
  // not exist.
  SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
  // An unwritable script path: nothing started, no message.
  pelmaris::core::GetHeadlessUiServices().ClearMessages();
  EXPECT_FALSE(d.doc.FetchDistinctValues(country, true, false, run.folder.File("none/x.vbs"), run.folder.File("o"),
                                         run.folder.File("e"), nullptr));
  EXPECT_TRUE(Messages().empty());
}

TEST(ValuesFile, EachPieceEndedByCrLfIsOneValue) {
  TempFolder folder;
  struct Row {
    const char* name;
    std::string bytes;  // UTF-16LE
    std::vector<CString> values;
  };
  const auto utf16 = [](const char16_t* text) { return pelmaris::core::Utf16ToUtf16LeBytes(text); };
  // In the third row CR LF stands at 0, 7 and 9: the pieces are empty, five characters long, and
  // empty again. The byte-order mark in the last row must not become part of the first value.
  const Row rows[] = {
      {"lines", utf16(u"b\r\na\r\n"), {u"b", u"a"}},
      {"a cut-off last line", utf16(u"a\r\nGrü"), {u"a"}},
      {"empty values and lone CR or LF", utf16(u"\r\nx\ry\nz\r\n\r\n"), {u"", u"x\ry\nz", u""}},
      {"a byte-order mark", "\xFF\xFE" + utf16(u"Grüße\r\n"), {u"Grüße"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(folder.File("values.log"), row.bytes);
    EXPECT_EQ(ReadValuesFile(folder.File("values.log")), row.values);
  }
  EXPECT_TRUE(ReadValuesFile(folder.File("missing.log")).empty());
  EXPECT_TRUE(ReadValuesFile(u"").empty());
}

TEST(DistinctValuesRun, PostgresRowsAndDistinctValues) {
  REQUIRE_POSTGRES(server);
  const CString host = CString(PELMARIS_BIN_DIR) + u"/cscript";
  if (!std::filesystem::exists(host.ToUtf8())) PELMARIS_MISSING_PEER("the script host is not built");
  SetScriptHostPath(host);
  const CString connection_string = PostgresConnectionString(*server);
  // The server may still hold the table of an earlier run. i % 7 gives the seven groups 0 to 6,
  // and the umlauts check the encoding on the way from server to values file.
  RunStatements(connection_string, {u"DROP TABLE IF EXISTS public.thousand",
                                    u"CREATE TABLE public.thousand (n integer, grp text)",
                                    u"INSERT INTO public.thousand SELECT i, 'Grüße ' || (i % 7) FROM "
                                    u"generate_series(1, 1000) AS i"});
  SourcesDoc d;
  CTable* table = d.NewTable(connection_string, u"public\nthousand");
  Connection connection;
  connection.Open(connection_string);
  CString message;
  ASSERT_TRUE(d.doc.ReadTableColumns(table, connection, message));
  DistinctRun run(d);
  auto plain = run.Start(table->FindFieldByName(u"n"), false, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(run.Lines(*plain).size(), 151u);

  auto distinct = run.Start(table->FindFieldByName(u"grp"), true, false);
  ASSERT_TRUE(distinct);
  auto values = run.Lines(*distinct);
  std::sort(values.begin(), values.end());
  ASSERT_EQ(values.size(), 7u);
  EXPECT_EQ(values[0], u"Grüße 0");
}

// A table linked by its data source name alone in a project that does not name the server:
// the distinct values ask the driver, so MariaDB gets no ESCAPE '\' it would read as an open
// literal, and the patterns match their wildcards as written.
TEST(DistinctValuesRun, AServerTheProjectDoesNotNameIsAskedItsDialect) {
  using pelmaris::data::testing::MariaDbServer;
  if (!MariaDbServer::Available()) PELMARIS_MISSING_PEER("mariadb-server or odbc-mariadb is not installed");
  const CString host = CString(PELMARIS_BIN_DIR) + u"/cscript";
  if (!std::filesystem::exists(host.ToUtf8())) PELMARIS_MISSING_PEER("the script host is not built");
  SetScriptHostPath(host);
  MariaDbServer server;
  const std::string failure = server.Start();
  ASSERT_TRUE(failure.empty()) << failure;
  RunStatements(CString(server.DriverConnectionString()),
                {u"CREATE TABLE sales (product VARCHAR(20))",
                 u"INSERT INTO sales VALUES ('a_b'), ('a%b'), ('x]y'), ('c'), ('b')"});
  TempFolder dsn;
  WriteBytes(dsn.File("odbc.ini"), "[shop_maria]\nDriver = MariaDB Unicode\nServer = 127.0.0.1\nPort = " +
                                       std::to_string(server.Port()) + "\nDatabase = shop\n");
  // The driver manager finds shop_maria through this variable, so it has to be set before the
  // fetch asks the driver.
  setenv("ODBCINI", dsn.File("odbc.ini").ToUtf8().c_str(), 1);
  SourcesDoc d;
  CTable* table = d.NewTable(u"Provider=MSDASQL;DSN=shop_maria;UID=olap;PWD=s3cret;", u"sales");
  table->m_nQuoteStyle = 1;
  CField* product = AddField(*table, u"product");
  // Read literally, the three patterns drop a_b, a%b and x]y in turn. With % as a wildcard, "does
  // not contain %b" would drop b as well, so b among the results shows that it was matched as
  // written.
  AddCriterion(*d.query, product, u"does not begin with", u"a_");
  AddCriterion(*d.query, product, u"does not contain", u"%b");
  AddCriterion(*d.query, product, u"does not end with", u"]y");
  DistinctRun run(d);
  auto process = run.Start(product, true, true);
  ASSERT_TRUE(process);
  auto values = run.Lines(*process);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<CString>{u"b", u"c"}));
  EXPECT_TRUE(table->m_strDbmsName.IsEmpty());  // asked for the session, not written into the project
  unsetenv("ODBCINI");
}

}  // namespace
