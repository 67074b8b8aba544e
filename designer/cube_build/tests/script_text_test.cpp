#include "designer/cube_build/ScriptText.h"

#include <gtest/gtest.h>

#include "designer/cube_build/tests/build_fixtures.h"

namespace {

// The text goes between the quotation marks of a literal the caller writes.
TEST(ScriptText, InLiteralClosesTheLiteralAroundBreaksAndTabs) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"", u""},
      {u"Sales \"1997\"", u"Sales \"\"1997\"\""},
      {u"a\r\nb", u"a\" & vbCrLf & \"b"},
      {u"\n\r", u"\" & vbLf & \"\" & vbCr & \""},
      {u"a\tb\r", u"a\" & vbTab & \"b\" & vbCr & \""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(CString(text).ToUtf8());
    EXPECT_EQ(InLiteral(text), CString(expected));
  }
}

}  // namespace
