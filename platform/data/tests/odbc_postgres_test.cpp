/*
 * Reads a real PostgreSQL server through the data layer: schema row sets, column types and values,
 * dialect trials, the catalog and a refused login. The suite starts one server and fills it once
 * over the Unix socket. Each test then opens a TCP connection of its own as the role app, which is
 * granted no more than reading in the schema sales, so the expected rows stay the same from test
 * to test. A new table, view or row in the setup changes the lists that several tests compare
 * whole.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/exceptions.h"
#include "platform/data/ado_types.h"
#include "platform/data/catalog.h"
#include "platform/data/connection.h"
#include "platform/data/ole_date.h"
#include "platform/data/tests/dialect_trials.h"
#include "platform/data/tests/postgres_server.h"
#include "platform/core/tests/missing_peer.h"

namespace pelmaris::data {
namespace {

using testing::PostgresServer;

class OdbcPostgresTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without the server's binaries nothing is started and start_error_ stays empty, so SetUp asks
    // Available() again before it touches server_.
    if (!PostgresServer::Available()) return;
    server_ = std::make_unique<PostgresServer>();
    start_error_ = server_->Start();
    // The error is kept for SetUp, whose assertion shows it for each test; going on would try to
    // connect to a server that does not run.
    if (!start_error_.empty()) return;
    Connection setup;
    setup.Open(CString(server_->SocketConnectionString()));
    // The order matters: customers precedes orders, which references it, in both the tables and
    // the rows. The grants come last because GRANT ON ALL TABLES reaches only the tables and views
    // that exist when it runs.
    for (const char16_t* sql : {
             u"CREATE ROLE app LOGIN PASSWORD 'S3cret-pw'",
             u"CREATE SCHEMA sales",
             u"CREATE TABLE sales.customers (id integer PRIMARY KEY, name varchar(40), born date, score double "
             u"precision)",
             u"CREATE TABLE sales.orders (id integer PRIMARY KEY, customer_id integer REFERENCES sales.customers(id), "
             u"amount numeric(10,2), placed timestamp, big bigint)",
             u"CREATE VIEW sales.big_orders AS SELECT * FROM sales.orders WHERE amount > 100",
             u"INSERT INTO sales.customers VALUES (1, 'Zoë', '1970-01-02', 1.5), (2, NULL, NULL, NULL)",
             u"INSERT INTO sales.orders VALUES (10, 1, 250.75, '2004-05-03 10:30:00', 5000000000)",
             u"GRANT USAGE ON SCHEMA sales TO app",
             u"GRANT SELECT ON ALL TABLES IN SCHEMA sales TO app",
         }) {
      setup.Execute(sql);
    }
  }
  // Each test's connection_ belongs to its fixture object and is gone by now, so the server goes
  // down with no test still connected.
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!PostgresServer::Available()) PELMARIS_MISSING_PEER(std::string("PostgreSQL server binaries in ") + PostgresServer::kBin);
    ASSERT_TRUE(start_error_.empty()) << start_error_;
    connection_.Open(CString(server_->TcpConnectionString("app", "S3cret-pw")));
  }

  static std::unique_ptr<PostgresServer> server_;
  static std::string start_error_;
  Connection connection_;
};

std::unique_ptr<PostgresServer> OdbcPostgresTest::server_;
std::string OdbcPostgresTest::start_error_;

TEST_F(OdbcPostgresTest, ListsTablesAndViewsWithSchemas) {
  // The restrictions go by position: catalog, schema, table name, table type. An empty Variant
  // leaves its position open, so this asks for everything in sales and keeps the system schemas
  // out.
  auto rs = connection_.OpenSchema(adSchemaTables, {core::Variant(), core::Variant(u"sales"), core::Variant(), core::Variant()});
  std::vector<std::u16string> listed;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    listed.push_back(rs->GetField(u"TABLE_SCHEMA").Value().GetString().Str() + u"." +
                     rs->GetField(u"TABLE_NAME").Value().GetString().Str() + u":" +
                     rs->GetField(u"TABLE_TYPE").Value().GetString().Str());
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"sales.big_orders:VIEW", u"sales.customers:TABLE",
                                                  u"sales.orders:TABLE"}));
}

TEST_F(OdbcPostgresTest, ColumnTypesNullsAndDates) {
  auto rs = connection_.Execute(u"select * from sales.customers order by id");
  const int expected_types[] = {adInteger, adVarWChar, adDBDate, adDouble};
  ASSERT_EQ(rs->FieldCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rs->GetField(i).Type(), expected_types[i]) << i;
  EXPECT_EQ(rs->GetField(1).Value(), core::Variant(u"Zo\u00eb"));
  EXPECT_EQ(rs->GetField(2).Value(), core::Variant::Date(SerialFromParts({1970, 1, 2, 0, 0, 0})));
  rs->MoveNext();
  // Starts at 1 because id is the primary key and never null; the second customer has NULL in the
  // other three columns.
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(rs->GetField(i).Value().IsNull()) << i;
  auto orders = connection_.Execute(u"select amount, placed, big from sales.orders");
  EXPECT_EQ(orders->GetField(0).Type(), adNumeric);
  // Compared as text, so the digits must match exactly, with no rounding through a double.
  EXPECT_EQ(orders->GetField(0).Value().GetDecimal().ToText(), "250.75");
  EXPECT_EQ(orders->GetField(1).Type(), adDBTimeStamp);
  EXPECT_EQ(orders->GetField(1).Value(), core::Variant::Date(SerialFromParts({2004, 5, 3, 10, 30, 0})));
  EXPECT_EQ(orders->GetField(2).Type(), adBigInt);
  // 5000000000 is above 2147483647, the largest 32-bit integer, so a narrowed read would show
  // here.
  EXPECT_EQ(orders->GetField(2).Value().GetI8(), 5000000000LL);
}

TEST_F(OdbcPostgresTest, ForeignKeysWithSixRestrictions) {
  // The first three restrictions describe the primary key's table and the last three the foreign
  // key's: only the schema and table that hold the reference are given, and the referenced side is
  // what the row must tell.
  auto rs = connection_.OpenSchema(adSchemaForeignKeys, {core::Variant(), core::Variant(), core::Variant(), core::Variant(),
                                                         core::Variant(u"sales"), core::Variant(u"orders")});
  ASSERT_FALSE(rs->IsEOF());
  EXPECT_EQ(rs->GetField(u"PK_TABLE_SCHEMA").Value(), core::Variant(u"sales"));
  EXPECT_EQ(rs->GetField(u"PK_TABLE_NAME").Value(), core::Variant(u"customers"));
  EXPECT_EQ(rs->GetField(u"PK_COLUMN_NAME").Value(), core::Variant(u"id"));
  EXPECT_EQ(rs->GetField(u"FK_TABLE_NAME").Value(), core::Variant(u"orders"));
  EXPECT_EQ(rs->GetField(u"FK_COLUMN_NAME").Value(), core::Variant(u"customer_id"));
  // A row set of this kind has one row for each column of a key, and orders has a single
  // one-column key.
  rs->MoveNext();
  EXPECT_TRUE(rs->IsEOF());
}

TEST_F(OdbcPostgresTest, DialectTrialsFindWhatPostgresAccepts) {
  // The whole list is compared, so an additional accepted style fails the test just as a lost one
  // does.
  EXPECT_EQ(testing::AcceptedQuotingStyles(connection_, u"sales", u"orders"), (std::vector<int>{0, 3}));
  EXPECT_EQ(testing::FirstDateLiteralStyle(connection_, 0, u"sales", u"orders"), 2);
}

// The database list of the server dialog and the catalog of the table chooser.
TEST_F(OdbcPostgresTest, CatalogsAndAdoxTables) {
  auto rs = connection_.OpenSchema(adSchemaCatalogs);
  ASSERT_FALSE(rs->IsEOF());
  EXPECT_EQ(rs->GetField(u"CATALOG_NAME").Value(), core::Variant(u"postgres"));
  Catalog catalog;
  // The catalog is given the address of the fixture's connection, which outlives this local
  // object.
  catalog.SetActiveConnection(&connection_);
  std::vector<std::u16string> listed;
  for (int i = 0; i < catalog.TableCount(); ++i) {
    listed.push_back(catalog.GetTable(i).name.Str() + u":" + catalog.GetTable(i).type.Str());
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"big_orders:VIEW", u"customers:TABLE", u"orders:TABLE"}));
  // The columns come in the order of CREATE TABLE: id, name, born, score, so index 2 is born.
  const auto columns = catalog.GetColumns(catalog.GetTable(u"customers"));
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_EQ(columns[2].name, CString(u"born"));
  EXPECT_EQ(columns[2].type, adDBDate);
}

TEST_F(OdbcPostgresTest, WrongPasswordIsRefusedWithoutShowingIt) {
  Connection wrong;
  try {
    wrong.Open(CString(server_->TcpConnectionString("app", "Wr0ng-guess")));
    // FAIL returns from the test and throws nothing, so the handler below sees only errors raised
    // by Open.
    FAIL() << "no error";
  } catch (const _com_error& error) {
    const auto text = error.Description().Str();
    // The server's own words must come through, which also proves that the login was refused and
    // not that the server was out of reach.
    EXPECT_NE(text.find(u"password authentication failed"), std::u16string::npos) << error.Description().ToUtf8();
    EXPECT_EQ(text.find(u"Wr0ng-guess"), std::u16string::npos);
  }
  EXPECT_EQ(wrong.State(), adStateClosed);
}

}  // namespace
}  // namespace pelmaris::data
