// What a store or a release holds while script code runs inside it: an object's default member
// read by a store, a Class_Terminate run by a release, either changing the array, Dictionary or
// variable the store or release works on; long chains of objects; the end of a script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/tests/script_snippets.h"

namespace pelmaris::script {
namespace {

using namespace snippets;

// The value is read, its default member included, before the element is found: a default member
// that resizes the array leaves the store to the array as it is then.
TEST(ReleaseTest, AStoreReadsTheValueBeforeItFindsTheElement) {
  RunTable({
      {"Class P : Public Default Property Get V\n"
       "  ReDim arr(0) : other = Array(\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", \"h\") : V = \"stored\"\n"
       "End Property : End Class\n"
       "Dim arr, other, p : arr = Array(0, 1, 2, 3, 4, 5, 6, 7) : Set p = New P\n"
       "On Error Resume Next\n"
       "arr(5) = p : WScript.Echo Err.Number, UBound(arr), Join(other, \",\") : Err.Clear\n"
       "arr = Array(0, 1) : arr(0) = p : WScript.Echo Err.Number, UBound(arr), arr(0)",
       "9 0 a,b,c,d,e,f,g,h|0 0 stored"},
      {"Class P : Public Default Property Get V : ReDim m(0, 0) : other = Array(1, 2, 3, 4, 5, 6) : V = \"stored\" : End Property : End Class\n"
       "Dim m, other, p : ReDim m(2, 3) : Set p = New P\n"
       "On Error Resume Next\n"
       "m(1, 2) = p : WScript.Echo Err.Number, UBound(m, 1), UBound(m, 2), Join(other, \",\") : Err.Clear\n"
       "m(0, 0) = p : WScript.Echo Err.Number, m(0, 0)",
       "9 0 0 1,2,3,4,5,6|0 stored"},
      // A default member that gives the variable another array: the element of that one.
      {"Class P : Public Default Property Get V : arr = Array(\"x\", \"y\") : V = \"z\" : End Property : End Class\n"
       "arr = Array(1, 2, 3) : Set p = New P : arr(1) = p : WScript.Echo Join(arr, \",\")",
       "x,z"},
      // A field the same.
      {"Class H : Public a : End Class\n"
       "Class P : Public Default Property Get V : h.a = Array(\"x\", \"y\") : V = \"z\" : End Property : End Class\n"
       "Set h = New H : h.a = Array(1, 2, 3) : Set p = New P : h.a(1) = p : WScript.Echo Join(h.a, \",\")",
       "x,z"},
  });
}

constexpr const char* kTerminates = R"(Class T
  Public id, act
  Private Sub Class_Terminate
    On Error Resume Next
    Execute act
    WScript.Echo "term " & id & " " & Err.Number
  End Sub
End Class
Function Mk(id, act) : Set Mk = New T : Mk.id = id : Mk.act = act : End Function
)";

// Scripts that begin with kTerminates, each with the lines it echoes joined by "|".
struct TerminateCase {
  std::string script;
  const char* output;
};

void RunWithTerminates(const std::vector<TerminateCase>& cases) {
  for (const TerminateCase& row : cases) {
    SCOPED_TRACE(row.script);
    const Outcome outcome = RunSnippet(kTerminates + row.script);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(Lines(outcome.out), row.output);
  }
}

// An old value is released only once the array, Dictionary or variable it leaves is whole again:
// its Class_Terminate sees the store or removal done, and may change the container itself.
TEST(ReleaseTest, AnOldValueIsReleasedOnceItsContainerIsWhole) {
  RunWithTerminates({
      // A removed element whose Terminate grows the array again.
      {"arr = Array(0, 1, 2, 3, 4, 5, 6, 7) : Set arr(5) = Mk(\"a\", \"ReDim Preserve arr(20)\")\n"
       "ReDim Preserve arr(1) : WScript.Echo UBound(arr), arr(1)",
       "term a 0|20 1"},
      {"arr = Array(0, 1, 2) : Set arr(1) = Mk(\"a\", \"WScript.Echo UBound(arr), IsEmpty(arr(0))\")\n"
       "ReDim arr(4) : WScript.Echo UBound(arr)",
       "4 True|term a 0|4"},
      // An overwritten element whose Terminate replaces the array: the store was done before.
      {"arr = Array(0, 1, 2, 3, 4, 5, 6, 7) : Set arr(5) = Mk(\"a\", \"WScript.Echo arr(5) : ReDim arr(0)\")\n"
       "arr(5) = \"new\" : other = Array(1, 2, 3, 4, 5, 6, 7, 8) : WScript.Echo UBound(arr), IsEmpty(arr(0)), Join(other, \",\")",
       "new|term a 0|0 True 1,2,3,4,5,6,7,8"},
      {"arr = Array(0, 1, 2) : Set arr(1) = Mk(\"a\", \"WScript.Echo TypeName(arr(1)) : arr = Empty\")\n"
       "Set arr(1) = Nothing : WScript.Echo IsEmpty(arr)",
       "Nothing|term a 0|True"},
      {"Dim arr : arr = Array(0, 1, 2) : Set arr(1) = Mk(\"a\", \"WScript.Echo IsEmpty(arr) : arr = Array(9)\")\n"
       "arr = Empty : WScript.Echo Join(arr, \",\")",
       "True|term a 0|9"},
      {"Class H : Public a : End Class\nSet h = New H : h.a = Array(0, 1, 2)\n"
       "Set h.a(1) = Mk(\"a\", \"WScript.Echo h.a(1) : h.a = Array(7)\")\n"
       "h.a(1) = \"new\" : WScript.Echo Join(h.a, \",\")",
       "new|term a 0|7"},
      // Erase empties the elements before they are released.
      {"arr = Array(0, 1) : Set arr(1) = Mk(\"a\", \"WScript.Echo IsArray(arr) : v = arr(1)\") : Erase arr",
       "True|term a 9"},
      {"Dim fixed(2) : Set fixed(1) = Mk(\"a\", \"WScript.Echo IsEmpty(fixed(1)), UBound(fixed)\") : Erase fixed",
       "True 2|term a 0"},
      // Dictionary: RemoveAll, Remove and a store release what they took out last.
      {"Set d = CreateObject(\"Scripting.Dictionary\")\n"
       "d.Add \"a\", Mk(\"a\", \"d.RemoveAll : WScript.Echo d.Count\") : d.Add \"b\", Mk(\"b\", \"d.RemoveAll : d.Add \"\"c\"\", 1\")\n"
       "d.RemoveAll : WScript.Echo d.Count, Join(d.Keys, \",\")",
       "0|term a 0|term b 0|1 c"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\n"
       "d.Add \"a\", Mk(\"a\", \"WScript.Echo d.Exists(\"\"a\"\"), d.Count : d.RemoveAll\") : d.Add \"b\", 2\n"
       "d.Remove \"a\" : WScript.Echo d.Count",
       "False 1|term a 0|0"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\n"
       "d.Add \"k\", Mk(\"a\", \"WScript.Echo d(\"\"k\"\") : d.RemoveAll\") : d.Add \"j\", 2\n"
       "d(\"k\") = \"new\" : WScript.Echo d.Count",
       "new|term a 0|0"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\n"
       "d.Add Mk(\"key\", \"WScript.Echo d.Exists(\"\"k\"\") : d.RemoveAll\"), 1\n"
       "d.Key(d.Keys()(0)) = \"k\" : WScript.Echo d.Count",
       "True|term key 0|0"},
      // A Terminate that gives its own variable a new object: the variable keeps it, and the new
      // object is released in turn at the end.
      {"Set x = Mk(\"first\", \"If n < 1 Then Set x = Mk(\"\"second\"\", \"\"\"\") : n = 1\")\n"
       "Set x = Nothing : WScript.Echo x.id",
       "term first 0|second|term second 0"},
  });
}

// The end of a script releases its own variables first, each emptied before what it held goes,
// then the host's objects: a Class_Terminate may still write with WScript.Echo, read the texts
// and numbers of the script, and finds the variables released before it Empty.
TEST(ReleaseTest, TheEndOfAScriptReleasesItsVariablesBeforeTheHostsObjects) {
  RunWithTerminates({
      {"Dim count : count = 10\nSet x = Mk(\"x\", \"count = count + 1 : WScript.Echo count\") : WScript.Echo \"last\"",
       "last|11|term x 0"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\n"
       "d.Add \"a\", Mk(\"a\", \"d.Add \"\"t\"\", 1\") : d.Add \"b\", Mk(\"b\", \"WScript.Echo IsEmpty(d)\") : WScript.Echo \"last\"",
       "last|term a 424|True|term b 0"},
      {"arr = Array(Mk(\"a\", \"WScript.Echo IsEmpty(arr), TypeName(y)\"), 1) : Set y = Mk(\"y\", \"\")",
       "True T|term a 0|term y 0"},
      // A Terminate that gives a variable released before it an object: that goes in another round.
      {"Dim z\nSet x = Mk(\"x\", \"Set z = Mk(\"\"z\"\", \"\"\"\")\")", "term x 0|term z 0"},
  });
}

// A chain of a million objects, each holding the next, is released one object after the other:
// no deep recursion, and every Class_Terminate runs.
TEST(ReleaseTest, ALongChainIsReleasedWithoutRecursionAndEveryTerminateRuns) {
  const Outcome fields = RunSnippet(
      "Dim count, head, n, i : Set head = Nothing\n"
      "Class Node : Public nxt : Private Sub Class_Terminate : count = count + 1 : End Sub : End Class\n"
      "For i = 1 To 1000000 : Set n = New Node : Set n.nxt = head : Set head = n : Next\n"
      "Set n = Nothing : Set head = Nothing : WScript.Echo count");
  EXPECT_EQ(fields.err, "");
  EXPECT_EQ(fields.out, "1000000\r\n");
  // Through arrays and Dictionaries, released at the end of a procedure and of the script.
  const Outcome containers = RunSnippet(
      "Dim count, head\n"
      "Class Node : Public nxt : Private Sub Class_Terminate : count = count + 1 : End Sub : End Class\n"
      "Sub Build : Dim n, i, local : For i = 1 To 100000 : Set n = New Node : n.nxt = Array(local) : local = Array(n) : Next : End Sub\n"
      "Build : WScript.Echo count\n"
      "Set head = CreateObject(\"Scripting.Dictionary\")\n"
      "For i = 1 To 100000 : Set n = New Node : Set n.nxt = head : Set head = CreateObject(\"Scripting.Dictionary\") : head.Add i, n : Next\n"
      "Set n = Nothing : count = 0 : Set head = Nothing : WScript.Echo count\n"
      // One more left to the end of the script.
      "For i = 1 To 100000 : Set n = New Node : n.nxt = Array(head) : Set head = n : Next");
  EXPECT_EQ(containers.err, "");
  EXPECT_EQ(containers.out, "100000\r\n100000\r\n");
}

// However deep the objects hold each other, their Class_Terminates run in the order nested
// releases take: an object's own first, then what its first field holds, all of it, then the
// next field's.
TEST(ReleaseTest, DeepReleasesKeepTheOrderOfNestedOnes) {
  std::string expected;
  for (int depth = 0; depth < 100; ++depth) expected += "n" + std::to_string(depth) + " ";
  for (int depth = 99; depth >= 0; --depth) expected += "l" + std::to_string(depth) + " ";
  RunTable({
      {"Dim order, root, node, i\n"
       "Class N : Public id, a, b : Private Sub Class_Terminate : order = order & id & \" \" : End Sub : End Class\n"
       "Set root = New N : root.id = \"n0\" : Set node = root\n"
       "For i = 1 To 99 : Set node.a = New N : node.a.id = \"n\" & i : node.b = Array(New N) : node.b(0).id = \"l\" & (i - 1) : Set node = node.a : Next\n"
       "node.b = Array(New N) : node.b(0).id = \"l99\" : Set node = Nothing\n"
       "Set root = Nothing : WScript.Echo order",
       expected.c_str()},
  });
}

// obj(args) = v assigns through the default member's Property Let, Set obj(args) = o through its
// Property Set, whichever procedure of that name says Default, and through every chain.
TEST(ReleaseTest, AnIndexedObjectAssignsThroughItsDefaultProperty) {
  RunTable({
      {R"(Class Bag
  Private d
  Private Sub Class_Initialize : Set d = CreateObject("Scripting.Dictionary") : End Sub
  Public Default Property Get Item(k)
    If IsObject(d(k)) Then Set Item = d(k) Else Item = d(k)
  End Property
  Public Property Let Item(k, v) : d(k) = v : End Property
  Public Property Set Item(k, v) : Set d(k) = v : End Property
End Class
Class LetBag
  Private d
  Private Sub Class_Initialize : Set d = CreateObject("Scripting.Dictionary") : End Sub
  Public Property Get Item(k) : Item = d(k) : End Property
  Public Default Property Let Item(k, v) : d(k) = v & "!" : End Property
End Class
Class H
  Public fld
  Private inner
  Private Sub Class_Initialize : Set fld = New Bag : Set inner = New Bag : End Sub
  Public Property Get Prop : Set Prop = inner : End Property
End Class
Set b = New Bag : b.Item("a") = 1 : b("b") = 2 : Set b("c") = New LetBag
WScript.Echo b("a"), b("b"), TypeName(b.Item("c"))
Set h = New H : h.fld("k") = 3 : h.Prop("k") = 4
WScript.Echo h.fld("k"), h.Prop("k")
arr = Array(New Bag) : arr(0)("k") = 5 : WScript.Echo arr(0)("k")
Set d = CreateObject("Scripting.Dictionary") : Set d("x") = New Bag : d("x")("k") = 6 : WScript.Echo d("x")("k")
Set c = New LetBag : c("z") = 7 : WScript.Echo c.Item("z"), c("z"))",
       "1 2 LetBag|3 4|5|6|7! 7!"},
  });
  const Outcome no_let = RunSnippet("Class G : Public Default Property Get V(k) : V = k : End Property : End Class\nSet g = New G : g(1) = 2");
  EXPECT_NE(no_let.err.find("Object doesn't support this property or method"), std::string::npos) << no_let.err;
}

}  // namespace
}  // namespace pelmaris::script
