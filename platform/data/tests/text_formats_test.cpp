// File layouts of the text provider: delimiters, qualifiers, fixed widths, character sets and
// files large enough that records cross the reader's chunk boundaries.
#include <gtest/gtest.h>

#include "platform/core/code_page.h"
#include "platform/core/exceptions.h"
#include "platform/core/locale.h"
#include "platform/core/text_codec.h"
#include "platform/data/ado_types.h"
#include "platform/data/connection.h"
#include "platform/data/tests/temp_folder.h"

namespace pelmaris::data {
namespace {

using testing::TempFolder;

std::vector<std::u16string> FirstRow(Connection& connection, const std::u16string& table) {
  auto rs = connection.Execute(CString(u"SELECT * FROM [" + table + u"]"));
  std::vector<std::u16string> values;
  for (int i = 0; i < rs->FieldCount(); ++i) {
    const auto& value = rs->GetField(i).Value();
    values.push_back(value.IsNull() ? u"<null>" : value.IsString() ? value.GetString().Str() : u"<number>");
  }
  return values;
}

TEST(TextFormatsTest, LayoutsFromSchemaIni) {
  struct Case {
    std::string section;  // schema.ini lines after the section header
    std::string bytes;    // the file
    std::vector<std::u16string> expected;
  };
  const Case cases[] = {
      {"Format=TabDelimited\r\nColNameHeader=False\r\n", "a b\t\"c\td\"\r\n", {u"a b", u"c\td"}},
      {"Format=Delimited(|)\r\nColNameHeader=False\r\nTextDelimiter=none\r\n", "\"a\"|b\r\n", {u"\"a\"", u"b"}},
      {"Format=CSVDelimited\r\nColNameHeader=False\r\nTextDelimiter='\r\n", "'x,y',z\n", {u"x,y", u"z"}},
      {"Format=FixedLength\r\nColNameHeader=False\r\nCol1=A Text Width 3\r\nCol2=B Text Width 4\r\n",
       "ab cdef\r\n", {u"ab", u"cdef"}},
      {"Format=FixedLength\r\nColNameHeader=True\r\nCol1=A Text Width 3\r\nCol2=B Text Width 4\r\n",
       "A  B   \r\nab cdef\r\n", {u"ab", u"cdef"}},  // the header line is no row
      {"ColNameHeader=False\r\nCharacterSet=UNICODE\r\n", std::string("\xFE\xFF\0a\0,\0\xE9\0\r\0\n", 12), {u"a", u"\u00e9"}},
      {"ColNameHeader=False\r\nCharacterSet=1201\r\n", std::string("\0a\0,\0\xE9\0\r\0\n", 10), {u"a", u"\u00e9"}},
      {"ColNameHeader=False\r\nCharacterSet=UTF-8\r\n", "\xEF\xBB\xBFK\xC3\xB6ln,\r\n", {u"K\u00f6ln", u"<null>"}},
      {"ColNameHeader=False\r\nCharacterSet=ANSI\r\n", "\x80 5,x\r\n", {u"\u20ac 5", u"x"}},
      {"ColNameHeader=True\r\n", "", {}},
      {"ColNameHeader=False\r\nCol1=A Text\r\n", "\r\n\"\"\r\nx\r\n", {u"<null>"}},  // "" is a row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    TempFolder folder;
    folder.WriteBytes("f.txt", c.bytes);
    folder.WriteBytes("schema.ini", "[f.txt]\r\n" + c.section);
    Connection connection;
    connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.text() + u";Extended Properties=text"));
    try {
      EXPECT_EQ(FirstRow(connection, u"f.txt"), c.expected);
    } catch (const _com_error& error) {
      ADD_FAILURE() << error.Description().ToUtf8();
    }
  }
}

TEST(TextFormatsTest, FixedLengthNeedsWidths) {
  TempFolder folder;
  folder.WriteBytes("f.txt", "abc\r\n");
  folder.WriteBytes("schema.ini", "[f.txt]\r\nFormat=FixedLength\r\nCol1=\"A\" Text\r\n");
  Connection connection;
  connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.text() + u";Extended Properties=text"));
  EXPECT_THROW(connection.Execute(u"SELECT * FROM [f.txt]"), _com_error);
}

// A folder's schema.ini is in the desktop's code page where its names fit, otherwise UTF-8
// behind its mark: either way a section finds its file by the very characters of its name
// (decomposed ones too) and the columns keep their names.
TEST(TextFormatsTest, SchemaIniInTheCodePageOrInUtf8BehindItsMark) {
  struct Case {
    const char* desktop;
    std::string file;  // UTF-8, as on disk
    std::string ini;
  };
  const std::string columns = "]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nCol1=\"M";
  const Case cases[] = {
      {"C", "Plze\xC5\x88.csv", "\xEF\xBB\xBF[Plze\xC5\x88.csv" + columns + "\xC4\x9Bsto\" Text\r\n"},
      {"cs_CZ.UTF-8", "Plzen\xCC\x8C.csv", "\xEF\xBB\xBF[Plzen\xCC\x8C.csv" + columns + "\xC4\x9Bsto\" Text\r\n"},
      {"cs_CZ.UTF-8", "Plze\xC5\x88.csv", "[Plze\xF2.csv" + columns + "\xECsto\" Text\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.desktop) + " " + c.file);
    core::Locale desktop = core::Locale::Posix();
    desktop.ansi_code_page = core::AnsiCodePageOf(c.desktop);
    core::ScopedLocale scoped(desktop);
    TempFolder folder;
    folder.WriteBytes(c.file, "Brno;1\r\n");
    folder.WriteBytes("schema.ini", c.ini);
    Connection connection;
    connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.text() + u";Extended Properties=text"));
    try {
      auto rs = connection.Execute(CString(u"SELECT [M\u011bsto] FROM [" + core::Utf8ToUtf16(c.file) + u"]"));
      ASSERT_FALSE(rs->IsEOF());
      EXPECT_EQ(rs->GetField(0).Value().GetString().Str(), u"Brno");
    } catch (const _com_error& error) {
      ADD_FAILURE() << error.Description().ToUtf8();
    }
  }
}

// Several megabytes of quoted fields with doubled quotes, separators and multi-byte
// characters, so that chunk boundaries fall inside quotes, pairs and UTF-8 sequences.
TEST(TextFormatsTest, RecordsAcrossChunkBoundaries) {
  constexpr int kRows = 60000;
  std::u16string text;
  for (int row = 0; row < kRows; ++row) {
    text += u"\"" + CString(std::to_string(row)).Str() + u" \"\"q\"\"; \u00e9\u4e2d\r\nline2\";" +
            CString(std::to_string(row * 2)).Str() + u";\r\n";
  }
  for (const auto& [charset, bytes] : {std::pair<const char*, std::string>{"UTF-8", core::Utf16ToUtf8(text)},
                                       {"UNICODE", "\xFF\xFE" + core::Utf16ToUtf16LeBytes(text)}}) {
    SCOPED_TRACE(charset);
    TempFolder folder;
    folder.WriteBytes("big.txt", bytes);
    folder.WriteBytes("schema.ini", std::string("[big.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nCharacterSet=") +
                                        charset + "\r\nCol1=\"T\" Text\r\nCol2=\"N\" Long\r\n");
    Connection connection;
    connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.text() + u";Extended Properties=text"));
    auto rs = connection.Execute(u"SELECT T, N FROM [big.txt]");
    int row = 0;
    for (; !rs->IsEOF(); rs->MoveNext(), ++row) {
      const std::u16string expected = CString(std::to_string(row)).Str() + u" \"q\"; \u00e9\u4e2d\r\nline2";
      if (rs->GetField(0).Value().GetString().Str() != expected || rs->GetField(1).Value().GetI4() != row * 2) {
        FAIL() << "row " << row << " reads wrong";
      }
    }
    EXPECT_EQ(row, kRows);
  }
}

// CharacterSet=ANSI is the desktop's code page: Windows-1250 on a Czech desktop, 1251 on a
// Russian one, Shift-JIS on a Japanese one, even where a chunk ends inside a character;
// CharacterSet=1252 names its page whatever the desktop's.
TEST(TextFormatsTest, AnsiIsTheDesktopsCodePage) {
  struct Case {
    const char* desktop;
    const char* charset;
    std::string bytes;
    std::vector<std::u16string> expected;
  };
  const std::string filler(65534, 'f');
  std::vector<Case> cases = {
      {"cs_CZ.UTF-8", "ANSI", "Plze\xF2,\xA3\xF3" "d\x9F\r\n", {u"Plze\u0148", u"\u0141\u00f3d\u017a"}},
      {"ru_RU.UTF-8", "ANSI", "\xCC\xEE\xF1\xEA\xE2\xE0,x\r\n", {u"\u041c\u043e\u0441\u043a\u0432\u0430", u"x"}},
      {"cs_CZ.UTF-8", "1252", "\x80 caf\xE9,x\r\n", {u"\u20ac caf\u00e9", u"x"}},
      {"C", "ANSI", "Plze\xF2,x\r\n", {u"Plze\u00f2", u"x"}},
  };
  // A pair that means nothing is one U+FFFD whether a read ends before, inside or after it.
  const std::pair<const char*, std::string> bad_pairs[] = {
      {"ja_JP.UTF-8", "\x85\x81"}, {"zh_CN.UTF-8", "\xFE\xFE"}, {"ko_KR.UTF-8", "\xC9\xA1"}, {"zh_TW.UTF-8", "\xA3\xFE"}};
  for (std::size_t shift = 0; shift < 4; ++shift) {
    const std::string start = filler.substr(shift);
    cases.push_back({"ja_JP.UTF-8", "ANSI", start + "\x93\x8C\x8B\x9E,x\r\n", {CString(start).Str() + u"\u6771\u4eac", u"x"}});
    for (const auto& [desktop, pair] : bad_pairs) {
      cases.push_back({desktop, "ANSI", start + "X" + pair + "ABC,x\r\n", {CString(start).Str() + u"X\uFFFDABC", u"x"}});
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.desktop) + " " + c.charset + " " + std::to_string(c.bytes.size()));
    core::Locale desktop = core::Locale::Posix();
    desktop.ansi_code_page = core::AnsiCodePageOf(c.desktop);
    core::ScopedLocale scoped(desktop);
    TempFolder folder;
    folder.WriteBytes("f.txt", c.bytes);
    folder.WriteBytes("schema.ini", std::string("[f.txt]\r\nColNameHeader=False\r\nCol1=A Text\r\nCol2=B Text\r\nCharacterSet=") + c.charset + "\r\n");
    Connection connection;
    connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.text() + u";Extended Properties=text"));
    try {
      EXPECT_EQ(FirstRow(connection, u"f.txt"), c.expected);
    } catch (const _com_error& error) {
      ADD_FAILURE() << error.Description().ToUtf8();
    }
  }
}

}  // namespace
}  // namespace pelmaris::data
