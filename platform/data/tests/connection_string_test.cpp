#include "platform/data/connection_string.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

namespace pelmaris::data {
namespace {

TEST(ConnectionStringTest, ParsesKeysAndValues) {
  struct Case {
    std::u16string text;
    std::u16string key;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"Provider=MSDASQL;DSN=Sales;", u"dsn", u"Sales"},
      {u"  provider = MSDASQL ; dsn = Sales ", u"DSN", u"Sales"},
      {u"Data Source=\"/data/my folder\";Extended Properties=text;", u"data source", u"/data/my folder"},
      {u"Extended Properties=\"Excel 8.0;HDR=Yes\";Data Source=/x.xls;", u"Extended Properties", u"Excel 8.0;HDR=Yes"},
      {u"PWD='it''s;secret';UID=a", u"pwd", u"it's;secret"},
      {u"PWD=\"say \"\"hi\"\"\"", u"pwd", u"say \"hi\""},
      {u"A=1;A=2", u"a", u"2"},
      {u"Odd==Key=v", u"odd=key", u"v"},
      {u"Server=SRV\\SQLEXPRESS;Trusted_Connection=yes;", u"server", u"SRV\\SQLEXPRESS"},
      {u"Empty=;Next=1", u"empty", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.text).ToUtf8());
    const auto parsed = ConnectionString::Parse(c.text);
    ASSERT_TRUE(parsed.Get(c.key).has_value());
    EXPECT_EQ(*parsed.Get(c.key), c.expected);
  }
}

// The cube connection nests a whole Jet connection string as the value of SOURCE_DSN.
TEST(ConnectionStringTest, NestedSourceDsn) {
  const auto outer = ConnectionString::Parse(
      u"PROVIDER=MSOLAP.2; DATA SOURCE=/work/cube.cub; SOURCE_DSN=\"Provider=Microsoft.Jet.OLEDB.4.0;Data "
      u"Source=/work/;Extended Properties=text\";  CreateCube=CREATE CUBE [c] ( DIMENSION [D] ); "
      u"InsertInto=\"INSERT INTO [c]([D].[L]) SELECT Cube.[C0_0_L_name] FROM [cube.txt] as Cube\"; ");
  EXPECT_EQ(outer.GetOr(u"provider"), u"MSOLAP.2");
  EXPECT_EQ(outer.GetOr(u"createcube"), u"CREATE CUBE [c] ( DIMENSION [D] )");
  EXPECT_EQ(outer.GetOr(u"insertinto"), u"INSERT INTO [c]([D].[L]) SELECT Cube.[C0_0_L_name] FROM [cube.txt] as Cube");
  const auto inner = ConnectionString::Parse(outer.GetOr(u"Source_DSN"));
  EXPECT_EQ(inner.GetOr(u"data source"), u"/work/");
  EXPECT_EQ(inner.GetOr(u"extended properties"), u"text");
}

TEST(ConnectionStringTest, MalformedTextIsRejectedWithoutEchoingIt) {
  for (const std::u16string text : {u"Provider=x;PWD=\"secret", u"novalue;PWD=secret", u"=v", u"K=\"v\" tail"}) {
    SCOPED_TRACE(CString(text).ToUtf8());
    try {
      ConnectionString::Parse(text);
      FAIL() << "no error";
    } catch (const _com_error& error) {
      EXPECT_NE(error.Description().Str().find(u"initialization string"), std::u16string::npos);
      EXPECT_EQ(error.Description().Str().find(u"secret"), std::u16string::npos);
    }
  }
}

TEST(ConnectionStringTest, QuotesValuesThatNeedIt) {
  struct Case {
    std::u16string value;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"plain", u"plain"},
      {u"a;b", u"\"a;b\""},
      {u"a=b", u"\"a=b\""},
      {u" lead", u"\" lead\""},
      {u"trail ", u"\"trail \""},
      {u"say \"hi\"", u"'say \"hi\"'"},
      {u"both ' and \"", u"\"both ' and \"\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.value).ToUtf8());
    EXPECT_EQ(QuoteConnectionValue(c.value), c.expected);
    // Whatever the quoting, the parser gives the value back.
    EXPECT_EQ(ConnectionString::Parse(u"K=" + QuoteConnectionValue(c.value)).GetOr(u"K"), c.value);
  }
}

}  // namespace
}  // namespace pelmaris::data
