#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/core/tests/comma_locale.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/data/ado_types.h"
#include "platform/data/connection.h"
#include "platform/data/ole_date.h"
#include "platform/data/tests/dialect_trials.h"
#include "platform/data/tests/temp_folder.h"

namespace pelmaris::data {
namespace {

using core::VarType;
using testing::TempFolder;

double DateOf(int year, int month, int day) { return SerialFromParts({year, month, day, 0, 0, 0}); }

class TextProviderTest : public ::testing::Test {
 protected:
  // The form the cube script uses: a folder with a trailing separator.
  void OpenFolder() {
    connection_.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder_.text() +
                             u"/;Extended Properties=text"));
  }

  // Writes sales.csv and its schema.ini section the way the designer's script does.
  void WriteSales() {
    folder_.WriteBytes("sales.csv",
                       "Region;Amount;Day;Units\r\n"
                       "North;10.5;2004-05-03;3\r\n"
                       "\"South; \"\"far\"\"\";;2004-05-04;\r\n"
                       "East;7;5/3/2004;2\r\n");
    folder_.WriteBytes("schema.ini",
                       "[sales.csv]\r\nFormat=Delimited(;)\r\nColNameHeader=True\r\nMaxScanRows=25\r\n"
                       "CharacterSet=ANSI\r\nTextDelimiter=\"\r\nCol1=\"Region\" Text\r\nCol2=\"Amount\" Double\r\n"
                       "Col3=\"Day\" DateTime\r\nCol4=\"Units\" Long\r\n");
  }

  TempFolder folder_;
  Connection connection_;
};

// The data file of a cube build: UTF-16 with BOM, every field quoted and followed by ";".
TEST_F(TextProviderTest, ReadsTheCubeDataFileLayout) {
  folder_.WriteUnicode("cube.txt",
                       u"\"1997\";\"Caf\u00e9 \"\"Z\"\"\";\"12.5\";\r\n"
                       u"\"1998\";\"\";\"\";\r\n");
  folder_.WriteUnicode("schema.ini",
                       u"[cube.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nMaxScanRows=25\r\n"
                       u"CharacterSet=UNICODE\r\nCol1=\"C0_0_Year_name\" Double\r\nCol2 =\"C1_0_\u0394Name_name\" "
                       u"Text\r\nCol3=\"C0_Sales\" Double\r\n");
  OpenFolder();
  auto rs = connection_.Execute(u"SELECT Cube.[C0_0_Year_name],Cube.[C1_0_\u0394Name_name],Cube.[C0_Sales] "
                                u"FROM [cube.txt] as Cube");
  ASSERT_EQ(rs->FieldCount(), 3);
  EXPECT_EQ(rs->GetField(0).Type(), adDouble);
  EXPECT_EQ(rs->GetField(1).Type(), adVarWChar);
  ASSERT_FALSE(rs->IsEOF());
  EXPECT_EQ(rs->GetField(0).Value(), core::Variant(1997.0));
  EXPECT_EQ(rs->GetField(u"c1_0_\u0394name_name").Value(), core::Variant(u"Caf\u00e9 \"Z\""));
  EXPECT_EQ(rs->GetField(2).Value(), core::Variant(12.5));
  rs->MoveNext();
  EXPECT_TRUE(rs->GetField(1).Value().IsNull());
  EXPECT_TRUE(rs->GetField(2).Value().IsNull());
  rs->MoveNext();
  EXPECT_TRUE(rs->IsEOF());
}

TEST_F(TextProviderTest, TypesNullsAndDatesFromSchemaIni) {
  WriteSales();
  OpenFolder();
  auto rs = connection_.Execute(u"select * from [sales.csv]");
  const int expected_types[] = {adVarWChar, adDouble, adDate, adInteger};
  ASSERT_EQ(rs->FieldCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rs->GetField(i).Type(), expected_types[i]) << i;
  EXPECT_EQ(rs->GetField(u"Day").Value(), core::Variant::Date(DateOf(2004, 5, 3)));
  EXPECT_EQ(rs->GetField(3).Value().Type(), VarType::I4);
  rs->MoveNext();
  EXPECT_EQ(rs->GetField(0).Value(), core::Variant(u"South; \"far\""));
  EXPECT_TRUE(rs->GetField(u"Amount").Value().IsNull());
  EXPECT_TRUE(rs->GetField(u"Units").Value().IsNull());
  rs->MoveNext();
  EXPECT_EQ(rs->GetField(u"Day").Value(), core::Variant::Date(DateOf(2004, 5, 3)));
}

// A "Date(format)" type, as the designer's schema lines write it, decides how the column reads;
// a text that does not fit is Null.
TEST_F(TextProviderTest, DateColumnsReadByTheirFormat) {
  folder_.WriteBytes("days.csv", "Placed,Shipped\r\n03-May-04,20040504\r\n05-03-2004,2004-05-04\r\n");
  folder_.WriteBytes("schema.ini",
                     "[days.csv]\r\nFormat=Delimited(,)\r\nColNameHeader=True\r\n"
                     "Col1=\"Placed\" Date(DD-MMM-YY)\r\nCol2=\"Shipped\" Date(YYYYMMDD)\r\n");
  OpenFolder();
  for (const char16_t* sql : {u"SELECT [Placed], [Shipped] FROM [days.csv]",
                              u"SELECT [Placed], [Shipped] FROM [days.csv] WHERE [Placed] IS NULL OR [Placed]=#5/3/2004#"}) {
    SCOPED_TRACE(CString(sql).ToUtf8());
    auto rs = connection_.Execute(sql);
    EXPECT_EQ(rs->GetField(0).Type(), adDate);
    EXPECT_EQ(rs->GetField(0).Value(), core::Variant::Date(DateOf(2004, 5, 3)));
    EXPECT_EQ(rs->GetField(1).Value(), core::Variant::Date(DateOf(2004, 5, 4)));
    rs->MoveNext();
    EXPECT_TRUE(rs->GetField(0).Value().IsNull());
    EXPECT_TRUE(rs->GetField(1).Value().IsNull());
  }
}

// Without schema.ini the header names the columns and the first rows decide the types.
TEST_F(TextProviderTest, GuessesTypesWithoutSchemaIni) {
  folder_.WriteBytes("plain.csv", "id,price,when,name,\r\n1,2.5,2024-03-15,a,\r\n2,3,2024-03-16 10:30:00,b,\r\n");
  OpenFolder();
  auto rs = connection_.Execute(u"SELECT * FROM plain#csv");
  const int expected_types[] = {adInteger, adDouble, adDate, adVarWChar, adVarWChar};
  ASSERT_EQ(rs->FieldCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rs->GetField(i).Type(), expected_types[i]) << i;
  EXPECT_EQ(rs->GetField(4).Name(), CString(u"F5"));
  rs->MoveNext();
  EXPECT_EQ(rs->GetField(2).Value(), core::Variant::Date(DateOf(2024, 3, 16) + 10.5 / 24));
}

// The SQL the query builder emits: aliases, brackets, criteria, DATESERIAL, DISTINCT.
TEST_F(TextProviderTest, RunsGeneratedSqlThroughTheEngine) {
  WriteSales();
  folder_.WriteBytes("regions.csv", "Region,Manager\r\nNorth,Ann\r\nSouth; \"far\",Bob\r\nWest,Zo\xEB\r\nEast,O'Neil\r\n");
  OpenFolder();
  struct Case {
    std::u16string sql;
    std::vector<std::u16string> first_column;
  };
  const Case cases[] = {
      {u"SELECT T2.[Manager] FROM [sales.csv] T1 INNER JOIN [regions.csv] T2 ON T1.[Region] = T2.[Region] "
       u"WHERE  (T1.[Day]>=DATESERIAL(2004,5,3) AND T1.[Day]<=DATESERIAL(2004,5,3))",
       {u"Ann", u"O'Neil"}},
      {u"SELECT [Region] FROM [sales.csv] WHERE  ([Units]>=2.5)", {u"North"}},
      {u"SELECT [Region] FROM [sales.csv] WHERE  ([Amount] is null) OR ([Region] in ('East'))", {u"South; \"far\"", u"East"}},
      {u"SELECT [Manager] FROM [regions.csv] WHERE  ([Manager]='O''Neil')", {u"O'Neil"}},
      {u"SELECT [Manager] FROM [regions.csv] WHERE  ([Manager] like'A%')", {u"Ann"}},
      // ASCII and other text in turn through the same row buffer
      {u"SELECT [Manager] FROM [regions.csv] WHERE [Region]<>'North'", {u"Bob", u"Zo\u00eb", u"O'Neil"}},
      {u"SELECT DISTINCT T1.[Units] FROM [sales.csv] T1 WHERE T1.[Units] is not null ORDER BY 1", {u"2", u"3"}},
      {u"SELECT DATESERIAL(2004,14,0) FROM [regions.csv] WHERE [Manager]='Ann'", {u"2005-01-31"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.sql).ToUtf8());
    auto rs = connection_.Execute(CString(c.sql));
    std::vector<std::u16string> values;
    for (; !rs->IsEOF(); rs->MoveNext()) {
      const auto& value = rs->GetField(0).Value();
      if (value.IsString()) {
        values.push_back(value.GetString().Str());
      } else if (value.Type() == VarType::Date) {
        values.push_back(FormatIsoDate(PartsFromSerial(value.GetDate())).substr(0, 10));
      } else {
        values.push_back(CString(std::to_string(value.Int())).Str());
      }
    }
    EXPECT_EQ(values, c.first_column);
  }
}

// Jet forms users and the designer write: date literals, IIF, "&" with Null, TOP, LIKE with
// escaped wildcards, names with blanks.
TEST_F(TextProviderTest, RunsJetDialectThroughTheEngine) {
  WriteSales();
  folder_.WriteBytes("promo items.csv",
                     "Promo Name,Unit Sales\r\n10% off,4\r\n100 off,5\r\na_b,6\r\naxb,7\r\n,8\r\n");
  OpenFolder();
  struct Case {
    std::u16string sql;
    std::vector<std::u16string> first_column;
  };
  const Case cases[] = {
      {u"SELECT [Region] FROM [sales.csv] WHERE [Day]=#5/3/2004#", {u"North", u"East"}},
      {u"SELECT [Region] FROM [sales.csv] WHERE [Day]>#2004-05-03 12:00# AND [Day]<=#4-May-2004#",
       {u"South; \"far\""}},
      {u"SELECT IIF([Units]>2, 'many', \"few\") FROM [sales.csv]", {u"many", u"few", u"few"}},
      {u"SELECT [Region] & '/' & [Amount] FROM [sales.csv]", {u"North/10.5", u"South; \"far\"/", u"East/7"}},
      {u"SELECT TOP 2 [Promo Name] FROM [promo items.csv] ORDER BY [Unit Sales] DESC", {u"", u"axb"}},
      {u"SELECT [Promo Name] FROM [promo items.csv] WHERE [Promo Name] like '%10\\%%'", {u"10% off"}},
      {u"SELECT [Promo Name] FROM [promo items.csv] WHERE [Promo Name] like'a\\_b%'", {u"a_b"}},
      {u"SELECT [Promo Name] FROM [promo items.csv] WHERE [Promo Name] like'[!0-9]_b'", {u"a_b", u"axb"}},
      {u"SELECT DISTINCT Len(Mid([Region], 2, 3)) FROM [sales.csv] WHERE [Region] like 'n%'", {u"3"}},
      {u"SELECT COUNT(*) FROM [sales.csv] WHERE [Day] < DATE() AND NOW() > #1/1/2004#", {u"3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.sql).ToUtf8());
    auto rs = connection_.Execute(CString(c.sql));
    std::vector<std::u16string> values;
    for (; !rs->IsEOF(); rs->MoveNext()) {
      const auto& value = rs->GetField(0).Value();
      values.push_back(value.IsNull() ? u"" : value.IsString() ? value.GetString().Str()
                                                                 : CString(std::to_string(value.Int())).Str());
    }
    EXPECT_EQ(values, c.first_column);
  }
}

// A file name with what users put in names, "]" doubled inside the brackets; numbers become
// text in the C locale whatever the process's locale says, as a program reads them back.
TEST_F(TextProviderTest, UsersNamesAndTheCommaLocale) {
  folder_.WriteBytes("sales] 'x'%_.csv", "Region;Amount\r\n\xC3\x98stfold;10.5\r\nNorth;0.25\r\n");
  folder_.WriteBytes("schema.ini", "[sales] 'x'%_.csv]\r\nFormat=Delimited(;)\r\nColNameHeader=True\r\n"
                                   "CharacterSet=UTF-8\r\nCol1=\"Region\" Text\r\nCol2=\"Amount\" Double\r\n");
  if (!pelmaris::testing::SelectCommaLocale()) PELMARIS_MISSING_PEER("localedef able to compile de_DE.UTF-8");
  OpenFolder();
  std::vector<std::u16string> values;
  try {
    auto rs = connection_.Execute(u"SELECT DISTINCT [Region] & '/' & [Amount] FROM [sales]] 'x'%_.csv] "
                                  u"ORDER BY 1 DESC");
    for (; !rs->IsEOF(); rs->MoveNext()) values.push_back(rs->GetField(0).Value().GetString().Str());
  } catch (const _com_error& error) {
    ADD_FAILURE() << error.Description().ToUtf8();
  }
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(values, (std::vector<std::u16string>{u"\u00D8stfold/10.5", u"North/0.25"}));
}

// Quoting and date-literal trials as the designer runs them against a linked table.
TEST_F(TextProviderTest, DialectTrialsAcceptQuotedNamesAndDateSerial) {
  WriteSales();
  OpenFolder();
  EXPECT_EQ(testing::AcceptedQuotingStyles(connection_, u"", u"sales.csv"), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(testing::FirstDateLiteralStyle(connection_, 1, u"", u"sales.csv"), 6);
}

TEST_F(TextProviderTest, ListsFilesAsTables) {
  WriteSales();
  folder_.WriteBytes("notes.doc", "x");
  OpenFolder();
  auto rs = connection_.OpenSchema(adSchemaTables, {core::Variant(), core::Variant(), core::Variant(), core::Variant()});
  ASSERT_FALSE(rs->IsEOF());
  EXPECT_EQ(rs->GetField(u"TABLE_NAME").Value(), core::Variant(u"sales#csv"));
  EXPECT_EQ(rs->GetField(u"TABLE_TYPE").Value(), core::Variant(u"TABLE"));
  EXPECT_TRUE(rs->GetField(u"TABLE_SCHEMA").Value().IsNull());
  rs->MoveNext();
  EXPECT_TRUE(rs->IsEOF());
}

TEST_F(TextProviderTest, ListsTheColumnsOfAPlainCsvFolder) {
  folder_.WriteBytes("data.csv", "id,name\r\n1,a\r\n");
  folder_.WriteBytes("more.txt", "x\r\n2\r\n");
  OpenFolder();
  struct Row {
    std::u16string table;
    std::u16string column;
    int position;
  };
  const std::vector<Row> all = {{u"data#csv", u"id", 1}, {u"data#csv", u"name", 2}, {u"more#txt", u"x", 1}};
  const core::Variant any;
  for (const auto& [restriction, expected] :
       {std::pair{any, all}, std::pair{core::Variant(u"data#csv"), std::vector<Row>(all.begin(), all.begin() + 2)}}) {
    auto rs = connection_.OpenSchema(adSchemaColumns, {any, any, restriction, any});
    for (const Row& row : expected) {
      ASSERT_FALSE(rs->IsEOF());
      EXPECT_EQ(rs->GetField(u"TABLE_NAME").Value(), core::Variant(row.table));
      EXPECT_EQ(rs->GetField(u"COLUMN_NAME").Value(), core::Variant(row.column));
      EXPECT_EQ(rs->GetField(u"ORDINAL_POSITION").Value(), core::Variant(row.position));
      rs->MoveNext();
    }
    EXPECT_TRUE(rs->IsEOF());
  }
}

// Currency columns keep every digit of an amount, read straight from the file and through the
// SQL engine (which holds whole amounts exactly); an amount beyond Currency's range fails the
// read, naming the column and the value.
TEST_F(TextProviderTest, CurrencyColumnsKeepEveryDigit) {
  folder_.WriteBytes("kwoty.csv",
                     "Id;Kwota\r\n1;922337203685477.5807\r\n2;-922337203685477.5808\r\n3;922337203685477\r\n"
                     "4; 123456789.12345 \r\n5;0.00015\r\n6;1e3\r\n7;x\r\n8;\r\n");
  folder_.WriteBytes("schema.ini", "[kwoty.csv]\r\nFormat=Delimited(;)\r\nColNameHeader=True\r\n"
                                   "Col1=\"Id\" Long\r\nCol2=\"Kwota\" Currency\r\n");
  OpenFolder();
  struct Row {
    int id;
    std::optional<std::int64_t> units;  // nullopt: Null
    bool through_engine;                // also exact through the SQL engine
  };
  const Row rows[] = {
      {1, INT64_MAX, false}, {2, INT64_MIN, false},        {3, 9223372036854770000, true},
      {4, 1234567891234, true}, {5, 2, true},              {6, 10000000, true},
      {7, std::nullopt, true},  {8, std::nullopt, true},
  };
  for (const char16_t* sql : {u"SELECT Id, Kwota FROM [kwoty.csv]", u"SELECT Id, Kwota FROM [kwoty.csv] WHERE Id > 0"}) {
    SCOPED_TRACE(CString(sql).ToUtf8());
    const bool engine = std::u16string_view(sql).find(u"WHERE") != std::u16string_view::npos;
    auto rs = connection_.Execute(sql);
    EXPECT_EQ(rs->GetField(1).Type(), adCurrency);
    for (const auto& row : rows) {
      ASSERT_FALSE(rs->IsEOF());
      ASSERT_EQ(rs->GetField(0).Value(), core::Variant(row.id));
      const auto& value = rs->GetField(1).Value();
      if (!row.units) {
        EXPECT_TRUE(value.IsNull()) << row.id;
      } else if (row.through_engine || !engine) {
        ASSERT_EQ(value.Type(), VarType::Currency) << row.id;
        EXPECT_EQ(value.GetCurrency(), *row.units) << row.id;
      }
      rs->MoveNext();
    }
  }
  folder_.WriteBytes("kwoty.csv", "Id;Kwota\r\n1;5\r\n2;922337203685477.5808\r\n");
  for (const char16_t* sql : {u"SELECT Id, Kwota FROM [kwoty.csv]", u"SELECT Id, Kwota FROM [kwoty.csv] WHERE Id > 0"}) {
    SCOPED_TRACE(CString(sql).ToUtf8());
    try {
      auto rs = connection_.Execute(sql);
      while (!rs->IsEOF()) rs->MoveNext();
      FAIL() << "no error";
    } catch (const _com_error& error) {
      EXPECT_NE(error.Description().Str().find(u"The column \"Kwota\" holds 922337203685477.5808, which the Currency "
                                                u"type cannot hold"),
                std::u16string::npos)
          << error.Description().ToUtf8();
    }
  }
}

TEST_F(TextProviderTest, BadInputGivesClearErrors) {
  WriteSales();
  folder_.WriteBytes("latin.csv", "name\r\nK\xF6ln\r\n");
  folder_.WriteBytes("wide.csv", "\xFF\xFEn\0a\0m\0e\0");
  struct Case {
    std::u16string schema_ini;  // replaces schema.ini when not empty
    std::u16string sql;
    std::u16string expected;  // a piece of the description
  };
  const Case cases[] = {
      {u"", u"SELECT * FROM [missing.csv]", u"could not find the object 'missing.csv'"},
      {u"", u"SELECT [Nope] FROM [sales.csv]", u"No value given for one or more required parameters."},
      {u"", u"SELECT FROM WHERE", u"syntax error"},
      {u"", u"SELECT * FROM [sales.csv]; DELETE FROM [sales.csv]", u"Characters found after end of SQL statement."},
      {u"[sales.csv]\r\nFormat=Delimited(;)\r\nCol1=\"Region\" Txet\r\n", u"SELECT * FROM [sales.csv]",
       u"line 3: unknown column type \"Txet\""},
      {u"[sales.csv]\r\nCharacterSet=EBCDIC\r\n", u"SELECT * FROM [sales.csv]", u"unknown CharacterSet"},
      {u"[sales.csv]\r\nCol2=\"Amount\" Double\r\n", u"SELECT * FROM [sales.csv]", u"Col1 is missing"},
      {u"[latin.csv]\r\nCharacterSet=UTF-8\r\n", u"SELECT * FROM [latin.csv]", u"is not UTF-8 text"},
      {u"[wide.csv]\r\nCharacterSet=ANSI\r\n", u"SELECT * FROM [wide.csv]", u"is not ANSI text"},
      {u"[latin.csv]\r\nCharacterSet=UNICODE\r\n", u"SELECT * FROM [latin.csv]", u"is not UNICODE text"},
  };
  OpenFolder();
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.sql + u" / " + c.schema_ini).ToUtf8());
    if (!c.schema_ini.empty()) folder_.WriteBytes("schema.ini", CString(c.schema_ini).ToUtf8());
    try {
      auto rs = connection_.Execute(CString(c.sql));
      while (!rs->IsEOF()) rs->MoveNext();
      FAIL() << "no error";
    } catch (const _com_error& error) {
      EXPECT_NE(error.Description().Str().find(c.expected), std::u16string::npos) << error.Description().ToUtf8();
    }
  }
}

TEST_F(TextProviderTest, MissingFolderAndUnknownProvider) {
  struct Case {
    std::u16string connection_string;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/no/such/folder;Extended Properties=text",
       u"'/no/such/folder' is not a valid path."},
      {u"Provider=Nobody.Provider.1;Data Source=x;Password=hush", u"Provider cannot be found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.connection_string).ToUtf8());
    Connection connection;
    try {
      connection.Open(CString(c.connection_string));
      FAIL() << "no error";
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Description().Str().find(c.expected), 0u) << error.Description().ToUtf8();
      EXPECT_EQ(connection.State(), adStateClosed);
    }
  }
}

// The folder is given with Windows separators, as scripts written elsewhere do.
TEST_F(TextProviderTest, RecordsetRulesAtTheEnd) {
  WriteSales();
  std::u16string windows_path = folder_.text();
  for (auto& ch : windows_path) ch = ch == u'/' ? u'\\' : ch;
  connection_.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + windows_path +
                           u"\";Extended Properties=text;"));
  auto rs = connection_.Execute(u"SELECT [Region] FROM [sales.csv] WHERE [Region]='none'");
  EXPECT_TRUE(rs->IsEOF());
  EXPECT_EQ(rs->GetField(0).Name(), CString(u"Region"));  // fields exist without a row
  EXPECT_THROW(rs->GetField(0).Value(), _com_error);
  EXPECT_THROW(rs->MoveNext(), _com_error);
  EXPECT_THROW(rs->GetField(u"nope"), _com_error);
  rs->Close();
  EXPECT_THROW(rs->IsEOF(), _com_error);
}

}  // namespace
}  // namespace pelmaris::data
