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

// The same records whether the file is scanned in place (UTF-16LE) or decoded into a buffer
// (UTF-16BE, ANSI): the edges of quoting and line ends.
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
  TextFormat format;
  format.delimiter = u';';
  format.header = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.text).ToUtf8());
    const std::pair<Charset, std::string> files[] = {
        {Charset::Utf16Le, "\xFF\xFE" + core::Utf16ToUtf16LeBytes(c.text)},
        {Charset::Utf16Be, "\xFE\xFF" + core::Utf16ToUtf16BeBytes(c.text)},
        {Charset::Ansi, core::Utf16ToWindows1252(c.text)},
    };
    for (const auto& [charset, bytes] : files) {
      SCOPED_TRACE(static_cast<int>(charset));
      testing::TempFolder folder;
      folder.WriteBytes("t.txt", bytes);
      format.charset = charset == Charset::Ansi ? Charset::Ansi : Charset::Utf16Le;
      EXPECT_EQ(ReadAll(folder.path() / "t.txt", format), c.records);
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
