#include "designer/cube_build/ScriptText.h"

#include <gtest/gtest.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/ScriptDeclarations.h"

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

// A name declared twice in one scope stops the script: a later "Dim" keeps only the names
// still new (ignoring case), and a line with none is left out.
TEST(ScriptText, DeclarationsWriteEachNameOncePerScope) {
  CScriptDeclarations declarations;
  CStringArray lines;
  declarations.Declare(lines, {u"schema_pc_1"});
  declarations.Declare(lines, {u"Schema_PC_1"});
  declarations.Declare(lines, {u"kept", u"schema_pc_1", u"idx"}, u"  ");
  declarations.Declare(lines, {u"KEPT", u"idx"});
  EXPECT_EQ(std::vector<CString>(lines.begin(), lines.end()), (std::vector<CString>{u"Dim schema_pc_1", u"  Dim kept,idx"}));
}

}  // namespace
