#include "platform/olap/text_table_source.h"

#include <gtest/gtest.h>

#include "platform/olap/cube_model.h"
#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap {
namespace {

using testing::TempFolder;
using Rows = std::vector<std::vector<std::u16string>>;

std::u16string Dsn(const TempFolder& folder) {
  return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + FromUtf8(folder.Path().string()) + u"\\;Extended Properties=text";
}

Rows ReadAll(const TempFolder& folder, std::u16string_view table, std::vector<std::u16string>* names = nullptr) {
  auto source = OpenTextSource(Dsn(folder), table);
  if (names) *names = source->ColumnNames();
  Rows rows;
  std::vector<std::u16string_view> fields;
  while (source->Next(fields)) rows.emplace_back(fields.begin(), fields.end());
  return rows;
}

// The same text as UTF-16 (read in place) and as UTF-8 (decoded in chunks) must give the
// same fields.
TEST(TextTableSource, Utf16InPlaceReadsLikeTheRecordReader) {
  struct Case {
    const char* text;
    Rows expected;
  };
  const Case cases[] = {
      {"\"a\";\"b\"\"c\";\"\";plain;\"x\"tail;\r\n", {{u"a", u"b\"c", u"", u"plain", u"xtail", u""}}},
      {"\"1\";\"2\"\r\n\r\n\"3\";\"4\"\n5;6", {{u"1", u"2"}, {u"3", u"4"}, {u"5", u"6"}}},
      {"\"multi\r\nline\";\"ü €\"\r\n\"open", {{u"multi\r\nline", u"ü €"}, {u"open"}}},
      {"", {}},
      // Only a line without any character is blank: "" alone is a row of one empty field, as
      // a one-column data file writes an empty value.
      {"\"\"\r\n\r\n\"x\";\r\n\"\"", {{u""}, {u"x", u""}, {u""}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    TempFolder folder;
    {
      testing::Utf16Writer wide(folder / "wide.txt");
      wide.Write(std::string_view(row.text));
      std::ofstream narrow(folder / "narrow.txt", std::ios::binary);
      narrow << row.text;
      testing::Utf16Writer schema(folder / "schema.ini");
      schema.Write(
          "[wide.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nCharacterSet=UNICODE\r\nCol1=\"A\" Text\r\n"
          "[narrow.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nCharacterSet=UTF-8\r\nCol1=\"A\" Text\r\n");
    }
    EXPECT_EQ(ReadAll(folder, u"wide.txt"), row.expected);
    EXPECT_EQ(ReadAll(folder, u"NARROW.TXT"), row.expected);  // any case finds the file
  }
}

TEST(TextTableSource, HeaderLineNamesColumns) {
  TempFolder folder;
  testing::Utf16Writer(folder / "data.csv").Write(std::string_view("Year,\"Sales, net\"\r\n1997,5\r\n"));
  std::vector<std::u16string> names;
  EXPECT_EQ(ReadAll(folder, u"data.csv", &names), (Rows{{u"1997", u"5"}}));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Year", u"Sales, net"}));
}

TEST(TextTableSource, RefusesOtherSourcesAndPaths) {
  TempFolder folder;
  struct Case {
    std::u16string dsn;
    std::u16string table;
    std::string expected;
  };
  const Case cases[] = {
      {u"Provider=MSDASQL;DSN=x", u"cube.txt", "SOURCE_DSN must name a folder of text files"},
      {Dsn(folder), u"../etc/passwd", "is not a file name"},
      {Dsn(folder), u"..", "is not a file name"},
      {Dsn(folder), u"cube.txt", "The source table [cube.txt] was not found in"},
      {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent;Extended Properties=text", u"cube.txt",
       "The SOURCE_DSN folder /nonexistent does not exist."},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.expected);
    try {
      OpenTextSource(row.dsn, row.table);
      ADD_FAILURE() << "no error";
    } catch (const CubeError& error) {
      EXPECT_NE(std::string(error.what()).find(row.expected), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace pelmaris::olap
