#include "platform/data/stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/core/exceptions.h"
#include "platform/data/tests/temp_folder.h"

namespace pelmaris::data {
namespace {

using testing::TempFolder;

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writing a page as the dashboard does, then reading it back line by line.
TEST(StreamTest, WritesWithMarkAndReadsLines) {
  struct Case {
    const char16_t* charset;
    std::string expected_bytes;
  };
  const Case cases[] = {
      {u"utf-8", "\xEF\xBB\xBF" "a\xC3\xA9\r\nb"},
      {u"Unicode", std::string("\xFF\xFE" "a\0\xE9\0\r\0\n\0b\0", 12)},
      {u"UTF-16BE", std::string("\0a\0\xE9\0\r\0\n\0b", 10)},
      {u"x-ansi", "a\xE9\r\nb"},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.charset).ToUtf8());
    Stream out;
    out.Open();
    out.SetType(Stream::adTypeText);
    out.SetCharset(c.charset);
    out.WriteText(u"a\u00e9", Stream::adWriteLine);
    out.WriteText(u"b");
    out.SaveToFile(CString(folder.text() + u"/page.txt"), Stream::adSaveCreateOverWrite);
    out.Close();
    EXPECT_EQ(ReadBytes(folder.path() / "page.txt"), c.expected_bytes);

    Stream in;
    in.SetCharset(c.charset);
    in.Open();
    in.LoadFromFile(CString(folder.text() + u"/page.txt"));
    EXPECT_EQ(in.ReadText(Stream::adReadLine), CString(u"a\u00e9"));
    EXPECT_FALSE(in.IsEOS());
    EXPECT_EQ(in.ReadText(Stream::adReadLine), CString(u"b"));
    EXPECT_TRUE(in.IsEOS());
  }
}

// A mark is skipped only by the charset it belongs to; "x-ansi" shows its bytes.
TEST(StreamTest, ReadsMarksAsTheCharsetSays) {
  TempFolder folder;
  folder.WriteBytes("bom.txt", "\xEF\xBB\xBFhi");
  folder.WriteBytes("ff.txt", "\xFF\xFE");
  struct Case {
    const char* file;
    const char16_t* charset;
    std::u16string expected;
  };
  const Case cases[] = {
      {"bom.txt", u"UTF-8", u"hi"},
      {"bom.txt", u"x-ansi", u"\u00ef\u00bb\u00bfhi"},
      {"ff.txt", u"x-ansi", u"\u00ff\u00fe"},
      {"ff.txt", u"Unicode", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + CString(c.charset).ToUtf8());
    Stream in;
    in.Open();
    in.SetCharset(c.charset);
    in.LoadFromFile(CString(folder.text() + u"\\" + CString(c.file).Str()));  // "\" works as a separator
    EXPECT_EQ(in.ReadText(Stream::adReadAll).Str(), c.expected);
  }
}

TEST(StreamTest, Errors) {
  TempFolder folder;
  Stream stream;
  EXPECT_THROW(stream.ReadText(), _com_error);  // closed
  EXPECT_THROW(stream.SetCharset(u"klingon"), _com_error);
  stream.Open();
  EXPECT_THROW(stream.LoadFromFile(CString(folder.text() + u"/missing.txt")), _com_error);
  folder.WriteBytes("exists.txt", "old");
  stream.WriteText(u"new");
  EXPECT_THROW(stream.SaveToFile(CString(folder.text() + u"/exists.txt")), _com_error);
  EXPECT_EQ(ReadBytes(folder.path() / "exists.txt"), "old");
}

}  // namespace
}  // namespace pelmaris::data
