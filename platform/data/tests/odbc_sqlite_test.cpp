#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/data/ado_types.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/ole_date.h"
#include "platform/data/tests/dialect_trials.h"
#include "platform/data/tests/temp_folder.h"

namespace pelmaris::data {
namespace {

using testing::TempFolder;

class OdbcSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_.Open(CString(u"Provider=MSDASQL;Driver={SQLite3};Database=" + folder_.text() + u"/shop.db;"));
    for (const char16_t* sql : {
             u"CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40), born DATE, score DOUBLE)",
             u"CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id), "
             u"amount NUMERIC(10,2), placed TIMESTAMP)",
             u"CREATE VIEW big_orders AS SELECT * FROM orders WHERE amount > 100",
             u"INSERT INTO customers VALUES (1, 'Ann', '1970-01-02', 1.5)",
             u"INSERT INTO customers VALUES (2, NULL, NULL, NULL)",
             u"INSERT INTO orders VALUES (10, 1, 250.75, '2004-05-03 10:30:00')",
         }) {
      connection_.Execute(sql);
    }
  }

  TempFolder folder_;
  Connection connection_;
};

// A Currency parameter reaches SQLite as its exact decimal text: a column that keeps text as
// given holds every digit, and SQLite's money column (a number it holds as a double) reads
// back as SQLite keeps it, as text, not as an amount no Currency form was asked for.
TEST_F(OdbcSqliteTest, CurrencyParametersGoAsTheirDigits) {
  connection_.Execute(u"CREATE TABLE kasa (id INTEGER, kept TEXT, kwota MONEY)");
  Command command;
  command.SetActiveConnection(&connection_);
  command.SetCommandText(u"INSERT INTO kasa VALUES (1, ?, ?)");
  const core::Variant amount = core::Variant::Currency(INT64_MAX);
  const Parameter values[] = {{u"kept", adCurrency, amount}, {u"kwota", adCurrency, amount}};
  command.Execute(values);
  auto rs = connection_.Execute(u"SELECT kept, kwota FROM kasa");
  EXPECT_EQ(rs->GetField(0).Value(), core::Variant(u"922337203685477.5807"));
  EXPECT_NE(rs->GetField(1).Type(), adCurrency);
  EXPECT_TRUE(rs->GetField(1).Value().IsString());
}

TEST_F(OdbcSqliteTest, ListsTablesAndViews) {
  auto rs = connection_.OpenSchema(adSchemaTables, {core::Variant(), core::Variant(), core::Variant(), core::Variant()});
  std::vector<std::u16string> listed;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    listed.push_back(rs->GetField(u"TABLE_NAME").Value().GetString().Str() + u":" +
                     rs->GetField(u"TABLE_TYPE").Value().GetString().Str());
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"big_orders:VIEW", u"customers:TABLE", u"orders:TABLE"}));
}

TEST_F(OdbcSqliteTest, ColumnTypesNullsAndDates) {
  auto rs = connection_.Execute(u"select * from customers order by id");
  ASSERT_EQ(rs->FieldCount(), 4);
  EXPECT_EQ(rs->GetField(0).Type(), adInteger);
  EXPECT_EQ(rs->GetField(u"score").Type(), adDouble);
  EXPECT_EQ(rs->GetField(u"born").Type(), adDBDate);
  EXPECT_EQ(rs->GetField(u"born").Value(), core::Variant::Date(SerialFromParts({1970, 1, 2, 0, 0, 0})));
  EXPECT_EQ(rs->GetField(u"name").Value(), core::Variant(u"Ann"));
  rs->MoveNext();
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(rs->GetField(i).Value().IsNull()) << i;
  auto orders = connection_.Execute(u"select placed, amount from orders");
  EXPECT_EQ(orders->GetField(0).Type(), adDBTimeStamp);
  EXPECT_EQ(orders->GetField(0).Value(), core::Variant::Date(SerialFromParts({2004, 5, 3, 10, 30, 0})));
  EXPECT_EQ(orders->GetField(1).Value().GetR8(), 250.75);
}

TEST_F(OdbcSqliteTest, ForeignKeysAreReportedAndEnforced) {
  auto rs = connection_.OpenSchema(adSchemaForeignKeys, {core::Variant(u""), core::Variant(u""), core::Variant(u""),
                                                         core::Variant(u""), core::Variant(u""), core::Variant(u"orders")});
  ASSERT_FALSE(rs->IsEOF());
  EXPECT_EQ(rs->GetField(u"PK_TABLE_NAME").Value(), core::Variant(u"customers"));
  EXPECT_EQ(rs->GetField(u"PK_COLUMN_NAME").Value(), core::Variant(u"id"));
  EXPECT_EQ(rs->GetField(u"FK_TABLE_NAME").Value(), core::Variant(u"orders"));
  EXPECT_EQ(rs->GetField(u"FK_COLUMN_NAME").Value(), core::Variant(u"customer_id"));
  EXPECT_TRUE(rs->GetField(u"FK_TABLE_SCHEMA").Value().IsNull() || rs->GetField(u"FK_TABLE_SCHEMA").Value().IsString());
  rs->MoveNext();
  EXPECT_TRUE(rs->IsEOF());
  EXPECT_THROW(connection_.Execute(u"INSERT INTO orders VALUES (11, 999, 1, NULL)"), _com_error);
}

TEST_F(OdbcSqliteTest, DialectTrialsFindWhatSqliteAccepts) {
  EXPECT_EQ(testing::AcceptedQuotingStyles(connection_, u"", u"orders"), (std::vector<int>{1, 2, 0, 3}));
  // SQLite has no date type of its own: DATE('2004-05-03') comes back as text, so no
  // literal style yields a date value.
  EXPECT_EQ(testing::FirstDateLiteralStyle(connection_, 1, u"", u"orders"), 0);
}

TEST_F(OdbcSqliteTest, SqlErrorsCarryTheDriversText) {
  try {
    connection_.Execute(u"select nope from orders");
    FAIL() << "no error";
  } catch (const _com_error& error) {
    EXPECT_NE(error.Description().Str().find(u"no such column"), std::u16string::npos) << error.Description().ToUtf8();
  }
  Connection missing;
  EXPECT_THROW(missing.Open(u"Provider=MSDASQL;DSN=NoSuchSource;PWD=hush"), _com_error);
}

}  // namespace
}  // namespace pelmaris::data
