#include "platform/data/jet_sql.h"

#include <gtest/gtest.h>

#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"

namespace pelmaris::data {
namespace {

std::string Utf8Of(std::u16string_view text) { return CString(text).ToUtf8(); }

std::optional<std::u16string> SalesTable(std::u16string_view name) {
  if (name == u"sales.csv" || name == u"sales#csv") return std::u16string(u"sales.csv");
  return std::nullopt;
}

TEST(JetSqlTest, TranslatesTheDialectTokenByToken) {
  struct Case {
    std::u16string_view jet;
    std::u16string_view sqlite;
  };
  const Case cases[] = {
      {u"SELECT `Region` FROM [sales.csv]", u"SELECT \"Region\" FROM \"sales.csv\""},
      {u"SELECT * FROM sales#csv T1 WHERE T1.[unit sales]>1", u"SELECT * FROM \"sales.csv\" T1 WHERE T1.\"unit sales\">1"},
      // A qualified column named like a table stays a column.
      {u"SELECT T1.[sales.csv] FROM [sales.csv] T1", u"SELECT T1.\"sales.csv\" FROM \"sales.csv\" T1"},
      {u"SELECT [a]]b], `c``d` FROM x", u"SELECT \"a]b\", \"c`d\" FROM x"},
      // Double quotation marks stay: the engine decides between a name and Jet's text.
      {u"SELECT \"a\"\"b\" FROM \"sales.csv\" WHERE [Region]=\"O'Neil\"",
       u"SELECT \"a\"\"b\" FROM \"sales.csv\" WHERE \"Region\"=\"O'Neil\""},
      {u"SELECT * FROM x WHERE [Day]>=#5/3/2004# AND [Day]<#2004-05-04 13:30#",
       u"SELECT * FROM x WHERE \"Day\">='2004-05-03 00:00:00' AND \"Day\"<'2004-05-04 13:30:00'"},
      // Nothing inside a literal is touched.
      {u"SELECT '[a] & #1/1/2004# \"x\"' FROM x", u"SELECT '[a] & #1/1/2004# \"x\"' FROM x"},
      {u"SELECT [a] & ' ' & Left([b], 2) AS c FROM x", u"SELECT JETCONCAT(\"a\" , ' ' , JETLEFT(\"b\", 2)) AS c FROM x"},
      {u"SELECT IIF([n]>1, [a]&[b], 'z') FROM x WHERE [a]&'x'='bx'",
       u"SELECT IIF(\"n\">1, JETCONCAT(\"a\",\"b\"), 'z') FROM x WHERE JETCONCAT(\"a\",'x')='bx'"},
      {u"SELECT [n]+1 & 'x' FROM x", u"SELECT JETCONCAT(\"n\"+1 , 'x') FROM x"},
      {u"SELECT TOP 5 [a] FROM x ORDER BY [a] DESC;", u"SELECT   \"a\" FROM x ORDER BY \"a\" DESC LIMIT 5;"},
      {u"SELECT DISTINCT TOP 2 [a] FROM x WHERE [a] IN (SELECT TOP 1 [b] FROM y)",
       u"SELECT DISTINCT   \"a\" FROM x WHERE \"a\" IN (SELECT   \"b\" FROM y LIMIT 1) LIMIT 2"},
      {u"SELECT DISTINCTROW [a] FROM x WHERE IsNull([a]) OR Right([a],1)='x'",
       u"SELECT DISTINCT \"a\" FROM x WHERE JETISNULL(\"a\") OR JETRIGHT(\"a\",1)='x'"},
      {u"SELECT * FROM x LEFT JOIN y ON x.[k]=y.[k]", u"SELECT * FROM x LEFT JOIN y ON x.\"k\"=y.\"k\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Of(c.jet));
    EXPECT_EQ(Utf8Of(TranslateJetSql(c.jet, SalesTable)), Utf8Of(c.sqlite));
  }
}

TEST(JetSqlTest, RefusesWhatJetRefuses) {
  const std::u16string_view cases[] = {
      u"SELECT * FROM x WHERE [d]=#13/13/2004#",
      u"SELECT * FROM x WHERE [d]=#2004-02-30#",
      u"SELECT TOP 10 PERCENT [a] FROM x",
      u"SELECT & [a] FROM x",
  };
  for (auto sql : cases) {
    SCOPED_TRACE(Utf8Of(sql));
    EXPECT_THROW(TranslateJetSql(sql, SalesTable), _com_error);
  }
}

TEST(JetSqlTest, ReadsDateLiteralsInJetsForms) {
  struct Case {
    std::u16string_view text;
    DateParts parts;
  };
  const Case cases[] = {
      {u"5/3/2004", {2004, 5, 3, 0, 0, 0}},          {u"05/03/04", {2004, 5, 3, 0, 0, 0}},
      {u"13/5/2004", {2004, 5, 13, 0, 0, 0}},        {u"2004-05-03", {2004, 5, 3, 0, 0, 0}},
      {u"2004/5/3", {2004, 5, 3, 0, 0, 0}},          {u"3-May-2004", {2004, 5, 3, 0, 0, 0}},
      {u"May 3, 1999", {1999, 5, 3, 0, 0, 0}},       {u"5/3/2004 2:05:09 PM", {2004, 5, 3, 14, 5, 9}},
      {u"2004-05-03 00:30", {2004, 5, 3, 0, 30, 0}}, {u"12:15 AM", {1899, 12, 30, 0, 15, 0}},
      {u"3 may 30", {1930, 5, 3, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Of(c.text));
    const auto parts = ParseJetDate(c.text);
    ASSERT_TRUE(parts);
    EXPECT_EQ(FormatIsoDate(*parts), FormatIsoDate(c.parts));
  }
  for (auto bad : {u"", u"5/3", u"2004-13-40", u"25:00", u"5/3/2004 13:00 PM", u"Foo 3, 2004", u"1/2/3/4"}) {
    SCOPED_TRACE(Utf8Of(bad));
    EXPECT_FALSE(ParseJetDate(bad));
  }
}

TEST(JetSqlTest, LikeUsesJetsWildcards) {
  struct Case {
    std::u16string_view pattern;
    std::u16string_view text;
    bool matches;
  };
  const Case cases[] = {
      {u"a%", u"ABC", true},         {u"%b%", u"abc", true},         {u"%b", u"abc", false},
      {u"a_c", u"abc", true},        {u"a_c", u"ac", false},         {u"%10\\%%", u"save 10% now", true},
      {u"%10\\%%", u"save 100 now", false}, {u"a\\_b%", u"a_bc", true}, {u"a\\_b%", u"axbc", false},
      {u"[a-c]x", u"Bx", true},      {u"[!a-c]x", u"bx", false},     {u"[!a-c]x", u"dx", true},
      {u"a*", u"abc", false},        {u"a*", u"a*", true},           {u"%", u"", true},
      {u"C:\\dir%", u"C:\\dir\\x", true}, {u"%%a%%", u"bab", true},  {u"\u00c9%", u"\u00e9t\u00e9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Of(c.pattern) + " ~ " + Utf8Of(c.text));
    EXPECT_EQ(JetLikeMatches(c.pattern, c.text), c.matches);
  }
}

}  // namespace
}  // namespace pelmaris::data
