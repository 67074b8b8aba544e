// Generated programs that compute each result two ways: as written, which the engine runs on its
// fast paths (operands read where they stand, texts grown in place), and in a plainly general
// form where every variable, element and object is first taken out through a function call.
// The language gives both the same value, error, order of default members and state after.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/script/tests/script_snippets.h"

namespace pelmaris::script {
namespace {

// Objects whose default members change what other operands read, drop arrays and objects, raise
// errors or give Null; each notes its run in trace, so the order of runs is compared too.
constexpr const char* kTwoWaysPrelude = R"(
Dim a, b, s, arr, o, p, e, n, q, f, r, trace, first, second
Class Changer : Public Default Property Get V : trace = trace & "o" : a = 100 : s = "xyz" : V = "1" : End Property : End Class
Class Shrinker : Public Default Property Get V : trace = trace & "p" : ReDim arr(0) : V = "p" : End Property : End Class
Class Failer : Public Default Property Get V : trace = trace & "e" : Err.Raise 5 : End Property : End Class
Class Nuller : Public Default Property Get V : trace = trace & "n" : V = Null : End Property : End Class
Class Replacer : Public Default Property Get V : trace = trace & "r" : Set f = New Caller : f.tag = "new" : V = "2" : End Property : End Class
Class Caller
  Public tag
  Public Default Function G(i) : trace = trace & "f" & i : a = i : G = i & tag : End Function
End Class
Function V(x) : If IsObject(x) Then Set V = x Else V = x
End Function
Function Bump(x) : trace = trace & "b" : x = x + 1 : Bump = x : End Function
Function Shrink() : trace = trace & "s" : ReDim arr(0) : Shrink = 1 : End Function
Function Wipe() : trace = trace & "w" : Erase arr : Wipe = 2 : End Function
Function Show(x)
  If IsObject(x) Then
    Show = "object"
  ElseIf IsArray(x) Then
    Show = "array"
  ElseIf IsNull(x) Then
    Show = "Null"
  Else
    Show = CStr(x)
  End If
End Function
Sub Setup(k)
  trace = "" : r = Empty : Err.Clear
  If k Mod 2 = 0 Then a = 1 Else a = "x1y"
  b = "2" : s = "ab" : arr = Array(10, 20, 30)
  Set o = New Changer : Set p = New Shrinker : Set e = New Failer : Set n = New Nuller : Set q = New Replacer
  Set f = New Caller : f.tag = "old"
End Sub
Function State(number)
  On Error Resume Next
  Dim size
  size = "none" : size = UBound(arr)
  State = TypeName(r) & ":" & Show(r) & "|" & number & "|" & trace & "|" & Show(a) & "|" & Show(s) & "|" & size & "|" & f.tag
End Function
On Error Resume Next
)";

// One expression as written and in its general form.
struct Forms {
  std::string fast;
  std::string general;
};

class ProgramMaker {
 public:
  explicit ProgramMaker(unsigned seed) : random_(seed) {}

  Forms Expression(int depth) {
    if (depth <= 0 || Pick(3) == 0) return Leaf();
    switch (Pick(7)) {
      case 0: return Binary(depth, " & ");
      case 1: return Binary(depth, " + ");
      case 2: return Binary(depth, " * ");
      case 3: return Binary(depth, " = ");
      case 4: return Call("CStr(", Expression(depth - 1), ")");
      case 5: return Call("Len(", Expression(depth - 1), ")");
      default: {
        const Forms first = Expression(depth - 1);
        const Forms second = Expression(depth - 1);
        return {"Join(Array(" + first.fast + ", " + second.fast + "), \"/\")", "Join(Array(" + first.general + ", " + second.general + "), \"/\")"};
      }
    }
  }

  // A text grown by pieces: in place as written, joined from copies in the general form.
  std::string Growth(int block) {
    std::string fast = "s = s";
    std::string general = "s = V(s)";
    for (int piece = 0, count = 1 + Pick(3); piece < count; ++piece) {
      const Forms each = Expression(1);
      fast += " & " + each.fast;
      general += " & " + each.general;
    }
    return Compare(block, fast, general);
  }

  std::string Assignment(int block) {
    const Forms forms = Expression(3);
    return Compare(block, "r = " + forms.fast, "r = " + forms.general);
  }

 private:
  int Pick(int count) { return static_cast<int>(random_() % static_cast<unsigned>(count)); }

  Forms Leaf() {
    static const char* const kVariables[] = {"a", "b", "s", "o", "p", "e", "n", "q"};
    switch (Pick(9)) {
      case 0: case 1: case 2: {
        const std::string name = kVariables[Pick(8)];
        return {name, "V(" + name + ")"};
      }
      case 3: return {"arr(1)", "V(arr(1))"};
      case 4: {
        const std::string index = std::to_string(1 + Pick(3));
        return {"f(" + index + ")", "V(f)(" + index + ")"};
      }
      case 5: {
        // The call's target is read before its argument's default member replaces it.
        const Forms key = Leaf();
        return {"f(CStr(" + key.fast + "))", "V(f)(CStr(" + key.general + "))"};
      }
      case 6: {
        static const char* const kCalls[] = {"Bump(a)", "Shrink()", "Wipe()", "Execute(\"a = 7\")"};
        const std::string call = kCalls[Pick(4)];
        return {call, call};
      }
      case 7: return {"arr(Shrink())", "V(arr)(Shrink())"};
      default: {
        static const char* const kLiterals[] = {"1", "\"1\"", "2.5", "Null", "\"\""};
        const std::string literal = kLiterals[Pick(5)];
        return {literal, literal};
      }
    }
  }

  Forms Binary(int depth, const std::string& op) {
    const Forms left = Expression(depth - 1);
    const Forms right = Expression(depth - 1);
    return {"(" + left.fast + op + right.fast + ")", "(" + left.general + op + right.general + ")"};
  }

  static Forms Call(const std::string& head, const Forms& inner, const std::string& tail) {
    return {head + inner.fast + tail, head + inner.general + tail};
  }

  static std::string Compare(int block, const std::string& fast, const std::string& general) {
    const std::string number = std::to_string(block);
    return "Setup " + number + " : " + fast + "\nfirst = State(Err.Number)\nSetup " + number + " : " + general +
           "\nsecond = State(Err.Number)\nIf first <> second Then WScript.Echo \"" + number + ": \" & first & \" <> \" & second & \" in " +
           Escaped(fast) + "\"\n";
  }

  static std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char ch : text) escaped += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return escaped;
  }

  std::mt19937 random_;
};

TEST(TwoWaysTest, FastPathsGiveWhatTheGeneralFormGives) {
  ProgramMaker maker(20261218);
  std::string program = kTwoWaysPrelude;
  constexpr int kBlocks = 3000;
  for (int block = 0; block < kBlocks; ++block) program += block % 3 == 0 ? maker.Growth(block) : maker.Assignment(block);
  program += "WScript.Echo \"done\"\n";
  const snippets::Outcome outcome = snippets::RunSnippet(program);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, "done\r\n");
}


// Stores and releases whose code changes what they work on: Droppers run an action from their
// Class_Terminate, Readers from their default member; the action resizes, erases, empties or
// stores into the array, the Dictionary, the variable or the field array the statement works on.
// Each statement as written is compared with a general form that takes the old value out first,
// finishes the store or removal and only then releases the old value; an object stored through
// is held first, as the target of a call. Bags take obj(k) = v through their default property.
constexpr const char* kStoresPrelude = R"vbs(Option Explicit
Dim arr, d, x, h, held, hold, tmp, trace, r, armed, loud, b, bh, barr, bd, rd, first, second, again, rounds
Class Dropper
  Public id, act
  Private Sub Class_Terminate
    If Not armed Then Exit Sub
    Dim before : before = trace
    trace = trace & "[" & id
    Perform act, id
    trace = trace & "]"
    If loud Then WScript.Echo Mid(trace, Len(before) + 1)
  End Sub
End Class
Class Reader
  Public id, act
  Public Default Property Get V
    trace = trace & "<" & id
    Perform act, id
    V = "v" & id
  End Property
End Class
Class Holder : Public arr : End Class
Class Bag
  Public log
  Public Default Property Get Item(k) : Item = log & "?" & k : End Property
  Public Property Let Item(k, v) : log = log & k & "=" & v & ";" : End Property
  Public Property Set Item(k, v) : log = log & k & "@" & v.id & ";" : End Property
End Class
Class LetBag
  Public log
  Public Property Get Item(k) : Item = log & "?" & k : End Property
  Public Default Property Let Item(k, v) : log = log & k & "=" & v & ";" : End Property
  Public Property Set Item(k, v) : log = log & k & "@" & v.id & ";" : End Property
End Class
Class BagHolder
  Public fld
  Private inner
  Public Property Get Prop : Set Prop = inner : End Property
  Public Sub Init(kind) : Set fld = NewBag(kind) : Set inner = NewBag(kind) : End Sub
  Public Function Logs : Logs = fld.log & "/" & inner.log : End Function
End Class
Function NewBag(kind)
  If kind = 0 Then Set NewBag = New Bag Else Set NewBag = New LetBag
End Function
Function Mk(id, act) : Set Mk = New Dropper : Mk.id = id : Mk.act = act : End Function
Function MkReader(id, act) : Set MkReader = New Reader : MkReader.id = id : MkReader.act = act : End Function
' What a Terminate or a default member does; it leaves Err as it found it.
Sub Perform(act, id)
  Dim saved : saved = Err.Number
  On Error Resume Next
  Select Case act
    Case "redim" : ReDim arr(0)
    Case "grow" : ReDim Preserve arr(6)
    Case "shrink" : ReDim Preserve arr(1)
    Case "erase" : Erase arr
    Case "empty" : arr = Empty
    Case "store" : arr(1) = "s" & id
    Case "storeobj" : Set arr(2) = Mk("n" & id, "")
    Case "removeall" : d.RemoveAll
    Case "remove" : d.Remove "k1"
    Case "add" : d.Add "a" & id, "i" & id
    Case "dstore" : d("k0") = "s" & id
    Case "nod" : Set d = Nothing
    Case "setx" : Set x = Mk("x" & id, "")
    Case "emptyx" : x = Empty
    Case "field" : h.arr = Empty
    Case "fieldstore" : h.arr(1) = "f" & id
    Case "noh" : Set h = Nothing
  End Select
  If Err.Number <> 0 Then trace = trace & "E" & Err.Number
  Err.Clear
  If saved <> 0 Then Err.Raise saved
End Sub
Sub Place(target, part, id)
  If part = "-" Then
    target = id
  Else
    Set target = Mk(id, part)
  End If
End Sub
Sub Take(into, v)
  If IsObject(v) Then Set into = v Else into = v
End Sub
' Whether the end of the script releases the variable before the others: an object, or an array
' that holds an object or an array.
Function Releases(v)
  Dim item
  Releases = IsObject(v)
  If Releases Then Exit Function
  If Not IsArray(v) Then Exit Function
  For Each item In v
    If IsObject(item) Then
      Releases = True
    ElseIf IsArray(item) Then
      Releases = True
    End If
  Next
End Function
Sub Setup(spec)
  Dim parts, i, kind
  armed = False
  parts = Split(spec, ",")
  arr = Empty : x = Empty : held = Empty : hold = Empty : tmp = Empty : r = Empty : rd = Empty
  Set d = CreateObject("Scripting.Dictionary") : Set h = New Holder
  ReDim arr(3)
  For i = 0 To 3 : Place arr(i), parts(i), "a" & i : Next
  Place x, parts(4), "x"
  Place tmp, parts(5), "d0" : d.Add "k0", tmp
  Place tmp, parts(6), "d1" : d.Add "k1", tmp
  h.arr = Array(0, 0)
  Place tmp, parts(7), "h0"
  If IsObject(tmp) Then Set h.arr(0) = tmp Else h.arr(0) = tmp
  Place tmp, parts(8), "h1"
  If IsObject(tmp) Then Set h.arr(1) = tmp Else h.arr(1) = tmp
  tmp = Empty
  Set rd = MkReader("r", parts(9))
  kind = CInt(parts(10))
  Set b = NewBag(kind) : Set bh = New BagHolder : bh.Init kind
  barr = Array(NewBag(kind)) : Set bd = CreateObject("Scripting.Dictionary") : Set bd("x") = NewBag(kind)
  trace = "" : Err.Clear
  armed = True
End Sub
Function Show(v)
  If IsObject(v) Then
    If v Is Nothing Then
      Show = "Nothing"
    ElseIf TypeName(v) = "Dropper" Then
      Show = "D" & v.id
    Else
      Show = TypeName(v)
    End If
  ElseIf IsArray(v) Then
    Show = "array"
  ElseIf IsNull(v) Then
    Show = "Null"
  Else
    Show = TypeName(v) & ":" & CStr(v)
  End If
End Function
Function ShowArr(a)
  Dim n, i, s
  On Error Resume Next
  If IsObject(a) Then
    ShowArr = "(" & Show(a) & ")"
    Exit Function
  End If
  If Not IsArray(a) Then
    ShowArr = "(" & Show(a) & ")"
    Exit Function
  End If
  n = -2 : n = UBound(a)
  s = n & ":"
  For i = 0 To n : s = s & Show(a(i)) & "," : Next
  ShowArr = s
End Function
Function ShowDict(dd)
  Dim k, s
  If Not IsObject(dd) Then
    ShowDict = "(" & Show(dd) & ")"
  ElseIf dd Is Nothing Then
    ShowDict = "Nothing"
  Else
    For Each k In dd.Keys : s = s & k & "=" & Show(dd.Item(k)) & "," : Next
    ShowDict = s
  End If
End Function
Function State(number)
  Dim fields
  On Error Resume Next
  fields = "none" : fields = ShowArr(h.arr)
  State = Show(r) & "|" & number & "|" & trace & "|" & ShowArr(arr) & "|" & Show(x) & "|" & ShowDict(d) & "|" & fields & "|" & _
          b.log & "|" & bh.Logs & "|" & barr(0).log & "|" & bd("x").log
End Function
On Error Resume Next
)vbs";

class StoreMaker {
 public:
  explicit StoreMaker(unsigned seed) : random_(seed) {}

  // The places, objects and reader of one block: what each place holds ("-" a text, else a
  // Dropper with that action), the reader's action, and the kind of bag.
  std::string Spec() {
    std::string spec;
    for (int place = 0; place < 9; ++place) spec += Holding() + ",";
    return spec + Action() + "," + std::to_string(Pick(2));
  }

  // A store into an element, an item, a field's element or a variable.
  Forms Store() {
    static const char* const kPlaces[] = {"arr(0)", "arr(1)", "arr(2)", "arr(3)", "arr(4)", "h.arr(0)", "h.arr(1)",
                                          "h.arr(2)", "d(\"k0\")", "d(\"k1\")", "d(\"k9\")", "x"};
    const std::string place = kPlaces[Pick(12)];
    const bool is_set = Pick(2) == 0;
    std::string value;
    if (is_set) {
      static const char* const kObjects[] = {"Nothing", "rd", "Mk(\"n\", \"%\")"};
      value = Filled(kObjects[Pick(3)]);
    } else {
      static const char* const kValues[] = {"7", "\"s\"", "Empty", "rd", "rd"};
      value = kValues[Pick(5)];
    }
    const std::string set = is_set ? "Set " : "";
    const std::string fast = set + place + " = " + value;
    // The object stored through is held first; then the value is read; then the old value is
    // taken out, the store done, and the old value released. A value moves into an element or a
    // variable; an item of the Dictionary gets a copy of the call's argument, which lives until
    // the call is done, after the old item's release.
    const bool item = place[0] == 'd';
    std::string general;
    std::string target = place;
    if (item || place[0] == 'h') {
      general += std::string("Set hold = ") + place[0] + "\n";
      target = "hold" + place.substr(1);
    }
    std::string stored = value;
    if (item || (!is_set && value == "rd")) {
      general += set + "tmp = " + value + "\n";
      stored = "tmp";
    }
    general += "Take held, " + target + "\n" + set + target + " = " + stored + "\nheld = Empty\ntmp = Empty\nhold = Empty";
    return {fast, general};
  }

  // ReDim, Erase, RemoveAll, Remove and stores of a whole variable or field.
  Forms Release() {
    switch (Pick(10)) {
      case 0: return TakenOut("arr", "ReDim arr(" + std::to_string(Pick(6)) + ")");
      case 1: return TakenOut("arr", "ReDim Preserve arr(" + std::to_string(Pick(6)) + ")");
      case 2: return TakenOut("arr", "Erase arr");
      case 3: return TakenOut("arr", Pick(2) ? "arr = Empty" : "arr = Array(1)");
      case 4: return TakenOut("x", Pick(2) ? "x = Empty" : "Set x = Nothing");
      case 5: return Pick(2) ? TakenOut("d", "Set d = Nothing") : TakenOut("h", "Set h = Nothing");
      case 6: return {"h.arr = Empty", "Set hold = h\nTake held, hold.arr\nhold.arr = Empty\nheld = Empty\nhold = Empty"};
      case 7: return {"d.RemoveAll", "Set hold = d\nheld = hold.Items()\nhold.RemoveAll\nheld = Empty\nhold = Empty"};
      default: {
        static const char* const kKeys[] = {"\"k0\"", "\"k1\"", "\"k9\""};
        const std::string key = kKeys[Pick(3)];
        return {"d.Remove " + key,
                "Set hold = d\nIf hold.Exists(" + key + ") Then\nTake held, hold(" + key + ")\nEnd If\nhold.Remove " + key +
                    "\nheld = Empty\nhold = Empty"};
      }
    }
  }

  // obj(k) = v through a bag's default property, in every chain, against obj.Item(k) = v.
  Forms DefaultLet() {
    static const char* const kBags[] = {"b", "bh.fld", "bh.Prop", "barr(0)", "bd(\"x\")"};
    static const char* const kKeys[] = {"\"k\"", "1"};
    const std::string bag = kBags[Pick(5)];
    const std::string key = kKeys[Pick(2)];
    switch (Pick(4)) {
      case 0: return {"r = " + bag + "(" + key + ")", "r = " + bag + ".Item(" + key + ")"};
      case 1: {
        const std::string object = Filled("Mk(\"n\", \"%\")");
        return {"Set " + bag + "(" + key + ") = " + object, "Set " + bag + ".Item(" + key + ") = " + object};
      }
      default: {
        const std::string value = Pick(2) ? "rd" : "7";
        return {bag + "(" + key + ") = " + value, bag + ".Item(" + key + ") = " + value};
      }
    }
  }

  // A statement of any kind, as written.
  std::string Statement() {
    switch (Pick(3)) {
      case 0: return Store().fast;
      case 1: return Release().fast;
      default: return DefaultLet().fast;
    }
  }

  // Runs both forms from the same state and compares the states they leave.
  std::string Compare(int block, const Forms& forms) {
    const std::string number = std::to_string(block);
    const std::string spec = Spec();
    return "Setup \"" + spec + "\" : " + forms.fast + "\nfirst = State(Err.Number)\nSetup \"" + spec + "\"\n" + forms.general +
           "\nsecond = State(Err.Number)\nIf first <> second Then WScript.Echo \"" + number + ": \" & first & \" <> \" & second & \" in " +
           Escaped(forms.fast) + " with " + spec + "\"\n";
  }

  int Pick(int count) { return static_cast<int>(random_() % static_cast<unsigned>(count)); }

 private:
  std::string Action() {
    static const char* const kActions[] = {"",      "redim",     "grow",   "shrink", "erase", "empty", "store",
                                           "storeobj", "removeall", "remove", "add",    "dstore", "nod",  "setx",
                                           "emptyx", "field",     "fieldstore", "noh"};
    return kActions[Pick(18)];
  }

  std::string Holding() { return Pick(3) == 0 ? "-" : Action(); }

  // "%" in the text becomes an action.
  std::string Filled(std::string text) {
    const std::size_t mark = text.find('%');
    if (mark != std::string::npos) text.replace(mark, 1, Action());
    return text;
  }

  static Forms TakenOut(const std::string& variable, const std::string& statement) {
    return {statement, "Take held, " + variable + "\n" + statement + "\nheld = Empty"};
  }

  static std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char ch : text) escaped += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return escaped;
  }

  std::mt19937 random_;
};

TEST(TwoWaysTest, StoresReleaseTheOldValueOnceTheirContainerIsWhole) {
  StoreMaker maker(20261219);
  std::string program = kStoresPrelude;
  constexpr int kBlocks = 3000;
  for (int block = 0; block < kBlocks; ++block) {
    switch (block % 3) {
      case 0: program += maker.Compare(block, maker.Store()); break;
      case 1: program += maker.Compare(block, maker.Release()); break;
      default: program += maker.Compare(block, maker.DefaultLet()); break;
    }
  }
  program += "armed = False\nWScript.Echo \"done\"\n";
  const snippets::Outcome outcome = snippets::RunSnippet(program);
  // The first differences are enough to read.
  EXPECT_EQ(outcome.err.substr(0, 4000), "");
  EXPECT_EQ(outcome.out.substr(0, 4000), "done\r\n");
}

// The end of a script releases its variables as this teardown, written out, does: in the order
// they were declared, those that hold an object or an array of them, each emptied before what it
// held is released, round after round while a Class_Terminate gives one an object again; the
// host's objects stay until the end.
TEST(TwoWaysTest, TheEndOfAScriptReleasesAsItsTeardownWrittenOutDoes) {
  // The prelude's variables, in the order its Dim declares them.
  const std::string prelude = kStoresPrelude;
  const std::size_t dim = prelude.find("\nDim ") + 5;
  std::string teardown = "rounds = 0\nDo\nagain = False\n";
  std::size_t start = dim;
  for (std::size_t end = start; end <= prelude.find('\n', dim); ++end) {
    if (prelude[end] != ',' && prelude[end] != '\n') continue;
    const std::string name = prelude.substr(start, end - start);
    teardown += "If Releases(" + name + ") Then\nagain = True\nTake held, " + name + "\n" + name + " = Empty\nheld = Empty\nEnd If\n";
    start = end + 2;
  }
  teardown += "rounds = rounds + 1\nLoop While again And rounds < 16\n";
  StoreMaker maker(20261220);
  constexpr int kPrograms = 200;
  for (int index = 0; index < kPrograms; ++index) {
    std::string body = "Setup \"" + maker.Spec() + "\"\n";
    for (int count = 1 + maker.Pick(4); count > 0; --count) body += maker.Statement() + "\n";
    body += "WScript.Echo State(Err.Number)\nloud = True\n";
    const std::string written = prelude + body;
    const snippets::Outcome implicit = snippets::RunSnippet(written);
    const snippets::Outcome explicit_teardown = snippets::RunSnippet(written + teardown);
    SCOPED_TRACE(body);
    EXPECT_EQ(implicit.err, "");
    EXPECT_EQ(implicit.out, explicit_teardown.out);
    EXPECT_EQ(implicit.err, explicit_teardown.err);
  }
}

}  // namespace
}  // namespace pelmaris::script
