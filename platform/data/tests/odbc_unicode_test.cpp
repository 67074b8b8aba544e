// Text through every ODBC driver the suite runs: Latin-1, the edges of the surrogate range and
// a character beyond the Basic Multilingual Plane, in values, names and catalog arguments.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/data/ado_types.h"
#include "platform/data/connection.h"
#include "platform/data/tests/mariadb_server.h"
#include "platform/data/tests/postgres_server.h"
#include "platform/data/tests/server_peers_test_base.h"
#include "platform/data/tests/temp_folder.h"

namespace pelmaris::data {
namespace {

using testing::MariaDbServer;
using testing::PostgresServer;
using testing::TempFolder;

// Every character from U+0001 to U+00FF, then the code points around the surrogates and beyond.
std::u16string AwkwardText() {
  std::u16string text;
  for (char16_t ch = 1; ch <= 0xFF; ++ch) text += ch;
  return text + u"\uD7FF\uE000\uFFFD\U0001F600";
}

// A name for a table or column: the letters whose UTF-16 units start with D8 to DB, and the
// same edges; MariaDB keeps names in the Basic Multilingual Plane.
std::u16string AwkwardName(bool beyond_bmp) {
  std::u16string name = u"n\u00D8\u00D9\u00DA\u00DB\u00C0\u00FF\u0141\u00EB\uD7FF\uE000\uFFFD";
  return beyond_bmp ? name + u"\U0001F600" : name;
}

struct Source {
  std::string label;
  std::u16string connection;
  char16_t open_quote, close_quote;
  bool backslash_escapes;  // in string literals
  bool names_beyond_bmp;
  const char16_t* dbms_name;
};

class OdbcUnicodeTest : public testing::ServerPeersTestBase {
 protected:
  // Runs check on every source; a source that throws fails alone, the others still run.
  template <class Check>
  void ForEachSource(Check check) const {
    for (const auto& source : Sources()) {
      SCOPED_TRACE(source.label);
      try {
        check(source);
      } catch (const _com_error& error) {
        ADD_FAILURE() << CString(error.Description()).ToUtf8();
      }
    }
  }

  std::vector<Source> Sources() const {
    const std::string maria = mariadb_->DriverConnectionString();
    return {
        {"SQLite3", u"Provider=MSDASQL;Driver={SQLite3};Database=" + folder_.text() + u"/u.db;", u'"', u'"', false,
         true, u"SQLite"},
        {"PostgreSQL Unicode", postgres_->SocketConnectionString("postgres", "PostgreSQL Unicode"), u'"', u'"', false,
         true, u"PostgreSQL"},
        {"PostgreSQL ANSI", postgres_->SocketConnectionString("postgres", "PostgreSQL ANSI"), u'"', u'"', false, true,
         u"PostgreSQL"},
        {"MariaDB Unicode", std::u16string(maria.begin(), maria.end()), u'`', u'`', true, false, u"MariaDB"},
    };
  }

  static std::u16string Literal(std::u16string text, const Source& source) {
    std::u16string quoted = u"'";
    for (char16_t ch : text) {
      if (ch == u'\'' || (ch == u'\\' && source.backslash_escapes)) quoted += ch;
      quoted += ch;
    }
    return quoted + u"'";
  }
  static std::u16string Quoted(const std::u16string& name, const Source& source) {
    return source.open_quote + name + source.close_quote;
  }

  // A fresh table of one text column holding each value, in order of an id.
  static void MakeTable(Connection& connection, const Source& source, const std::u16string& table,
                        const std::u16string& column, const std::vector<std::u16string>& values) {
    try {
      connection.Execute(CString(u"DROP TABLE " + Quoted(table, source)));
    } catch (const _com_error&) {
    }
    connection.Execute(CString(u"CREATE TABLE " + Quoted(table, source) + u" (id integer, " + Quoted(column, source) +
                               u" varchar(5000))"));
    for (size_t i = 0; i < values.size(); ++i) {
      connection.Execute(CString(u"INSERT INTO " + Quoted(table, source) + u" VALUES (" +
                                 std::u16string(1, static_cast<char16_t>(u'0' + i)) + u", " +
                                 Literal(values[i], source) + u")"));
    }
  }

  TempFolder folder_;
};


// Short values, one that fills several fetch chunks, and a pair that straddles a chunk's end.
std::vector<std::u16string> Values() {
  return {u"\u00D8degaard",
          u"\u00D8\u00D8\u00D8\u00D8",
          u"\u00D8LX",
          AwkwardText(),
          std::u16string(3000, u'\u00DB') + AwkwardText(),
          std::u16string(2046, u'a') + u"\U0001F600\u00D9" + std::u16string(2046, u'b') + u"\U0001F600"};
}

TEST_F(OdbcUnicodeTest, ValuesComeBackWhole) {
  ForEachSource([&](const Source& source) {
    Connection connection;
    connection.Open(CString(source.connection));
    MakeTable(connection, source, u"vals", u"v", Values());
    auto rs = connection.Execute(u"SELECT v FROM vals ORDER BY id");
    for (const auto& expected : Values()) {
      ASSERT_FALSE(rs->IsEOF());
      const auto got = rs->GetField(0).Value().GetString().Str();
      EXPECT_EQ(got.size(), expected.size());
      EXPECT_TRUE(got == expected) << CString(got).ToUtf8();
      rs->MoveNext();
    }
    // A literal in the statement itself, which no table stands between.
    rs = connection.Execute(CString(u"SELECT " + Literal(AwkwardText(), source)));
    EXPECT_TRUE(rs->GetField(0).Value().GetString().Str() == AwkwardText());
  });
}

TEST_F(OdbcUnicodeTest, NamesAndCatalogArgumentsComeBackWhole) {
  ForEachSource([&](const Source& source) {
    const auto table = AwkwardName(source.names_beyond_bmp) + u"_t";
    const auto column = AwkwardName(source.names_beyond_bmp) + u"_c";
    Connection connection;
    connection.Open(CString(source.connection));
    MakeTable(connection, source, table, column, {u"\u00D8"});

    auto rs = connection.Execute(CString(u"SELECT " + Quoted(column, source) + u" FROM " + Quoted(table, source)));
    EXPECT_TRUE(rs->GetField(0).Name().Str() == column) << rs->GetField(0).Name().ToUtf8();

    // The table name goes to the driver as a restriction and comes back as a value.
    auto tables = connection.OpenSchema(adSchemaTables,
                                        {core::Variant(), core::Variant(), core::Variant(CString(table)), core::Variant()});
    ASSERT_FALSE(tables->IsEOF());
    EXPECT_TRUE(tables->GetField(u"TABLE_NAME").Value().GetString().Str() == table);

    auto columns = connection.OpenSchema(adSchemaColumns, {core::Variant(), core::Variant(), core::Variant(CString(table)),
                                                           core::Variant(CString(column))});
    ASSERT_FALSE(columns->IsEOF());
    EXPECT_TRUE(columns->GetField(u"COLUMN_NAME").Value().GetString().Str() == column);
  });
}

// A table chooser offers what the listing gives: each table and view it lists can be read by
// the name it lists (MariaDB lists other databases' tables without the database's name).
TEST_F(OdbcUnicodeTest, EveryListedTableCanBeReadByItsListedName) {
  ForEachSource([&](const Source& source) {
    Connection connection;
    connection.Open(CString(source.connection));
    MakeTable(connection, source, u"listed_t", u"c", {u"x"});
    auto tables = connection.OpenSchema(adSchemaTables, {});
    bool own_table_listed = false;
    for (; !tables->IsEOF(); tables->MoveNext()) {
      const auto type = tables->GetField(u"TABLE_TYPE").Value().GetString().Str();
      if (type != u"TABLE" && type != u"VIEW") continue;
      const auto name = tables->GetField(u"TABLE_NAME").Value().GetString().Str();
      const auto& schema = tables->GetField(u"TABLE_SCHEMA").Value();
      const auto qualified = (schema.IsString() && !schema.GetString().IsEmpty()
                                  ? Quoted(schema.GetString().Str(), source) + u"."
                                  : std::u16string()) +
                             Quoted(name, source);
      own_table_listed = own_table_listed || name == u"listed_t";
      try {
        connection.Execute(CString(u"SELECT * FROM " + qualified + u" WHERE 1 = 0"));
      } catch (const _com_error& error) {
        ADD_FAILURE() << CString(qualified).ToUtf8() << ": " << CString(error.Description()).ToUtf8();
      }
    }
    EXPECT_TRUE(own_table_listed);
  });
}

// The dialect a designer needs is asked of the driver, whatever the connection string names.
TEST_F(OdbcUnicodeTest, EachDriverNamesItsServer) {
  ForEachSource([&](const Source& source) {
    Connection connection;
    connection.Open(CString(source.connection));
    const auto server = connection.Session().Server();
    EXPECT_EQ(CString(server.dbms_name), CString(source.dbms_name));
    EXPECT_EQ(server.identifier_quote, std::u16string(1, source.open_quote));
    EXPECT_EQ(server.pattern_escape, u"\\");
  });
}

}  // namespace
}  // namespace pelmaris::data
