// The RegExp object: the language's behaviour, and large or runaway searches that end in an
// answer or a trappable error instead of a crash.
#include "platform/script/tests/script_snippets.h"

namespace pelmaris::script {
namespace {

using namespace snippets;

TEST(RegExpTest, KeepsTheLanguagesMatchingAndReplacing) {
  RunTable({
      // Replace: groups, the whole match, text around it, and numbers beyond the groups as text.
      {"Set r = New RegExp : r.Pattern = \"(\\w+)@(\\w+)\"\n"
       "WScript.Echo r.Replace(\"a@b c@d\", \"$2 at $1 [$&] $3 $$ $0\")",
       "b at a [a@b] $3 $ $0 c@d"},
      {"Set r = New RegExp : r.Pattern = \"o\" : r.Global = True\n"
       "WScript.Echo r.Replace(\"foo boo\", \"0\"), r.Replace(\"xox\", \"[$`|$']\")",
       "f00 b00 x[x|x]x"},
      // Empty matches move on by one character.
      {"Set r = New RegExp : r.Pattern = \"x*\" : r.Global = True\n"
       "WScript.Echo r.Replace(\"abc\", \"-\"), r.Execute(\"axxb\").Count",
       "-a-b-c- 4"},
      // A group that took no part is Empty; For Each over matches and submatches.
      {"Set r = New RegExp : r.Pattern = \"(a)|(b)\" : r.Global = True\n"
       "For Each m In r.Execute(\"ab\") : s = s & m.FirstIndex & \":\" & m.Length & \":\" & IsEmpty(m.SubMatches(0)) & \" \" : Next\n"
       "For Each g In r.Execute(\"b\")(0).SubMatches : s = s & \"[\" & g & \"]\" : Next\n"
       "WScript.Echo s",
       "0:1:False 1:1:True [][b]"},
      // IgnoreCase, MultiLine, $ at the very end only, JavaScript escapes and [^].
      {"Set r = New RegExp : r.Pattern = \"^B$\" : r.IgnoreCase = True\n"
       "a = r.Test(\"a\" & vbLf & \"b\") : r.MultiLine = True : b = r.Test(\"a\" & vbLf & \"b\")\n"
       "r.MultiLine = False : r.Pattern = \"b$\" : c = r.Test(\"b\" & vbLf)\n"
       "r.Pattern = \"\\u0041\\x42[^]\" : d = r.Test(\"AB\" & vbLf)\n"
       "WScript.Echo a, b, c, d",
       "False True False True"},
      // matches(i).Value, read without the match object, as the match gives it.
      {"Set r = New RegExp : r.Pattern = \"\\d+\" : r.Global = True : Set m = r.Execute(\"a1b22\") : i = 1\n"
       "WScript.Echo m(0).Value & m(i).Value, m(0).Value = m.Item(0).Value\n"
       "On Error Resume Next : x = m(2).Value : WScript.Echo Err.Number",
       "122 True|5"},
      // Text outside the Basic Multilingual Plane keeps UTF-16 positions.
      {"Set r = New RegExp : r.Pattern = \"b\"\n"
       "WScript.Echo r.Execute(\"a\" & ChrW(&HD83D) & ChrW(&HDE00) & \"b\")(0).FirstIndex",
       "3"},
  });
}

TEST(RegExpTest, BadPatternsAreTrappableErrors) {
  RunTable({
      {"On Error Resume Next\nSet r = New RegExp : r.Pattern = \"a(b\" : x = r.Test(\"ab\")\nWScript.Echo Err.Number, Err.Description",
       "5017 Syntax error in regular expression"},
  });
}

// Searches that overflowed the native stack or ran for minutes before.
TEST(RegExpTest, LargeSubjectsAnswer) {
  RunTable({
      {"s = String(1048576, \"a\")\n"
       "Set r = New RegExp : r.Pattern = \"a*\" : WScript.Echo r.Execute(s)(0).Length\n"
       "r.Pattern = \".*x\" : WScript.Echo r.Test(s), r.Test(s & \"x\")\n"
       "r.Pattern = \"[a-z]+$\" : WScript.Echo r.Execute(s)(0).Length, r.Test(s & \"1\")",
       "1048576|False True|1048576 False"},
      {"s = String(50000, \"a\") & String(50000, \"b\")\n"
       "Set r = New RegExp : r.Pattern = \"(a|b)*c\"\n"
       "WScript.Echo r.Test(s), r.Execute(s & \"c\")(0).Length",
       "False 100001"},
  });
}

// A 10 MB subject: each search either answers or stops at its limits with an error that
// On Error Resume Next traps; the script goes on either way.
TEST(RegExpTest, HugeSubjectsAnswerOrRaiseATrappableError) {
  Outcome outcome = RunSnippet(
      "On Error Resume Next\n"
      "s = String(10485760, \"a\") & \"1\"\n"
      "Set r = New RegExp\n"
      "For Each p In Array(\"a*\", \".*x\", \"[a-z]+$\", \"(a|b)*c\", \"(a*)*b\", \"(a|aa)+$\")\n"
      "  Err.Clear : r.Pattern = p : x = r.Test(s)\n"
      "  If Err.Number = 0 Then WScript.Echo p & \" \" & x Else WScript.Echo p & \" error \" & Err.Number\n"
      "Next\n"
      "WScript.Echo \"done\"");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  std::string lines = Lines(outcome.out);
  EXPECT_NE(lines.find("a* True|"), std::string::npos) << lines;
  EXPECT_NE(lines.find("|done"), std::string::npos) << lines;
  // The patterns that can only fail by exhausting a limit say so with a number.
  EXPECT_EQ(lines.find("(a*)*b True"), std::string::npos) << lines;
}

}  // namespace
}  // namespace pelmaris::script
