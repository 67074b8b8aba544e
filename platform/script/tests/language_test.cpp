// Language rules that scripts written for the language's own host rely on: scoping of
// undeclared names, literals, operator binding, declarations, comparisons and loops.
#include "platform/script/tests/script_snippets.h"

namespace pelmaris::script {
namespace {

using namespace snippets;

TEST(LanguageTest, UndeclaredNamesInProceduresAreLocalToTheCall) {
  RunTable({
      // Each recursive call has its own r; global code using r later does not share it.
      {"Function F(n)\n r = n\n If n > 0 Then F = F(n - 1) + r Else F = 0\nEnd Function\n"
       "WScript.Echo F(3), IsEmpty(r)",
       "6 True"},
      // A global that global code gave a value is shared.
      {"total = 0\nSub Add(v) : total = total + v : End Sub\nAdd 2 : Add 3 : WScript.Echo total", "5"},
      // A name indexed before the statement that first assigns it is that variable.
      {"For i = 0 To 1\n If i = 1 Then WScript.Echo data(0)\n data = Array(5)\nNext\n"
       "Sub S\n For j = 0 To 1\n  If j = 1 Then WScript.Echo local(0)\n  local = Array(6)\n Next\nEnd Sub\nS",
       "5|6"},
      // ReDim declares the name it sizes, also under Option Explicit.
      {"Option Explicit\nReDim a(3) : a(3) = 7\nSub S : ReDim b(1) : b(1) = 2 : WScript.Echo UBound(a), b(1) : End Sub\nS", "3 2"},
  });
}

TEST(LanguageTest, LiteralsAndOperators) {
  RunTable({
      {"WScript.Echo .5 + .5, -.25 * 4", "1 -1"},
      {"WScript.Echo &HFFFF&, &H8000&, &HFFFFFFFF&, &HFFFF, &H8000, TypeName(&H1&), &O17", "65535 32768 -1 -1 -32768 Integer 15"},
      {"WScript.Echo -3 ^ 2, 2 ^ -1, -2 ^ 3 * 2", "9 0.5 -16"},
      {"WScript.Echo 1 >< 2, 1 >< 1", "True False"},
      // Comparisons across kinds follow the language's ordering instead of failing.
      {"s = \"abc\" : WScript.Echo s = True, s <> True, \"1\" = 1, s > 5", "False True True True"},
      // A text holding Chr(0) compares whole, not up to its first Chr(0).
      {"s = \"x\" & Chr(0) & \"b\" : t = \"x\" & Chr(0) & \"C\"\n"
       "WScript.Echo s = s, s = t, s > \"x\", StrComp(s, t, vbTextCompare), StrComp(s, t, vbBinaryCompare)",
       "True False True -1 1"},
      {"Select Case 3\n Case \"x\" : WScript.Echo \"x\"\n Case 3 : WScript.Echo \"three\"\nEnd Select", "three"},
  });
}

TEST(LanguageTest, DeclarationsAndStatementForms) {
  RunTable({
      // A later definition of a procedure is the one called.
      {"Sub P : WScript.Echo 1 : End Sub\nSub P : WScript.Echo 2 : End Sub\nP : GetRef(\"P\")()", "2|2"},
      {"Stop\nWScript.Echo \"on\"", "on"},
      {"Property = 4 : WScript.Echo Property", "4"},
      {"If False Then\n Const C = 5\nEnd If\nWScript.Echo C", "5"},
      {"If True Then\n Sub Inner : WScript.Echo \"inner\" : End Sub\nEnd If\nInner", "inner"},
      {"c = True\nIf c Then x = 1 End If\nSub S() WScript.Echo \"one line\" End Sub\nS : WScript.Echo x", "one line|1"},
      {"Function F : F = Array(4, 5) : End Function\na = Array(Array(7))\nx = (F)(1) : y = ((a))(0)(0) : WScript.Echo x, y", "5 7"},
  });
}

TEST(LanguageTest, LoopsConvertTheirBoundsAndClearTheirVariable) {
  RunTable({
      {"n = 0 : For i = \"1\" To \"10\" Step \"3\" : n = n + 1 : Next : WScript.Echo n, i", "4 13"},
      {"For Each v In Array(1, 2) : Next : WScript.Echo IsEmpty(v)", "True"},
      {"For Each v In Array(1, 2) : If v = 1 Then Exit For\nNext : WScript.Echo v", "1"},
  });
}

// The language's less common forms, one row each.
TEST(LanguageTest, BehavesAsTheLanguageDoes) {
  RunTable({
      // "&h" starts a number only when a hex digit follows; the digits end at any other letter.
      {"WScript.Echo (&h01or&h02)", "3"},
      {"hi = 5 : WScript.Echo \"x\" &hi", "x5"},
      // A hex literal's type is the smallest that holds its value, with or without "&".
      {"WScript.Echo TypeName(&h10&), TypeName(&hffff&), &hffff&, TypeName(&hffff), TypeName(&h10000), TypeName(&hffffffff&)",
       "Integer Long 65535 Integer Long Integer"},
      // End Sub/Function/Property/Class may follow a statement on the same line in a class.
      {"Class A\n Public x End Class\nSet a = New A : a.x = 1 : WScript.Echo a.x", "1"},
      {"Class B\n Dim x End Class\nWScript.Echo TypeName(New B)", "B"},
      {"Class C\n Function F\n x = 0 End Function End Class\nWScript.Echo TypeName(New C)", "C"},
      {"Class D\n Sub S : WScript.Echo \"s\" End Sub\n Property Get P : P = 2 End Property\nEnd Class\n"
       "Set d = New D : d.S : WScript.Echo d.P",
       "s|2"},
      // An argument in parentheses passes by value; parentheses around the callee change nothing.
      {"Sub seta0(arr) : arr(0) = 2 : End Sub\nx = Array(1) : seta0 (x) : WScript.Echo x(0)", "1"},
      {"Sub seta0(arr) : arr(0) = 2 : End Sub\nx = Array(1) : seta0 x : WScript.Echo x(0)", "2"},
      {"Sub seta0(arr) : arr(0) = 2 : End Sub\nx = Array(1) : call (((seta0))) ((x)) : WScript.Echo x(0)", "1"},
      {"Sub seta0(arr) : arr(0) = 2 : End Sub\nx = Array(1) : call (((seta0))) (x) : WScript.Echo x(0)", "2"},
      {"Sub seta0(arr) : arr(0) = 2 : End Sub\nx = Array(1) : y = (seta0)(x) : WScript.Echo x(0), IsEmpty(y)", "2 True"},
      {"x = Array(7) : y = ((x))(0) : z = (UBound)(x) : WScript.Echo y, z", "7 0"},
      // "#TRUE#" and "#FALSE#" are Booleans to If and Not.
      {"If \"#TRUE#\" Then WScript.Echo \"t\"\nIf \"#FALSE#\" Then WScript.Echo \"no\" Else WScript.Echo \"f\"", "t|f"},
      {"WScript.Echo Not \"#TRUE#\", Not \"#false#\", TypeName(Not \"#TRUE#\")", "False True Boolean"},
      // Unary plus leaves an object as it is.
      {"Class K : End Class\nSet k = New K : WScript.Echo +k Is k", "True"},
      // A fixed-size array keeps its size, also when passed to a procedure that resizes it.
      {"Dim a(2)\nOn Error Resume Next\nReDim Preserve a(5)\nWScript.Echo Err.Number, Err.Description, UBound(a)",
       "10 This array is fixed or temporarily locked 2"},
      {"Sub Grow(arr) : ReDim Preserve arr(5) : End Sub\nDim a(2)\nOn Error Resume Next\nGrow a\nWScript.Echo Err.Number, UBound(a)",
       "10 2"},
      // New RegExp is the built-in object even beside a script class of that name.
      {"Class RegExp : Public Pattern : End Class\nSet r = New RegExp : r.Pattern = \"b\" : WScript.Echo TypeName(r), r.Test(\"abc\")",
       "IRegExp2 True"},
      // A Boolean replacement is inserted as its number.
      {"Set r = New RegExp : r.Pattern = \"a\" : WScript.Echo r.Replace(\"abc\", True), r.Replace(\"abc\", False)", "-1bc 0bc"},
  });
  // "&he" is a hex literal, so a name run into "&" after a text no longer parses.
  for (const char* script : {"height = 3 : WScript.Echo \"h=\"&height", "WScript.Echo \"0x\"&Hex(255)"}) {
    Outcome outcome = RunSnippet(script);
    EXPECT_EQ(outcome.exit_code, 64) << script;
    EXPECT_NE(outcome.err.find("VBScript compilation error: Expected end of statement"), std::string::npos) << script << ": " << outcome.err;
  }
}

// A date literal stands wherever an argument may, also first after a statement's name; a '#'
// right after an operand is still no literal.
TEST(LanguageTest, DateLiteralsInEveryArgumentPosition) {
  const std::string show = "Sub Show(a, b) : WScript.Echo TypeName(a) & \" \" & a & \"/\" & b : End Sub\n"
                           "Function F(a) : F = a : End Function\n"
                           "Class O : Sub M(a) : WScript.Echo \"M \" & a : End Sub : End Class\nSet o = New O\n";
  const struct {
    const char* statement;
    const char* output;
  } rows[] = {
      {"Show #1/2/2000#, 1", "Date 1/2/2000/1"},
      {"Show 1, #1/2/2000#", "Integer 1/1/2/2000"},
      {"Show #1/2/2000#, #1/3/2000 10:00#", "Date 1/2/2000/1/3/2000 10:00:00 AM"},
      {"Show (#1/2/2000#), #1/3/2000#", "Date 1/2/2000/1/3/2000"},
      {"Show #1/2/2000# + 1, 2", "Date 1/3/2000/2"},
      {"Show Not #1/2/2000# = #1/2/2000#, F(#1/2/2000#)", "Boolean False/1/2/2000"},
      {"Call Show(#1/2/2000#, #1/3/2000#)", "Date 1/2/2000/1/3/2000"},
      {"x = 1 : Show #1/2/2000#, x", "Date 1/2/2000/1"},
      {"If True Then Show #1/2/2000#, 2 Else Show 3, #1/3/2000#", "Date 1/2/2000/2"},
      {"o.M #1/2/2000#", "M 1/2/2000"},
      {"WScript.Echo #1/2/2000#", "1/2/2000"},
      {"WScript.Echo #1/2/2000#, #1/3/2000#", "1/2/2000 1/3/2000"},
      {"WScript.Echo(#1/2/2000#)", "1/2/2000"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.statement);
    const Outcome outcome = RunSnippet(show + row.statement);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(Lines(outcome.out), row.output);
  }
  for (const char* script : {"x = 1 #1/2/2000#", "WScript.Echo (1)#1/2/2000#"}) {
    const Outcome outcome = RunSnippet(script);
    EXPECT_EQ(outcome.exit_code, 64) << script;
    EXPECT_NE(outcome.err.find("VBScript compilation error"), std::string::npos) << script << ": " << outcome.err;
  }
}

// Calls of names that are not procedures raise the language's errors, which On Error traps.
TEST(LanguageTest, CallsOfUndefinedNamesFail) {
  struct BadCall {
    const char* script;
    const char* message;
  };
  const BadCall cases[] = {
      {"Foo \"x\"", "t.vbs(1, 1) VBScript runtime error: Type mismatch: 'Foo'"},
      {"n = 1\nn 0", "t.vbs(2, 1) VBScript runtime error: Type mismatch: 'n'"},
      {"Sub S : Bar 1, 2 : End Sub\nS", "Type mismatch: 'Bar'"},
      {"Option Explicit\nFoo", "Variable is undefined: 'Foo'"},
      {"Call Foo(1)", "Type mismatch: 'Foo'"},
  };
  for (const BadCall& row : cases) {
    SCOPED_TRACE(row.script);
    Outcome outcome = RunSnippet(row.script);
    EXPECT_EQ(outcome.exit_code, 65);
    EXPECT_NE(outcome.err.find(row.message), std::string::npos) << outcome.err;
  }
  RunTable({
      {"On Error Resume Next\nFoo 1\nWScript.Echo Err.Number", "13"},
      // An object variable called as a statement calls its default member.
      {"Set d = CreateObject(\"Scripting.Dictionary\") : d.Add \"k\", 1\nOn Error Resume Next\nd \"k\"\nWScript.Echo Err.Number", "0"},
  });
}

TEST(LanguageTest, ExecuteRunsInTheCallersScope) {
  RunTable({
      // ExecuteGlobal adds globals and procedures that later code reaches by name.
      {"ExecuteGlobal \"Dim g : g = 5 : Function Twice(x) : Twice = 2 * x : End Function\"\n"
       "WScript.Echo g, Twice(g), Eval(\"Twice(1)\")",
       "5 10 2"},
      {"ExecuteGlobal \"Sub Later : WScript.Echo \"\"later\"\" : End Sub\"\nLater", "later"},
      // Execute inside a procedure sees and sets its locals; new names are the call's own.
      {"Function F(a)\n Dim b : b = 2\n Execute \"b = a + b : c = 9 : F = b * 10\"\n WScript.Echo b, c\nEnd Function\n"
       "WScript.Echo F(1), IsEmpty(c)",
       "3 9|30 True"},
      // ExecuteGlobal inside a procedure writes the global, not the local.
      {"x = 1\nSub S : Dim x : x = 2 : ExecuteGlobal \"x = 3\" : WScript.Echo x : End Sub\nS : WScript.Echo x", "2|3"},
      {"For i = 1 To 3 : ExecuteGlobal \"Dim v\" & i & \" : v\" & i & \" = \" & i : Next\nWScript.Echo v1 + v2 + v3", "6"},
      {"Class K : Public Sub Go : Execute \"WScript.Echo TypeName(Me)\" : End Sub : End Class\nSet k = New K : k.Go", "K"},
  });
  // Errors of the executed text are the executing statement's; a text that does not compile
  // leaves nothing behind.
  Outcome failing = RunSnippet("x = 1\nExecute \"y = 1\" & vbLf & \"z = 1 / 0\"");
  EXPECT_NE(failing.err.find("t.vbs(2, 1) VBScript runtime error: Division by zero"), std::string::npos) << failing.err;
  for (const char* runaway : {"s = \"Execute s\"\nExecute s", "s = \"Eval(s)\"\nx = Eval(s)"}) {
    Outcome outcome = RunSnippet(runaway);
    EXPECT_NE(outcome.err.find("Out of stack space"), std::string::npos) << runaway << ": " << outcome.err;
  }
  RunTable({{"On Error Resume Next\nExecuteGlobal \"Sub Half : End Sub : x = (\"\nn = Err.Number : Err.Clear\nHalf\nWScript.Echo n, Err.Number", "1002 13"}});
}

}  // namespace
}  // namespace pelmaris::script
