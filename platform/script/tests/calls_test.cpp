// Calls that fail: arguments are released, undefined names raise the language's errors, and
// code compiled at run time (Execute, ExecuteGlobal) runs in the scope the language gives it.
#include <malloc.h>

#include "platform/script/tests/script_snippets.h"

namespace pelmaris::script {
namespace {

using namespace snippets;

std::size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Every kind of call whose later argument fails after an earlier one made a 2 KB text.
TEST(CallsTest, FailedCallsReleaseTheirArguments) {
  const std::string script =
      "On Error Resume Next\n"
      "Set d = CreateObject(\"Scripting.Dictionary\")\n"
      "Class K : Public Default Function Item(a, b) : End Function : Public Property Let P(a, b) : End Property : End Class\n"
      "Set k = New K\n"
      "Sub Take(a, b) : End Sub\n"
      "s = String(1000, \"x\")\n"
      "For i = 1 To 20000\n"
      "  d.Add s & i, 1 / 0\n"
      "  x = k(s & i, 1 / 0)\n"
      "  k.P(s & i) = 1 / 0\n"
      "  d.Item(s & i) = 1 / 0\n"
      "  Take s & i, 1 / 0\n"
      "  x = InStr(s & i, 1 / 0)\n"
      "Next\n"
      "WScript.Echo d.Count, Err.Number";
  RunSnippet(script);  // first run: allocator caches settle
  const std::size_t before = HeapInUse();
  Outcome outcome = RunSnippet(script);
  const std::size_t after = HeapInUse();
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(Lines(outcome.out), "0 11");
  // A leak keeps at least 20,000 texts of 2 KB per kind of call: hundreds of MB.
  EXPECT_LT(after, before + 16u * 1024 * 1024) << "heap grew from " << before << " to " << after;
}

TEST(CallsTest, HugeArraysAreOutOfMemoryNotOverflow) {
  const char* scripts[] = {
      "ReDim a(2147483647)",
      "Dim a(2147483646)",
      "ReDim a(65536, 65536)",
      "Class C : Dim f(2147483647) : End Class\nSet c = New C",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    Outcome outcome = RunSnippet(script);
    EXPECT_EQ(outcome.exit_code, 65);
    EXPECT_NE(outcome.err.find("Out of memory"), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace pelmaris::script
