#include "platform/core/percent_encoding.h"

#include <gtest/gtest.h>

namespace pelmaris::core {
namespace {

TEST(PercentEncoding, EncodesUtf8BytesAndDecodesThemBack) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"Unit Sales", u"Unit%20Sales"},
      {u"a&field=b#c/d%e", u"a%26field%3Db%23c%2Fd%25e"},
      {u"\u00e9t\u00e9 \u20ac", u"%C3%A9t%C3%A9%20%E2%82%AC"},
      {u"keep-_.~AZaz09", u"keep-_.~AZaz09"},
      {u"", u""},
  };
  for (const auto& [text, encoded] : cases) {
    SCOPED_TRACE(CString(text).ToUtf8());
    EXPECT_EQ(PercentEncode(text), encoded);
    EXPECT_EQ(PercentDecode(encoded), text);
  }
  // Only what lies outside ASCII: a URL keeps its blanks, signs and escapes.
  EXPECT_EQ(PercentEncodeNonAscii(u"file:///tmp/\u0141\u00f3d\u017a x/%41#a"), u"file:///tmp/%C5%81%C3%B3d%C5%BA x/%41#a");
}

TEST(PercentEncoding, FilePathsBecomeEncodedFileUrls) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"/tmp/site/temp.htm", u"file:///tmp/site/temp.htm"},
      {u"/tmp/a b/c#d%e.htm", u"file:///tmp/a%20b/c%23d%25e.htm"},
      {u"/tmp/caf\u00e9/x?.htm", u"file:///tmp/caf%C3%A9/x%3F.htm"},
      {u"/tmp/a b#1/\u00e9.htm", u"file:///tmp/a%20b%231/%C3%A9.htm"},
  };
  for (const auto& [path, url] : cases) {
    SCOPED_TRACE(CString(path).ToUtf8());
    EXPECT_EQ(FileUrlFromPath(path), url);
  }
}

TEST(PercentEncoding, MalformedEscapesStayAsTheyAre) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"100%", u"100%"}, {u"%2", u"%2"}, {u"%zz%41", u"%zzA"}, {u"a+b", u"a+b"}, {u"%%41", u"%A"},
  };
  for (const auto& [raw, decoded] : cases) {
    SCOPED_TRACE(CString(raw).ToUtf8());
    EXPECT_EQ(PercentDecode(raw), decoded);
  }
}

}  // namespace
}  // namespace pelmaris::core
