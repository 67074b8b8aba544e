// The ODBC strings built from the ADO connection strings each link writes, and the errors of
// sources that cannot be reached: never with the password in them.
#include "platform/data/odbc_provider.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/data/connection.h"

namespace pelmaris::data {
namespace {

TEST(OdbcSettingsTest, TranslatesAdoKeys) {
  struct Case {
    std::u16string ado;
    std::u16string user, password;
    // Chooses the function that builds the settings; the test does not work it out from the
    // Provider key.
    bool sql_server;
    std::u16string expected;
  };
  // A value with a semicolon needs braces in ODBC, so the quoted p;w becomes {p;w}. Inside braces
  // each closing brace is doubled: {p};DSN={Other} turns into {p}};DSN={Other}} and then gets the
  // outer pair. For SQL Server, SRV,1433 is split into Server=SRV and Port=1433, while
  // SRV\SQLEXPRESS stays whole.
  const Case cases[] = {
      {u"Provider=MSDASQL;DSN=Sales;", u"", u"", false, u"DSN=Sales;"},
      {u"Provider=MSDASQL;DSN=Sales;UID=sa;PWD=\"p;w\";", u"", u"", false, u"DSN=Sales;UID=sa;PWD={p;w};"},
      {u"Provider=MSDASQL;DSN=Sales;", u"bob", u"pw", false, u"DSN=Sales;UID=bob;PWD=pw;"},
      // A braced-looking value that would close early is wrapped whole, so it adds no key.
      {u"Provider=MSDASQL;DSN=Sales;", u"bob", u"{p};DSN={Other}", false, u"DSN=Sales;UID=bob;PWD={{p}};DSN={Other}}};"},
      {u"Driver={Odd}}Name};DSN=Sales", u"", u"", false, u"Driver={Odd}}Name};DSN=Sales;"},
      {u"Driver={SQLite3};Database=/x/a b.db", u"", u"", false, u"Driver={SQLite3};Database=/x/a b.db;FKSupport=1;"},
      {u"Provider=MSDASQL.1;Extended Properties=\"DRIVER={PostgreSQL Unicode};SERVER=h\"", u"", u"", false,
       u"DRIVER={PostgreSQL Unicode};SERVER=h;UseDeclareFetch=1;Fetch=1000;"},
      // Large results come in batches, unless the string says otherwise.
      {u"Driver={PostgreSQL ANSI};UseDeclareFetch=0", u"", u"", false, u"Driver={PostgreSQL ANSI};UseDeclareFetch=0;"},
      {u"Driver={MariaDB Unicode};Server=h", u"", u"", false, u"Driver={MariaDB Unicode};Server=h;NO_CACHE=1;"},
      {u"Provider=SQLNCLI10;Server=SRV\\SQLEXPRESS;Trusted_Connection=yes;Database=Sales;", u"", u"", true,
       u"Driver=FreeTDS;Server=SRV\\SQLEXPRESS;Database=Sales;Trusted_Connection=Yes;"},
      {u"Provider=sqloledb;Data Source=SRV,1433;Network Library=DBMSSOCN;User Id=sa;Password=pw;Initial Catalog=Sales;",
       u"", u"", true, u"Driver=FreeTDS;Server=SRV;Port=1433;Database=Sales;UID=sa;PWD=pw;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.ado).ToUtf8());
    const auto ado = ConnectionString::Parse(c.ado);
    const auto odbc = c.sql_server ? SqlServerOdbcSettings(ado, c.user, c.password) : OdbcSettings(ado, c.user, c.password);
    // The full text is compared, so the order and spelling of the keys count, as do the settings
    // added for a particular driver, such as FKSupport=1 for SQLite3.
    EXPECT_EQ(OdbcConnectionText(odbc), c.expected);
  }
}

TEST(OdbcSettingsTest, UnreachableSourcesReportWithoutPassword) {
  struct Case {
    std::u16string connection_string;
    // A part of the description, looked for anywhere in it, since drivers put words of their own
    // around the message.
    std::u16string expected;
  };
  const Case cases[] = {
      {u"Provider=MSDASQL;DSN=NoSuchSource;UID=u;PWD=Hush-1", u"Data source name not found"},
      {u"Provider=sqloledb;Data Source=127.0.0.1,1;User Id=sa;Password=Hush-1;", u""},
      {u"Provider=OraOLEDB.Oracle;Data Source=srv:1521/XE;User Id=scott;Password=Hush-1;",
       u"Provider cannot be found. It may not be properly installed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.connection_string).ToUtf8());
    // A new connection for each case, so nothing left by one failed Open reaches the next.
    Connection connection;
    try {
      connection.Open(CString(c.connection_string));
      FAIL() << "no error";
    } catch (const _com_error& error) {
      const auto text = error.Description().Str();
      EXPECT_FALSE(text.empty());
      EXPECT_NE(text.find(c.expected), std::u16string::npos) << error.Description().ToUtf8();
      // All the cases use the same password, so this one search covers each of them, whether the
      // error comes from a driver or from the choice of provider.
      EXPECT_EQ(text.find(u"Hush-1"), std::u16string::npos) << error.Description().ToUtf8();
    }
  }
}

}  // namespace
}  // namespace pelmaris::data
