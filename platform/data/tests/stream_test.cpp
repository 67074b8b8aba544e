#include "platform/data/stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/core/code_page.h"
#include "platform/core/exceptions.h"
#include "platform/core/locale.h"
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

// "x-ansi" is the desktop's code page (Windows-1251 on a Russian desktop); "Windows-1252" is
// that page on every desktop.
TEST(StreamTest, AnsiIsTheDesktopsCodePage) {
  core::Locale russian = core::Locale::Posix();
  russian.ansi_code_page = core::AnsiCodePageOf("ru_RU.UTF-8");
  core::ScopedLocale scoped(russian);
  struct Case {
    const char16_t* charset;
    std::u16string text;
    std::string bytes;
  };
  const Case cases[] = {
      {u"x-ansi", u"\u041c\u043e\u0441\u043a\u0432\u0430", "\xCC\xEE\xF1\xEA\xE2\xE0"},
      {u"Windows-1252", u"caf\u00e9", "caf\xE9"},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.charset).ToUtf8());
    Stream out;
    out.Open();
    out.SetType(Stream::adTypeText);
    out.SetCharset(c.charset);
    out.WriteText(CString(c.text));
    out.SaveToFile(CString(folder.text() + u"/page.txt"), Stream::adSaveCreateOverWrite);
    out.Close();
    EXPECT_EQ(ReadBytes(folder.path() / "page.txt"), c.bytes);
    Stream in;
    in.SetCharset(c.charset);
    in.Open();
    in.LoadFromFile(CString(folder.text() + u"/page.txt"));
    EXPECT_EQ(in.ReadText(Stream::adReadLine), CString(c.text));
  }
}

}  // namespace
}  // namespace pelmaris::data
