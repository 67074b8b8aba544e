#include "platform/core/text_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace {

using namespace pelmaris::core;

TEST(TextCodecTest, Utf8DecodingAndFallback) {
  struct Row {
    std::string bytes;
    std::u16string text;
  };
  const std::vector<Row> rows = {
      {"", u""},
      {"plain", u"plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", u"é€\U0001D11E"},
      {"caf\xE9", u"café"},                      // Latin-1 byte: the whole text is Windows-1252
      {"\x80\x9F", u"€Ÿ"},                        // Windows-1252 specials
      {"\xC3\xA9 \xE9", u"Ã© é"},                 // one bad byte makes the whole text 8-bit
      {"\xC0\xAF", u"À¯"},                        // overlong "/" is not UTF-8
      {"\xED\xA0\x80", u"í\u00A0\u20AC"},         // an encoded surrogate is not UTF-8
      {"\xF4\x90\x80\x80", u"ô\u0090\u20AC\u20AC"},  // above U+10FFFF
      {"\xE2\x82", u"â\u201A"},                   // truncated sequence
      {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // unassigned bytes pass through
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(Utf8ToUtf16(row.bytes), row.text);
  }
}

// A stream's UTF-8 is read as other readers do (python's "replace"): each broken piece one
// U+FFFD, as much of it as could begin a character. Counts stop before a pair of units, unless
// it comes first.
TEST(TextCodecTest, Utf8PrefixesReplaceBrokenPieces) {
  struct Row {
    std::string bytes;
    std::u16string text;
  };
  const Row rows[] = {
      {"a\xFF" "bc\xE2\x82\xAC" "d", u"a\uFFFDbc€d"},
      {"a\xE2\x82x", u"a\uFFFDx"},
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},
      {"abcd\xC3", u"abcd\uFFFD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    std::u16string text;
    EXPECT_EQ(AppendDecodedPrefix(row.bytes, TextEncoding::Utf8, std::u16string::npos, text), row.bytes.size());
    EXPECT_EQ(text, row.text);
  }
  std::u16string text;
  EXPECT_EQ(AppendDecodedPrefix("a\xF0\x9F\x98\x80", TextEncoding::Utf8, 2, text), 1u);
  EXPECT_EQ(AppendDecodedPrefix("\xF0\x9F\x98\x80", TextEncoding::Utf8, 1, text), 4u);
  EXPECT_EQ(text, u"a\U0001F600");
}

TEST(TextCodecTest, Utf16ToOtherForms) {
  const std::u16string text = u"A\u00E9\u20AC\U0001D11E";
  EXPECT_EQ(Utf16ToUtf8(text), "A\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E");
  EXPECT_EQ(Utf16ToUtf8(u"x\xD800y\xDC00"), "x\xEF\xBF\xBDy\xEF\xBF\xBD");  // unpaired halves
  EXPECT_EQ(Utf16ToWide(text), std::wstring(L"A\u00E9\u20AC\U0001D11E"));
  EXPECT_EQ(WideToUtf16(L"A\u00E9\u20AC\U0001D11E"), text);
  EXPECT_EQ(WideToUtf16(std::wstring(1, static_cast<wchar_t>(0x110000))), u"\uFFFD");
  EXPECT_EQ(Utf16ToWindows1252(text), "A\xE9\x80?");
  EXPECT_EQ(Utf16ToWindows1252(u"\u0153\u2122\u4E00", '_'), "\x9C\x99_");
  // Every byte survives a trip through UTF-16 and back.
  std::string all_bytes;
  for (int value = 0; value < 256; ++value) all_bytes += static_cast<char>(value);
  EXPECT_EQ(Utf16ToWindows1252(Windows1252ToUtf16(all_bytes)), all_bytes);
}

// WTF-8 carries any UTF-16 text unit for unit: an unpaired half in the three bytes its code
// point takes, a pair as the four bytes of its character; text without unpaired halves is its
// UTF-8, and bytes that are neither read as Windows-1252 as before.
TEST(TextCodecTest, Wtf8KeepsUnpairedSurrogates) {
  const struct {
    std::u16string text;
    std::string bytes;
  } rows[] = {
      {u"a\xD800" u"b", "a\xED\xA0\x80" "b"},
      {u"\xDFFF", "\xED\xBF\xBF"},
      {u"\xDBFF\xDBFF\xDC00", "\xED\xAF\xBF\xF4\x8F\xB0\x80"},  // a lone high half, then a pair
      {u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},             // halves in the wrong order
      {u"L\u00F3ne\U0001F600", "L\xC3\xB3ne\xF0\x9F\x98\x80"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(Utf16ToWtf8(row.text), row.bytes);
    EXPECT_EQ(Wtf8ToUtf16(row.bytes), row.text);
  }
  EXPECT_EQ(Wtf8ToUtf16("caf\xE9"), u"caf\u00E9");
  EXPECT_EQ(Wtf8ToUtf16("\xC0\xAF"), u"\u00C0\u00AF");

  // Generated texts of units where pairs, halves and the rest meet in every order.
  const char16_t units[] = {u'a', 0x00E9, 0x20AC, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
  std::uint32_t seed = 1;
  for (int text_idx = 0; text_idx < 2000; ++text_idx) {
    std::u16string text;
    for (int unit_idx = 0; unit_idx < text_idx % 9; ++unit_idx) {
      seed = seed * 1103515245u + 12345u;
      text += units[(seed >> 16) % std::size(units)];
    }
    SCOPED_TRACE(Utf16ToUtf8(text));
    const std::string bytes = Utf16ToWtf8(text);
    EXPECT_EQ(Wtf8ToUtf16(bytes), text);
    if (IsValidUtf8(bytes)) {
      EXPECT_EQ(bytes, Utf16ToUtf8(text));
    }
  }
}

TEST(TextCodecTest, Utf16ByteBuffersAndMarks) {
  const std::u16string text = u"A\u20AC\U0001D11E";
  const std::string le("A\0\xAC\x20\x34\xD8\x1E\xDD", 8);
  const std::string be("\0A\x20\xAC\xD8\x34\xDD\x1E", 8);
  EXPECT_EQ(Utf16ToUtf16LeBytes(text), le);
  EXPECT_EQ(Utf16ToUtf16BeBytes(text), be);
  EXPECT_EQ(Utf16LeBytesToUtf16(le), text);
  EXPECT_EQ(Utf16BeBytesToUtf16(be), text);
  EXPECT_EQ(Utf16LeBytesToUtf16(le + "X"), text);  // odd trailing byte dropped

  struct Row {
    std::string bytes;
    std::u16string text;
  };
  const std::vector<Row> rows = {
      {"\xFF\xFE" + le, text},
      {"\xFE\xFF" + be, text},
      {"\xEF\xBB\xBF" "\xE2\x82\xAC", u"€"},
      {"\xE2\x82\xAC", u"€"},
      {"\x80", u"€"},
      {"\xFF", u"ÿ"},  // a lone FF is no mark
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(DecodeText(row.bytes), row.text);
  }
  for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
    const std::string file = ByteOrderMarkBytes(encoding) + EncodeText(text, encoding);
    EXPECT_EQ(DetectByteOrderMark(file).encoding, encoding);
    EXPECT_EQ(DecodeText(file), text);
  }
  EXPECT_EQ(EncodeText(u"é", TextEncoding::Ansi), "\xE9");
  EXPECT_EQ(ByteOrderMarkBytes(TextEncoding::Ansi), "");
}

}  // namespace
