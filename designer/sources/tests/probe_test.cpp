// Column discovery and the dialect trials against real SQLite and PostgreSQL.
#include "designer/sources/tests/sources_test_support.h"
#include <set>

#include "platform/core/ole_date_time.h"
#include "platform/core/split_array.h"

namespace {

// The first argument is the quote style: 1 is grave accents, 2 is brackets, 3 is bare names, and
// 0, used in the date statement, is double quotes. A closing bracket inside a name is doubled, so
// "a]b" becomes [a]]b], and an empty owner drops its dot too.
TEST(TrialStatements, BuildTheSelectTexts) {
  // Day 3 and month 5 differ, so an exchange of the two would show in the expected 05/03/2004.
  const COleDateTime date(2004, 5, 3, 0, 0, 0);
  EXPECT_EQ(CTarnwickDoc::BuildSelectAllSql(1, u"dbo", u"Orders"), u"select * from `dbo`.`Orders`");
  EXPECT_EQ(CTarnwickDoc::BuildSelectAllSql(2, u"", u"a]b"), u"select * from [a]]b]");
  EXPECT_EQ(CTarnwickDoc::BuildSelectAllSql(3, u"s", u"t"), u"select * from s.t");
  EXPECT_EQ(CTarnwickDoc::BuildSelectDateSql(2, date, 0, u"s", u"t"),
            u"select TO_DATE('05/03/2004','MM/DD/YYYY') from \"s\".\"t\"");
}

class SqliteProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database has to be a file, because the statements, the fixture's connection and the date
    // trial, which is given no connection, all reach it through the connection string.
    connection_string = SqliteConnectionString(folder.File("shop.db"));
    RunStatements(connection_string, {u"CREATE TABLE orders (id INTEGER, placed DATE, amount DOUBLE)",
                                      u"INSERT INTO orders VALUES (1, '2004-05-03', 2.5)"});
    connection.Open(connection_string);
  }
  // Members are destroyed in reverse order, so the connection to shop.db is gone before its folder
  // is.
  TempFolder folder;
  CString connection_string;
  Connection connection;
  SourcesDoc d;
};

TEST_F(SqliteProbe, GraveAccentsAndNoDateStyle) {
  CTable* table = d.NewTable(connection_string, u"orders");
  CString message;
  ASSERT_TRUE(d.doc.ReadTableColumns(table, connection, message)) << message.ToUtf8();
  // Style 1 is tried first and SQLite accepts grave accents, which is why the message below holds
  // its heading and no error.
  EXPECT_EQ(table->m_nQuoteStyle, 1);
  ASSERT_EQ(table->m_arrFields.GetSize(), 3);
  EXPECT_EQ(table->m_arrFields[1]->m_strName, u"placed");
  EXPECT_EQ(message, u"Cannot add table orders\n\n");  // set, though nothing failed

  // The table has a row with a date in it, so the failure comes from the styles and not from an
  // empty table. The field keeps its 0.
  EXPECT_FALSE(d.doc.DetectDateLiteralStyle(table, message));
  EXPECT_EQ(table->m_nDateStyle, 0);
  // Every style failed or gave no date; each distinct error is listed once.
  const CString errors = message.Mid(CString(u"Cannot add table orders\n\n").GetLength());
  EXPECT_FALSE(errors.IsEmpty());
  const CSplitArray lines(errors, u"\n");
  // A set drops duplicates, so the sizes are equal only if no line occurs twice.
  EXPECT_EQ(std::set<CString>(lines.begin(), lines.end()).size(), static_cast<size_t>(lines.GetSize())) << errors.ToUtf8();
}

// The quote styles fail with the same complaint about the table, and the message must hold it once
// and not once for each trial.
TEST_F(SqliteProbe, AMissingTableFailsWithItsErrorOnce) {
  CTable* table = d.NewTable(connection_string, u"gone");
  CString message;
  EXPECT_FALSE(d.doc.ReadTableColumns(table, connection, message));
  EXPECT_EQ(message.Find(u"Cannot add table gone\n\n"), 0);
  EXPECT_GE(message.Find(u"no such table"), 0) << message.ToUtf8();
  // The search starts one character after the first hit, so it can find only a second one; a
  // negative result means there is none.
  EXPECT_LT(message.Mid(message.Find(u"no such table") + 1).Find(u"no such table"), 0) << message.ToUtf8();
}

// A connection that cannot be opened is told in a message box and leaves the caller's text as it
// was, unlike a failed style, whose error goes into that text. The box must not show the password.
TEST_F(SqliteProbe, TheDateTrialReportsAConnectionItCannotOpen) {
  CTable* table = d.NewTable(u"Provider=MSDASQL;Driver={No Such Driver};PWD=secret", u"orders");
  CString message = u"untouched";
  EXPECT_FALSE(d.doc.DetectDateLiteralStyle(table, message));
  EXPECT_EQ(message, u"untouched");
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_LT(messages[0].Find(u"secret"), 0);
}

// The server is obtained inside each test by REQUIRE_POSTGRES, so there is no SetUp; a test calls
// Connect before it uses the connection or its string.
class PostgresProbe : public ::testing::Test {
 protected:
  // Returning the string lets a test open the connection and pass the string to RunStatements in
  // one expression.
  CString Connect(PostgresServer& server) {
    connection_string = PostgresConnectionString(server);
    connection.Open(connection_string);
    return connection_string;
  }
  CString connection_string;
  Connection connection;
  SourcesDoc d;
};

TEST_F(PostgresProbe, DoubleQuotesWithTheOtherErrorsCollected) {
  REQUIRE_POSTGRES(server);
  // Dropping the schema first clears what an earlier run may have left on the same server, where
  // CREATE SCHEMA would otherwise fail.
  RunStatements(Connect(*server), {u"DROP SCHEMA IF EXISTS probe CASCADE", u"CREATE SCHEMA probe",
                                   u"CREATE TABLE probe.orders (id integer, placed date)",
                                   u"INSERT INTO probe.orders VALUES (1, '2004-05-03')",
                                   u"CREATE TABLE probe.empty_rows (id integer)"});
  // A source name is the schema and the table joined by a line break, not by a point.
  CTable* table = d.NewTable(connection_string, u"probe\norders");
  CString message;
  ASSERT_TRUE(d.doc.ReadTableColumns(table, connection, message)) << message.ToUtf8();
  // PostgreSQL refuses grave accents and brackets, so the trials go through styles 1 and 2 before
  // double quotes succeed as style 0.
  EXPECT_EQ(table->m_nQuoteStyle, 0);
  EXPECT_EQ(table->m_arrFields.GetSize(), 2);
  // The errors of styles 1 and 2 are in the message, which nobody shows.
  EXPECT_GE(message.Find(u"\n\n"), 0);
  // A text longer than its heading proves that errors were collected on the way to the style that
  // worked.
  EXPECT_GT(message.GetLength(), CString(u"Cannot add table orders\n\n").GetLength()) << message.ToUtf8();
  EXPECT_TRUE(Messages().empty());

  ASSERT_TRUE(d.doc.DetectDateLiteralStyle(table, message)) << message.ToUtf8();
  // Style 2 writes TO_DATE('05/03/2004','MM/DD/YYYY'), a function PostgreSQL has.
  EXPECT_EQ(table->m_nDateStyle, 2);

  // No row to read: no style, the table keeps its style.
  CTable* empty = d.NewTable(connection_string, u"probe\nempty_rows");
  ASSERT_TRUE(d.doc.ReadTableColumns(empty, connection, message));
  // The trial reads a date back from the table's own rows, so a table without rows cannot confirm
  // a style, even on a server where style 2 has just worked.
  EXPECT_FALSE(d.doc.DetectDateLiteralStyle(empty, message));
  EXPECT_EQ(empty->m_nDateStyle, 0);
}

// These names hold quotes, brackets, grave accents, a semicolon, a line break or letters outside
// ASCII, so each has to reach the server as one quoted name. A double quote is doubled inside the
// quotes.
TEST_F(PostgresProbe, OddNamesLinkQuotedAndNeverRunAsStatements) {
  REQUIRE_POSTGRES(server);
  RunStatements(Connect(*server), {u"DROP SCHEMA IF EXISTS odd CASCADE", u"CREATE SCHEMA odd",
                                   u"CREATE TABLE odd.b (id integer)", u"CREATE TABLE odd.\"a;drop table odd.b\" (v text)",
                                   u"CREATE TABLE odd.\"x\"\"y\" (v text)", u"CREATE TABLE odd.\"Zoë\" (\"é\" text)",
                                   u"CREATE TABLE odd.\"create table e()\" ()", u"CREATE TABLE odd.\"l\nf\" (v text)",
                                   u"CREATE TABLE odd.\"𝄞\" (v text)", u"CREATE TABLE odd.\"[b]\" (v text)",
                                   u"CREATE TABLE odd.\"g`a\" (\"c]`\" text)"});
  // The fields member is the expected number of columns. PostgreSQL allows a table with none, and
  // linking one still succeeds, with 0 fields.
  struct Row {
    const char16_t* table;
    int fields;
  };
  for (const Row& row : {Row{u"a;drop table odd.b", 1}, Row{u"x\"y", 1}, Row{u"Zoë", 1}, Row{u"create table e()", 0},
                         Row{u"l\nf", 1}, Row{u"𝄞", 1}, Row{u"[b]", 1}, Row{u"g`a", 1}}) {
    SCOPED_TRACE(CString(row.table).ToUtf8());
    // For "l\nf" the whole source name is "odd\nl\nf": the first line break ends the schema and
    // the second belongs to the table.
    CTable* table = d.NewTable(connection_string, CString(u"odd\n") + row.table);
    CString message;
    EXPECT_TRUE(d.doc.ReadTableColumns(table, connection, message)) << message.ToUtf8();
    EXPECT_EQ(table->m_nQuoteStyle, 0);
    EXPECT_EQ(table->m_arrFields.GetSize(), row.fields);
  }
  // A name no style reads is never tried bare.
  CTable* missing = d.NewTable(connection_string, u"odd\nb;drop table odd.b");
  CString message;
  EXPECT_FALSE(d.doc.ReadTableColumns(missing, connection, message));
  // The select works only if odd.b is still there after the failed trials.
  EXPECT_NO_THROW(connection.Execute(u"select * from odd.b"));
}

// A first row holding a number no Decimal holds: linking reads the columns' descriptions only,
// so the table links and compares; a query that reads the value fails, naming it.
TEST_F(PostgresProbe, ATableWithANumberNoDecimalHoldsLinks) {
  REQUIRE_POSTGRES(server);
  // 1e40 has 41 digits, while a Decimal ends at about 7.9e28. The second row, 2.5, would fit.
  RunStatements(Connect(*server), {u"DROP SCHEMA IF EXISTS wide CASCADE", u"CREATE SCHEMA wide",
                                   u"CREATE TABLE wide.totals (id integer, total numeric)",
                                   u"INSERT INTO wide.totals VALUES (1, 1e40), (2, 2.5)"});
  CTable* table = d.NewTable(connection_string, u"wide\ntotals");
  CString message;
  ASSERT_TRUE(d.doc.ReadTableColumns(table, connection, message)) << message.ToUtf8();
  ASSERT_EQ(table->m_arrFields.GetSize(), 2);
  EXPECT_EQ(table->m_arrFields[1]->m_strName, u"total");
  CStringArray lines;
  EXPECT_TRUE(d.doc.CompareTableColumns(table, connection, lines));
  EXPECT_EQ(lines.GetSize(), 0);
  auto rows = connection.Execute(u"select total from wide.totals order by id");
  // The error's text is checked as well as its type, so a plain check that something is thrown
  // would not do. Execute stays outside the try, as the failure is expected only when the value is
  // read.
  try {
    rows->GetField(0).Value();
    FAIL() << "no error";
  } catch (const _com_error& error) {
    // The error has to give the column's name and the number written out in full.
    EXPECT_GE(error.Description().Find(u"\"total\" holds 10000000000000000000000000000000000000000,"), 0)
        << error.Description().ToUtf8();
  }
}

TEST_F(PostgresProbe, ComparingColumnsAfterAlterTable) {
  REQUIRE_POSTGRES(server);
  RunStatements(Connect(*server), {u"DROP SCHEMA IF EXISTS cmp CASCADE", u"CREATE SCHEMA cmp",
                                   u"CREATE TABLE cmp.customers (id integer, name text)",
                                   u"CREATE TABLE cmp.orders (id integer, customer integer, \"Amount\" integer, "
                                   u"note text)"});
  CTable* customers = d.NewTable(connection_string, u"cmp\ncustomers");
  CTable* orders = d.NewTable(connection_string, u"cmp\norders");
  CString message;
  ASSERT_TRUE(d.doc.ReadTableColumns(customers, connection, message));
  ASSERT_TRUE(d.doc.ReadTableColumns(orders, connection, message));
  // The relation and the criterion below both rest on customer, the column that is dropped later,
  // so that its removal has something to take along.
  d.doc.FindOrAddRelation(customers->FindFieldByName(u"id"), orders->FindFieldByName(u"customer"));
  auto criterion = std::make_unique<CCriteria>();
  criterion->m_pField = orders->FindFieldByName(u"customer");
  criterion->m_nGroup = 1;
  d.query->m_criterias.Add(std::move(criterion));
  // The number is saved now because the comparison updates the field to its new type, and the
  // message needs both.
  const int amount_type = orders->FindFieldByName(u"Amount")->m_nDataType;

  RunStatements(connection_string, {u"ALTER TABLE cmp.orders DROP COLUMN customer",
                                    u"ALTER TABLE cmp.orders ALTER COLUMN \"Amount\" TYPE varchar(20)",
                                    u"ALTER TABLE cmp.orders ADD COLUMN region integer"});
  // A new session reads the altered table with nothing carried over from before the ALTER
  // statements.
  connection.Close();
  connection.Open(connection_string);
  CStringArray lines;
  ASSERT_TRUE(d.doc.CompareTableColumns(orders, connection, lines));
  const int new_type = orders->FindFieldByName(u"Amount")->m_nDataType;
  std::vector<CString> got(lines.begin(), lines.end());
  CString changed;
  changed.Format(u"The data type of the column {Amount} has changed from type %d (Numeric) to type %d (Text)",
                 amount_type, new_type);
  CString created;
  created.Format(u"A new column named {region} with type %d (Numeric) has been created.",
                 orders->FindFieldByName(u"region")->m_nDataType);
  // Changed and new columns are reported first, and removed ones after them.
  EXPECT_EQ(got, (std::vector<CString>{changed, created, u"The column {customer} has been removed."}));
  // With the column gone, a relation or criterion left behind would refer to a field that is no
  // longer in the table.
  EXPECT_EQ(d.query->m_arrRelations.GetSize(), 0);
  EXPECT_EQ(d.query->m_criterias.GetSize(), 0);
  std::vector<CString> names;
  for (const auto& field : orders->m_arrFields) names.push_back(field->m_strName + u"@" + CString(std::to_string(field->m_nPosition)));
  // Without customer, Amount and note stand at positions 1 and 2. The new region is listed second,
  // with position 0, although the server has it last.
  EXPECT_EQ(names, (std::vector<CString>{u"id@0", u"region@0", u"Amount@1", u"note@2"}));
}

}  // namespace

#include "platform/data/tests/mariadb_server.h"
#include "platform/core/tests/missing_peer.h"

namespace {

TEST(MariaDbProbe, GraveAccentsDateStyleOneAndForeignKeys) {
  using pelmaris::data::testing::MariaDbServer;
  if (!MariaDbServer::Available()) PELMARIS_MISSING_PEER("mariadb-server or odbc-mariadb is not installed");
  MariaDbServer server;
  // Start returns the reason for a failure, and an empty text means that the server is up.
  const std::string failure = server.Start();
  ASSERT_TRUE(failure.empty()) << failure;
  const CString connection_string = CString(server.DriverConnectionString());
  // The order's customer_id is NULL, so the row satisfies the foreign key although customers has
  // no rows. Its date gives the style trial something to read.
  RunStatements(connection_string, {u"CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(20))",
                                    u"CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER, placed DATE, "
                                    u"FOREIGN KEY (customer_id) REFERENCES customers (id))",
                                    u"INSERT INTO orders VALUES (1, NULL, '2004-05-03')"});
  SourcesDoc d;
  Connection connection;
  connection.Open(connection_string);
  CTable* orders = d.NewTable(connection_string, u"orders");
  CTable* customers = d.NewTable(connection_string, u"customers");
  CString message;
  ASSERT_TRUE(d.doc.ReadTableColumns(orders, connection, message)) << message.ToUtf8();
  ASSERT_TRUE(d.doc.ReadTableColumns(customers, connection, message)) << message.ToUtf8();
  EXPECT_EQ(orders->m_nQuoteStyle, 1);
  EXPECT_EQ(orders->m_arrFields.GetSize(), 3);
  ASSERT_TRUE(d.doc.DetectDateLiteralStyle(orders, message)) << message.ToUtf8();
  EXPECT_EQ(orders->m_nDateStyle, 1);
  // Both tables have to be linked and their columns read first, since a relation joins two fields
  // of the query's tables.
  d.doc.DetectRelations(d.query, connection_string, connection);
  ASSERT_EQ(d.query->m_arrRelations.GetSize(), 1);
  // The referenced key comes first and the referring column second, although orders was linked
  // before customers.
  EXPECT_EQ(d.query->m_arrRelations[0]->m_pFirstField, customers->FindFieldByName(u"id"));
  EXPECT_EQ(d.query->m_arrRelations[0]->m_pSecondField, orders->FindFieldByName(u"customer_id"));
}

}  // namespace
