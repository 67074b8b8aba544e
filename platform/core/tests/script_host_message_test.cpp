/*
 * Checks, row by row, how host output becomes an optional message about one script. The loop
 * parses each output against the same script path and compares every field with the row. The rows
 * show that only the first line counts, that it has to start with the script's path, and that the
 * bare path with nothing after it gives no message.
 */
#include "platform/core/script_host_message.h"

#include <gtest/gtest.h>

namespace {

using pelmaris::core::ParseScriptHostMessage;

TEST(ScriptHostMessage, FirstLineAboutTheScriptGivesPositionAndText) {
  const CString script = u"/tmp/x/task.vbs";
  const struct {
    const char16_t* output;
    bool found;
    // Tells a reported (0, 0) from no position at all: line and column are 0 in both the second
    // and the fourth row.
    bool has_position;
    int line;
    int column;
    const char16_t* text;
    const char16_t* whole_line;
  } cases[] = {
      {u"/tmp/x/task.vbs(12, 5) VBScript runtime error: 550 refused\r\nnext line", true, true, 12, 5,
       u"VBScript runtime error: 550 refused", u"/tmp/x/task.vbs(12, 5) VBScript runtime error: 550 refused"},
      {u"/tmp/x/task.vbs(0, 0) VBScript compilation error: Expected end\nnext line", true, true, 0, 0,
       u"VBScript compilation error: Expected end", u"/tmp/x/task.vbs(0, 0) VBScript compilation error: Expected end"},
      // The host may spell the path in another case; the path is still the script's.
      {u"/TMP/X/TASK.VBS(3, 1) boom ", true, true, 3, 1, u"boom", u"/TMP/X/TASK.VBS(3, 1) boom"},
      {u"/tmp/x/task.vbs cannot be read", true, false, 0, 0, u"", u"/tmp/x/task.vbs cannot be read"},
      {u"/tmp/x/other.vbs(1, 1) not ours", false, false, 0, 0, u"", u""},
      {u"Input Error: there is no script file\r\n/tmp/x/task.vbs(1, 1) later", false, false, 0, 0, u"", u""},
      {u"/tmp/x/task.vbs", false, false, 0, 0, u"", u""},
      {u"", false, false, 0, 0, u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.output).ToUtf8());
    const auto message = ParseScriptHostMessage(c.output, script);
    // A message missing by mistake has to fail here, since the continue below would skip its row
    // unnoticed.
    ASSERT_EQ(message.has_value(), c.found);
    if (!message) continue;
    EXPECT_EQ(message->has_position, c.has_position);
    EXPECT_EQ(message->line, c.line);
    EXPECT_EQ(message->column, c.column);
    EXPECT_EQ(message->text, CString(c.text));
    EXPECT_EQ(message->whole_line, CString(c.whole_line));
  }
}

}  // namespace
