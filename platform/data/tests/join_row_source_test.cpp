#include "platform/data/join_row_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/data/connection.h"
#include "platform/data/sql_tokens.h"
#include "platform/data/tests/temp_folder.h"
#include "platform/data/text_table.h"

namespace pelmaris::data {
namespace {

using testing::TempFolder;

// Keys that must and must not meet: an integer beside a real, -0 beside 0, empty (Null)
// keys, a dimension key given twice, one never given, texts that differ only in case.
void WriteTables(const TempFolder& folder) {
  folder.WriteBytes("facts.csv",
                    "pid,store,units,amount,sold\r\n"
                    "1,north,3,10.5,2004-05-03 10:30:00\r\n"
                    "2,North,1,-0,2004-05-04\r\n"
                    ",north,2,7,\r\n"
                    "3,south,4,,2004-05-05\r\n"
                    "9,north,5,1.25,2004-05-06\r\n"
                    "0,east,6,2,2004-05-07\r\n"
                    "2,\xC3\xA9st,7,3,2004-05-08\r\n");
  folder.WriteBytes("products.csv", "pid,name,weight\r\n1.0,Apple,0.5\r\n2,Pear,-0\r\n2,Pear twin,1\r\n3,Plum,\r\n-0,Zero,2\r\n");
  folder.WriteBytes("stores.csv", "store,country,pid\r\nnorth,N,1\r\nsouth,S,3\r\neast,E,0\r\n\xC3\xA9st,\xC3\x89,2\r\n,Nowhere,2\r\n");
  folder.WriteBytes("schema.ini",
                    "[facts.csv]\r\nFormat=Delimited(,)\r\nColNameHeader=True\r\nCharacterSet=65001\r\n"
                    "Col1=\"pid\" Long\r\nCol2=\"store\" Text\r\nCol3=\"units\" Long\r\nCol4=\"amount\" Double\r\n"
                    "Col5=\"sold\" DateTime\r\n"
                    "[products.csv]\r\nFormat=Delimited(,)\r\nColNameHeader=True\r\n"
                    "Col1=\"pid\" Double\r\nCol2=\"name\" Text\r\nCol3=\"weight\" Double\r\n"
                    "[stores.csv]\r\nFormat=Delimited(,)\r\nColNameHeader=True\r\nCharacterSet=65001\r\n"
                    "Col1=\"store\" Text\r\nCol2=\"country\" Text\r\nCol3=\"pid\" Long\r\n");
}

JoinTables TextFolderTables(const TempFolder& folder) {
  return {[](std::u16string_view name) { return std::optional<std::u16string>(name); },
          [&folder](const std::u16string& table) { return DescribeTextTable(folder.path() / table).columns; },
          [&folder](const std::u16string& table, std::vector<size_t> selection) {
            return OpenTextRows(DescribeTextTable(folder.path() / table), std::move(selection));
          }};
}

struct Rows {
  std::vector<ColumnInfo> columns;
  std::vector<std::vector<core::Variant>> values;
};

Rows ReadAll(RowSource& source) {
  Rows rows{source.Columns(), {}};
  while (source.Next()) {
    rows.values.emplace_back();
    for (size_t i = 0; i < rows.columns.size(); ++i) rows.values.back().push_back(source.Value(i));
  }
  return rows;
}

Rows ReadAll(Recordset& recordset) {
  Rows rows;
  for (int i = 0; i < recordset.FieldCount(); ++i) {
    const Field& field = recordset.GetField(i);
    rows.columns.push_back({field.Name().Str(), field.Type(), field.DefinedSize()});
  }
  for (; !recordset.IsEOF(); recordset.MoveNext()) {
    rows.values.emplace_back();
    for (int i = 0; i < recordset.FieldCount(); ++i) rows.values.back().push_back(recordset.GetField(i).Value());
  }
  return rows;
}

// Each row as text: subtype and stored value of every column (the bits of a real, so that
// -0 and 0 differ), sorted, since a join gives its rows in no set order.
std::vector<std::string> SortedRowTexts(const Rows& rows) {
  std::vector<std::string> texts;
  for (const auto& row : rows.values) {
    std::string text;
    for (const auto& value : row) {
      text += std::to_string(static_cast<int>(value.Type())) + ":";
      if (value.IsString()) {
        text += value.GetString().ToUtf8();
      } else if (value.Type() == core::VarType::R8 || value.Type() == core::VarType::Date) {
        std::uint64_t bits = 0;
        const double real = value.GetR8();
        std::memcpy(&bits, &real, sizeof bits);
        text += std::to_string(bits);
      } else if (!value.IsNull()) {
        text += std::to_string(value.Int());
      }
      text += "|";
    }
    texts.push_back(std::move(text));
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The streamed join against the SQL engine running the same statement (a WHERE clause that
// changes nothing keeps it off the streamed path): same columns, rows and values.
void ExpectWhatTheSqlEngineGives(const TempFolder& folder, const char16_t* sql) {
  SCOPED_TRACE(CString(sql).ToUtf8());
  Connection connection;
  connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.text() + u";Extended Properties=text"));
  const auto select = ParseJoinSelect(TokenizeSql(sql));
  ASSERT_TRUE(select);
  const auto streamed = OpenJoinRows(*select, TextFolderTables(folder));
  ASSERT_NE(streamed, nullptr);
  const Rows got = ReadAll(*streamed);
  auto recordset = connection.Execute(CString(sql) + u" WHERE 1=1");
  const Rows expected = ReadAll(*recordset);
  ASSERT_EQ(got.columns.size(), expected.columns.size());
  for (size_t i = 0; i < got.columns.size(); ++i) {
    EXPECT_EQ(got.columns[i].name, expected.columns[i].name) << i;
    EXPECT_EQ(got.columns[i].type, expected.columns[i].type) << i;
    EXPECT_EQ(got.columns[i].defined_size, expected.columns[i].defined_size) << i;
  }
  EXPECT_FALSE(expected.values.empty());
  EXPECT_EQ(SortedRowTexts(got), SortedRowTexts(expected));
  // the connection takes the streamed path for the statement itself
  EXPECT_EQ(ReadAll(*connection.Execute(CString(sql))).values, got.values);
}

TEST(JoinRowSourceTest, GivesWhatTheSqlEngineGives) {
  TempFolder folder;
  WriteTables(folder);
  const char16_t* statements[] = {
      // the designer's form: joins nested in parentheses, every column qualified
      u"SELECT [facts.csv].[units],[facts.csv].[amount],[products.csv].[name],[stores.csv].[country],[facts.csv].[sold] "
      u"FROM ([facts.csv] INNER JOIN [products.csv] ON [facts.csv].[pid] = [products.csv].[pid]) "
      u"INNER JOIN [stores.csv] ON [facts.csv].[store] = [stores.csv].[store]",
      // aliases, unqualified names, the key written the other way round, a second table's
      // column joining the third
      u"SELECT units, T2.name, weight, country FROM ([facts.csv] AS T1 INNER JOIN [products.csv] T2 ON T2.pid = T1.pid) "
      u"INNER JOIN [stores.csv] T3 ON T3.pid = T2.pid",
      // two equalities in one condition
      u"SELECT T1.units, T2.country FROM [facts.csv] T1 INNER JOIN [stores.csv] T2 ON T1.store = T2.store AND T1.pid = T2.pid",
  };
  for (const char16_t* sql : statements) ExpectWhatTheSqlEngineGives(folder, sql);
}

// Hundreds of keys, so the index grows many times; texts of every length around the eight
// bytes hashed at once; numbers whole and not, negative and zero; keys that match on one
// column of two only.
TEST(JoinRowSourceTest, ManyKeysGiveWhatTheSqlEngineGives) {
  TempFolder folder;
  const auto key_text = [](int key) {
    return std::to_string(key - 300) + (key % 3 ? "" : ".5") + "," + std::string(key % 13, 'c') + std::to_string(key % 50);
  };
  std::string products = "pid,code,name\r\n";
  for (int key = 0; key < 700; ++key) products += key_text(key) + ",P" + std::to_string(key) + "\r\n";
  std::string facts = "pid,code,units\r\n";
  for (int row = 0; row < 3000; ++row) {
    const int key = row * 7919 % 800;  // past 700: no product
    const std::string text = key_text(key);
    facts += (row % 5 ? text : text.substr(0, text.find(',')) + ",other") + "," + std::to_string(row) + "\r\n";
  }
  folder.WriteBytes("facts.csv", facts);
  folder.WriteBytes("products.csv", products);
  folder.WriteBytes("schema.ini",
                    "[facts.csv]\r\nFormat=Delimited(,)\r\nColNameHeader=True\r\n"
                    "Col1=\"pid\" Double\r\nCol2=\"code\" Text\r\nCol3=\"units\" Long\r\n"
                    "[products.csv]\r\nFormat=Delimited(,)\r\nColNameHeader=True\r\n"
                    "Col1=\"pid\" Double\r\nCol2=\"code\" Text\r\nCol3=\"name\" Text\r\n");
  const char16_t* statements[] = {
      u"SELECT T1.units, T2.name FROM [facts.csv] T1 INNER JOIN [products.csv] T2 ON T1.pid = T2.pid",
      u"SELECT T1.units, T2.name FROM [facts.csv] T1 INNER JOIN [products.csv] T2 ON T1.code = T2.code",
      u"SELECT T1.units, T2.name FROM [facts.csv] T1 INNER JOIN [products.csv] T2 ON T1.code = T2.code AND T2.pid = T1.pid",
  };
  for (const char16_t* sql : statements) ExpectWhatTheSqlEngineGives(folder, sql);
}

// What the streamed path leaves to the SQL engine: other joins, clauses and expressions, and
// names the engine would refuse or read differently.
TEST(JoinRowSourceTest, LeavesOtherStatementsToTheSqlEngine) {
  TempFolder folder;
  WriteTables(folder);
  const char16_t* not_parsed[] = {
      u"SELECT * FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store",
      u"SELECT units FROM [facts.csv] LEFT JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store",
      u"SELECT units FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store <> [stores.csv].store",
      u"SELECT units FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store WHERE country = 'N' "
      u"ORDER BY units",
      u"SELECT units FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store WHERE (country = 'N'",
      u"SELECT units + 1 FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store",
      u"SELECT units FROM ([facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store",
      u"SELECT units FROM [facts.csv]",
  };
  for (const char16_t* sql : not_parsed) EXPECT_FALSE(ParseJoinSelect(TokenizeSql(sql))) << CString(sql).ToUtf8();
  const char16_t* not_planned[] = {
      u"SELECT store FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store",  // ambiguous
      u"SELECT units FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].pid = [stores.csv].store",  // number = text
      u"SELECT units FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].sold = [stores.csv].store",  // date key
      u"SELECT units FROM [facts.csv] T1 INNER JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store",  // alias hides name
      u"SELECT units FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store = [facts.csv].pid",  // no link
      u"SELECT nothing FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store",
      // conditions on the streamed table, on two tables at once, on none
      u"SELECT units FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store WHERE units > 1",
      u"SELECT units FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store "
      u"WHERE [stores.csv].pid = [facts.csv].pid",
      u"SELECT units FROM [facts.csv] INNER JOIN [stores.csv] ON [facts.csv].store = [stores.csv].store WHERE 1=1",
  };
  for (const char16_t* sql : not_planned) {
    const auto select = ParseJoinSelect(TokenizeSql(sql));
    ASSERT_TRUE(select) << CString(sql).ToUtf8();
    EXPECT_EQ(OpenJoinRows(*select, TextFolderTables(folder)), nullptr) << CString(sql).ToUtf8();
  }
}

// A WHERE condition that AND splits into parts each reading one held table: every part goes to
// its table (the AND of a BETWEEN and parentheses around all of it kept apart), which drops the
// rows the store says fail before the join; through a connection, the rows are the SQL engine's.
TEST(JoinRowSourceTest, ConditionsOnHeldTablesDropTheirRowsFirst) {
  TempFolder folder;
  WriteTables(folder);
  const std::u16string sql =
      u"SELECT T1.units, T2.name, T3.country FROM ([facts.csv] T1 INNER JOIN [products.csv] T2 ON T1.pid = T2.pid) "
      u"INNER JOIN [stores.csv] T3 ON T1.store = T3.store "
      u"WHERE (T2.weight BETWEEN 0 AND 1.5 AND (T3.country <> 'S' OR country = \"E\")) AND ([T2].[name] Like 'P%')";
  const auto select = ParseJoinSelect(TokenizeSql(sql));
  ASSERT_TRUE(select);
  ASSERT_EQ(select->conditions.size(), 3u);
  std::map<std::u16string, std::vector<std::u16string>> asked;
  JoinTables tables = TextFolderTables(folder);
  tables.filter = [&](const std::u16string& table, const std::u16string& written,
                      const std::vector<const JoinSelect::Condition*>& conditions) {
    for (const auto* condition : conditions) asked[table + u"/" + written].push_back(sql.substr(condition->begin, condition->end - condition->begin));
    // products: Apple and Pear twin fail; stores: all pass
    return std::optional<std::vector<bool>>(table == u"products.csv" ? std::vector<bool>{false, true, false, true, true}
                                                                     : std::vector<bool>(5, true));
  };
  const auto streamed = OpenJoinRows(*select, tables);
  ASSERT_NE(streamed, nullptr);
  const std::map<std::u16string, std::vector<std::u16string>> expected_asked{
      {u"products.csv/T2", {u"T2.weight BETWEEN 0 AND 1.5", u"[T2].[name] Like 'P%'"}},
      {u"stores.csv/T3", {u"T3.country <> 'S' OR country = \"E\""}}};
  EXPECT_EQ(asked, expected_asked);
  std::vector<std::string> names;
  for (const auto& row : ReadAll(*streamed).values) names.push_back(row[1].GetString().ToUtf8());
  EXPECT_EQ(names, (std::vector<std::string>{"Plum", "Zero", "Pear"}));  // in the order of the facts

  Connection connection;
  connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.text() + u";Extended Properties=text"));
  const Rows got = ReadAll(*connection.Execute(CString(sql)));
  const Rows engine = ReadAll(*connection.Execute(CString(sql) + u" AND 1=1"));  // the constant keeps it off the stream
  EXPECT_FALSE(got.values.empty());
  EXPECT_EQ(SortedRowTexts(got), SortedRowTexts(engine));
}

// The rows a condition keeps line up with the held table's rows past a blank line, a short
// line, a quoted delimiter and empty keys.
TEST(JoinRowSourceTest, RowsKeptByAConditionLineUpWithTheHeldTable) {
  TempFolder folder;
  folder.WriteBytes("f.csv", "k,v\r\n1,10\r\n2,20\r\n3,30\r\n4,40\r\n,50\r\n3,31\r\n");
  folder.WriteBytes("d.csv", "k,name\r\n1,A\r\n\r\n2,B\r\n3,\"C,x\"\r\n,N\r\n4\r\n4,D\r\n");
  Connection connection;
  connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.text() + u";Extended Properties=text"));
  for (const char16_t* where : {u"[d.csv].name <> 'B'", u"[d.csv].name IS NULL OR [d.csv].name > 'B'",
                                u"[d.csv].k BETWEEN 3 AND 4 AND ([d.csv].name <> 'D')"}) {
    const std::u16string sql = u"SELECT [f.csv].v, [d.csv].name FROM [f.csv] INNER JOIN [d.csv] ON [f.csv].k = [d.csv].k WHERE " + std::u16string(where);
    SCOPED_TRACE(CString(sql).ToUtf8());
    const Rows got = ReadAll(*connection.Execute(CString(sql)));
    const Rows engine = ReadAll(*connection.Execute(CString(sql) + u" AND 1=1"));
    EXPECT_FALSE(got.values.empty());
    EXPECT_EQ(SortedRowTexts(got), SortedRowTexts(engine));
  }
}

}  // namespace
}  // namespace pelmaris::data
