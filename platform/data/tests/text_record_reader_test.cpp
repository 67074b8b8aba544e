#include "platform/data/text_record_reader.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/text_codec.h"
#include "platform/data/tests/temp_folder.h"

namespace pelmaris::data {
namespace {

using Records = std::vector<std::vector<std::u16string>>;

Records ReadAll(const std::filesystem::path& path, const TextFormat& format) {
  TextRecordReader reader(path, format);
  Records records;
  std::vector<std::u16string_view> fields;
  while (reader.ReadViews(fields)) {
    EXPECT_EQ(fields.size(), reader.field_count());
    records.emplace_back(fields.begin(), fields.end());
  }
  return records;
}

TextFormat SemicolonFormat(Charset charset) {
  TextFormat format;
  format.delimiter = u';';
  format.header = false;
  format.charset = charset;
  return format;
}

// The same records whether the file is scanned in place (UTF-16LE) or decoded into a buffer
// (UTF-16BE, ANSI).
void ExpectRecordsInEveryCharset(const std::u16string& text, const Records& records) {
  const std::pair<Charset, std::string> files[] = {
      {Charset::Utf16Le, "\xFF\xFE" + core::Utf16ToUtf16LeBytes(text)},
      {Charset::Utf16Be, "\xFE\xFF" + core::Utf16ToUtf16BeBytes(text)},
      {Charset::Ansi, core::Utf16ToWindows1252(text)},
  };
  for (const auto& [charset, bytes] : files) {
    SCOPED_TRACE(static_cast<int>(charset));
    testing::TempFolder folder;
    folder.WriteBytes("t.txt", bytes);
    const auto format = SemicolonFormat(charset == Charset::Ansi ? Charset::Ansi : Charset::Utf16Le);
    EXPECT_EQ(ReadAll(folder.path() / "t.txt", format), records);
  }
}

// The edges of quoting and line ends.
TEST(TextRecordReaderTest, ViewsReadTheSameRecordsInEveryCharset) {
  struct Case {
    std::u16string text;
    Records records;
  };
  const Case cases[] = {
      {u"\"a\";\"b \"\"c\"\"\";\r\n\r\n\"x\"tail;y", {{u"a", u"b \"c\"", u""}, {u"xtail", u"y"}}},
      {u"a;b;", {{u"a", u"b", u""}}},
      {u"a\rb\nc\r\n", {{u"a"}, {u"b"}, {u"c"}}},
      {u";\r\n\"\"", {{u"", u""}, {u""}}},
      {u"\"open;\r\nto the end", {{u"open;\r\nto the end"}}},
      {u"\"q\"\"\";\"\u00e9\"", {{u"q\"", u"\u00e9"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.text).ToUtf8());
    ExpectRecordsInEveryCharset(c.text, c.records);
  }
}

// Fields of every length up to past two blocks of the scan, plain and quoted (with a doubled
// quote), ended by each kind of line end, and a last field that runs to the end of the file.
TEST(TextRecordReaderTest, FieldsOfEveryLength) {
  const char16_t* const line_ends[] = {u"\r\n", u"\n", u"\r"};
  std::u16string text;
  Records records;
  for (size_t length = 0; length < 20; ++length) {
    const std::u16string plain(length, u'p');
    std::u16string quoted(length, u'q');
    if (length > 0) quoted[length / 2] = u'"';
    std::u16string written;
    for (const char16_t ch : quoted) written += ch == u'"' ? u"\"\"" : std::u16string(1, ch);
    text += plain + u";\"" + written + u"\"" + line_ends[length % 3];
    records.push_back({plain, quoted});
  }
  text += u"last field of the file";
  records.push_back({u"last field of the file"});
  ExpectRecordsInEveryCharset(text, records);
}

// The edges of quoting and line ends at every offset across the first refill of the buffer,
// which reads 64 KiB: one ANSI character a byte.
TEST(TextRecordReaderTest, EdgesAcrossARefill) {
  struct Case {
    std::u16string text;
    Records records;
  };
  const Case cases[] = {
      {u"\"a\"\"b\";c\r\n", {{u"a\"b", u"c"}}},
      {u"x\r\ny", {{u"x"}, {u"y"}}},
      {u"\"q\"\r\n\"\"\"\"", {{u"q"}, {u"\""}}},
      {u"a;", {{u"a", u""}}},
      {u"\"open\r\nto the end", {{u"open\r\nto the end"}}},
  };
  constexpr size_t kFirstRead = 1 << 16;
  testing::TempFolder folder;
  for (const auto& c : cases) {
    for (size_t shift = 0; shift <= c.text.size() + 1; ++shift) {
      SCOPED_TRACE(CString(c.text).ToUtf8() + " at " + std::to_string(shift));
      const std::u16string filler(kFirstRead - shift - 2, u'f');
      folder.WriteBytes("t.txt", core::Utf16ToWindows1252(filler + u"\r\n" + c.text));
      Records records{{filler}};
      records.insert(records.end(), c.records.begin(), c.records.end());
      EXPECT_EQ(ReadAll(folder.path() / "t.txt", SemicolonFormat(Charset::Ansi)), records);
    }
  }
}

// Half a character at the end of a UTF-16 file is reported, not dropped.
TEST(TextRecordReaderTest, OddSizedUnicodeFileIsAnError) {
  testing::TempFolder folder;
  folder.WriteBytes("t.txt", "\xFF\xFE" + core::Utf16ToUtf16LeBytes(u"a;b\r\n") + "x");
  TextFormat format;
  format.delimiter = u';';
  format.charset = Charset::Utf16Le;
  EXPECT_THROW(ReadAll(folder.path() / "t.txt", format), _com_error);
}

// A read that fails is reported, not taken for the end of the file (a folder opens but
// cannot be read).
TEST(TextRecordReaderTest, ReadFailureIsAnError) {
  testing::TempFolder folder;
  std::filesystem::create_directory(folder.path() / "t.txt");
  TextFormat format;
  format.delimiter = u';';
  try {
    ReadAll(folder.path() / "t.txt", format);
    FAIL() << "no error";
  } catch (const _com_error& error) {
    EXPECT_NE(error.Description().Str().find(u"cannot be read"), std::u16string::npos) << error.Description().ToUtf8();
  }
}

}  // namespace
}  // namespace pelmaris::data
