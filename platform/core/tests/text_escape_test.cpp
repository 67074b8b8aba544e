#include "platform/core/text_escape.h"

#include <gtest/gtest.h>

namespace pelmaris::core {
namespace {

// A name from a file goes into a log line: it can neither add lines nor reach the terminal.
TEST(LogValue, NamesCannotForgeLinesOrDriveTheTerminal) {
  struct Case {
    const char* what;
    CString text;
    CString logged;
  };
  const Case cases[] = {
      {"plain text with quotes and non-ASCII", u"Sales \"Ø\" Łódź 🚀 100%", u"Sales \"Ø\" Łódź 🚀 100%"},
      {"CR LF starts no line", u"q\r\nWScript.Echo \"PWNED\"", u"q\\r\\nWScript.Echo \"PWNED\""},
      {"tab", u"a\tb", u"a\\tb"},
      {"terminal colour escape", u"\x1B[31mred\x1B[0m", u"\\x1B[31mred\\x1B[0m"},
      {"title-setting escape ended by BEL", u"\x1B]0;owned\x07", u"\\x1B]0;owned\\x07"},
      {"one-byte CSI and DEL", u"\x9B" u"2J\x7F", u"\\x9B2J\\x7F"},
      {"NUL", CString(u"a") + CString(u'\0', 1) + u"b", u"a\\x00b"},
      {"Unicode line and paragraph separators", u"a\u2028b\u2029c", u"a\\u2028b\\u2029c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LogValue(c.text), c.logged);
  }
}

// A caption from a source goes into a page or onto the clipboard: a control character in it
// never ends the text early nor hides in it.
TEST(HtmlEscape, ControlCharactersShowAsReplacementCharacters) {
  const CString nul(u'\0', 1);
  struct Case {
    const char* what;
    CString text;
    CString page;
    CString plain;
  };
  const Case cases[] = {
      {"markup", u"<b>\"R&D\"</b>", u"&lt;b&gt;&quot;R&amp;D&quot;&lt;/b&gt;", u"<b>\"R&D\"</b>"},
      {"NUL inside a name", u"Ko" + nul + u"šice", u"Ko\uFFFDšice", u"Ko\uFFFDšice"},
      {"NUL at both ends", nul + u"x" + nul, u"\uFFFDx\uFFFD", u"\uFFFDx\uFFFD"},
      {"bell, escape, DEL and C1", u"a\x07" u"b\x1B\x7F\x9B", u"a\uFFFDb\uFFFD\uFFFD\uFFFD", u"a\x07" u"b\x1B\x7F\x9B"},
      {"line breaks and tabs stay", u"a\r\nb\tc", u"a\r\nb\tc", u"a\r\nb\tc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HtmlEscape(c.text), c.page);
    EXPECT_EQ(WithoutNul(c.text), c.plain);
  }
}

}  // namespace
}  // namespace pelmaris::core
