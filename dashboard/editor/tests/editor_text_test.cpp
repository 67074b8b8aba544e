// The line store, the edit contexts and undo.
#include "dashboard/editor/tests/editor_test_support.h"

namespace {

using Lines = std::vector<std::u16string>;

// Each row edits the text and then passes remembered positions through the matching context, which
// must move them as the text moved. A position at the insertion point stays, and one behind it
// shifts. A position inside a removed range goes to the range's start. A lone LF stays inside the
// line here, because InsertTextAt breaks only at CR LF and CR.
TEST_F(EditorTest, InsertAndRemoveMoveRememberedPositions) {
  struct Row {
    const char* name;
    Lines before;
    bool insert;
    SEditPos start, end;  // end: removal end (insertions ignore it)
    std::u16string text;
    Lines after;
    std::vector<std::pair<SEditPos, SEditPos>> moves;  // remembered position -> where it goes
  };
  const Row rows[] = {
      {"cr lf, lone cr, lone lf", {u""}, true, {0, 0}, {}, u"a\r\nb\rc\nd", {u"a", u"b", u"c\nd"}, {}},
      {"one character", {u"abcd"}, true, {2, 0}, {}, u"X", {u"abXcd"}, {{{2, 0}, {2, 0}}, {{3, 0}, {4, 0}}}},
      {"line break inside a line", {u"ab", u"", u"", u"", u"", u"x"}, true, {1, 0}, {}, u"1\r\n2",
       {u"a1", u"2b", u"", u"", u"", u"", u"x"}, {{{2, 0}, {2, 1}}, {{0, 5}, {0, 6}}}},
      {"removal over lines", {u"abc", u"def", u"ghi", u"x"}, false, {1, 0}, {1, 2}, u"", {u"ahi", u"x"},
       {{{2, 2}, {2, 0}}, {{0, 1}, {1, 0}}, {{0, 3}, {0, 1}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestEditor ed;
    std::u16string joined;
    for (std::size_t idx = 0; idx < row.before.size(); ++idx) joined += (idx ? u"\r\n" : u"") + row.before[idx];
    ed.InsertTextAt(0, 0, joined);
    std::vector<SEditPos> remembered;
    for (const auto& move : row.moves) remembered.push_back(move.first);
    SEditPos end;
    if (row.insert) {
      ASSERT_TRUE(ed.InsertTextAt(row.start.line, row.start.ch, row.text, &end));
      // The context needs the end that InsertTextAt reports. For "1\r\n2" put in at index 1 the
      // end is {1, 1}, so the old position {2, 0}, one character further on, becomes {2, 1}.
      const CInsertContext context(row.start, end);
      for (std::size_t idx = 0; idx < remembered.size(); ++idx) {
        context.AdjustPosition(remembered[idx]);
        EXPECT_EQ(remembered[idx], row.moves[idx].second);
      }
    } else {
      ASSERT_TRUE(ed.RemoveTextRange(row.start.line, row.start.ch, row.end.line, row.end.ch));
      // The removed range runs from {1, 0} to {1, 2}. Position {2, 2} is one character past its
      // end, so it lands one past the start, at {2, 0}.
      const CDeleteContext context(row.start, row.end);
      for (std::size_t idx = 0; idx < remembered.size(); ++idx) {
        context.AdjustPosition(remembered[idx]);
        EXPECT_EQ(remembered[idx], row.moves[idx].second);
      }
    }
    EXPECT_EQ(ed.Lines(), row.after);
  }
  TestEditor ed;
  SEditPos end;
  ed.InsertTextAt(0, 0, u"a\r\nb\rc\nd", &end);
  EXPECT_EQ(end, (SEditPos{3, 2}));
}

// The edits go straight to the text store, yet the cursor and selection follow. Two lines inserted
// above push them down by two, and removing the first three lines brings them up by three, with
// the character index unchanged.
TEST_F(EditorTest, EditsMoveCursorSelectionAndTopLine) {
  TestEditor ed;
  ed.Load(u"abc\ndef\nghi");
  ed.SetSelectionRange({1, 1}, {2, 2});
  ed.SetCursorPosition({2, 2});
  ed.InsertTextAt(0, 0, u"x\r\ny\r\n");
  EXPECT_EQ(ed.SelStart(), (SEditPos{1, 3}));
  EXPECT_EQ(ed.Cursor(), (SEditPos{2, 4}));
  ed.RemoveTextRange(0, 0, 3, 0);
  EXPECT_EQ(ed.SelStart(), (SEditPos{1, 0}));
  EXPECT_EQ(ed.Cursor(), (SEditPos{2, 1}));
}

// Capacities are multiples of 16. AddLine leaves room for one more unit than the text, so 15 units
// get 16 but 16 units get 32, while AppendToLine may fill a line to the last unit and grows only
// with the 17th. A length of -1 takes the text's own length, and a position of -1 adds at the end.
TEST_F(EditorTest, LineCapacityGrowsInSixteens) {
  CEditorText text;
  text.AddLine(u"123456789012345", -1, -1);
  EXPECT_EQ(text.Line(0).capacity, 16);
  text.AppendToLine(0, u"x", 1);
  EXPECT_EQ(text.Line(0).length, 16);
  EXPECT_EQ(text.Line(0).capacity, 16);
  text.AppendToLine(0, u"y", 1);
  EXPECT_EQ(text.Line(0).capacity, 32);
  text.AddLine(u"1234567890123456", 16, -1);
  EXPECT_EQ(text.Line(1).capacity, 32);
  // A null text makes an empty line, here put in front of the others, and it still gets the first
  // 16 units.
  text.AddLine(nullptr, -1, 0);
  EXPECT_EQ(text.Line(0).capacity, 16);
  EXPECT_EQ(text.LineCount(), 3);
  EXPECT_THROW(text.Line(3), std::out_of_range);
}

TEST_F(EditorTest, CopyJoinsLinesWithCrLfAndOutsideTextBreaksAtLf) {
  TestEditor ed;
  ed.Load(u"a\r\n\r\nb");
  EXPECT_EQ(ed.All(), u"a\r\n\r\nb");
  CString part;
  ed.CopyTextRange(0, 1, 2, 0, part);
  EXPECT_EQ(part.Str(), u"\r\n\r\n");
  EXPECT_EQ(LinesFromOutside(u"x\ny\r\nz\n").Str(), u"x\r\ny\r\nz\r\n");
  EXPECT_EQ(LinesToOutside(u"x\r\ny").Str(), u"x\ny");
  TestEditor pasted;
  pasted.Load(u"SELECT x\nFROM y\n");
  EXPECT_EQ(pasted.Lines(), (Lines{u"SELECT x", u"FROM y", u""}));
}

// A blank begins a new undo group, so "ab c" is undone as " c" and then "ab".
TEST_F(EditorTest, TypedRunsUndoAsGroupsAndKeepTheInitialText) {
  TestEditor ed(false);
  ed.Type(u"ab c");
  EXPECT_EQ(ed.All(), u"ab c");
  ed.Run(ID_EDIT_UNDO);
  EXPECT_EQ(ed.All(), u"ab");
  ed.Run(ID_EDIT_UNDO);
  EXPECT_EQ(ed.All(), u"");
  ed.Run(ID_EDIT_REDO);
  EXPECT_EQ(ed.All(), u"ab");

  // The initial text is a group of its own, so typing after it is never merged into it. After one
  // Undo, the next step back is that initial insertion, and its caption names no particular
  // action.
  TestEditor dialog(false);
  dialog.Load(u"<html>");
  dialog.Place(6, 0);
  dialog.Type(u"word");
  dialog.Run(ID_EDIT_UNDO);
  EXPECT_EQ(dialog.All(), u"<html>") << "the first Undo keeps the initial text";
  RecordedCmdUI undo(ID_EDIT_UNDO), redo(ID_EDIT_REDO);
  dialog.OnUpdateCommand(undo);
  dialog.OnUpdateCommand(redo);
  EXPECT_EQ(undo.text->Str(), u"&Undo Action\tCtrl+Z");
  EXPECT_EQ(redo.text->Str(), u"&Redo Typing\tCtrl+Y");
  dialog.Type(u"x");
  dialog.OnUpdateCommand(redo);
  EXPECT_FALSE(*redo.enabled) << "a new edit discards the redo records";
  EXPECT_EQ(redo.text->Str(), u"&Redo\tCtrl+Y");
}

// Enter records the line break as typing and the copied tabs as a second group, so the first Undo
// takes away only the tabs and leaves the new empty line.
TEST_F(EditorTest, EnterAfterTabsAutoIndentsAsItsOwnGroup) {
  TestEditor ed;
  ed.Load(u"\t\tx");
  ed.Place(3, 0);
  ed.Type(u"\n");
  EXPECT_EQ(ed.Lines(), (Lines{u"\t\tx", u"\t\t"}));
  RecordedCmdUI undo(ID_EDIT_UNDO);
  ed.OnUpdateCommand(undo);
  EXPECT_EQ(undo.text->Str(), u"&Undo Auto Indent\tCtrl+Z");
  ed.Run(ID_EDIT_UNDO);
  EXPECT_EQ(ed.Lines(), (Lines{u"\t\tx", u""}));
  ed.OnUpdateCommand(undo);
  EXPECT_EQ(undo.text->Str(), u"&Undo Typing\tCtrl+Z");
  ed.Run(ID_EDIT_UNDO);
  EXPECT_EQ(ed.Lines(), (Lines{u"\t\tx"}));
  // With no next line to move to, Enter must insert the break even in overwrite mode.
  ed.Run(ID_EDIT_SWITCH_OVRMODE);
  ed.Place(3, 0);
  ed.Type(u"\n");
  EXPECT_EQ(ed.Lines(), (Lines{u"\t\tx", u""})) << "overwrite Enter on the last line inserts the break, no indent";
}

TEST_F(EditorTest, UndoListKeepsItsLimitByWholeGroups) {
  TestEditor ed;
  for (int idx = 0; idx < 1100; ++idx) {
    ed.InsertWithUndo(0, 0, u"x", kActionTyping);
    ASSERT_LE(ed.UndoRecords().size(), 1024u);
  }
  EXPECT_EQ(ed.UndoRecords().size(), 1024u);
  // The oldest record left must begin a group; otherwise the last Undo would reverse only part of
  // an edit.
  EXPECT_TRUE(ed.UndoRecords().front().flags & kUndoGroupStart);

  // A block indent over more lines than the limit stays one group: undone and redone whole.
  TestEditor big;
  // The indent adds one record for each of the 1500 lines, and the empty last line gets none. The
  // group stays whole above the limit of 1024, and only the older record of the loading is
  // dropped, so a second Undo finds nothing.
  std::u16string text;
  for (int idx = 0; idx < 1500; ++idx) text += u"line\r\n";
  big.Load(text);
  big.SetSelectionRange({0, 0}, big.TextEnd());
  big.Run(ID_EDIT_TAB);
  EXPECT_EQ(big.LineText(1499), u"\tline");
  EXPECT_EQ(big.UndoRecords().size(), 1500u) << "the older group went, the open one is never cut";
  big.Run(ID_EDIT_UNDO);
  EXPECT_EQ(big.All(), text);
  big.Run(ID_EDIT_UNDO);  // nothing left: stays inside the list
  EXPECT_EQ(big.All(), text);
  big.Run(ID_EDIT_REDO);
  big.Run(ID_EDIT_REDO);
  EXPECT_EQ(big.LineText(1499), u"\tline");
  big.Place(0, 0);
  big.Type(u"y");
  EXPECT_LE(big.UndoRecords().size(), 1024u) << "the oversized group goes whole when the next one starts";
}

// The first row's replacement contains the searched text, so the search must go on behind what it
// inserted or it would never end. An empty search text changes nothing.
TEST_F(EditorTest, ReplaceAllIgnoresCaseAndTerminates) {
  struct Row {
    std::u16string text, find, replacement, expected;
  };
  const Row rows[] = {
      {u"abab", u"ab", u"xaby", u"xabyxaby"},
      {u"select SELECT\r\nSeLeCt", u"select", u"X", u"X X\r\nX"},
      {u"images/logo.gif IMAGES/LOGO.GIF", u"images/logo.gif", u"logo.gif", u"logo.gif logo.gif"},
      {u"abc", u"", u"z", u"abc"},
  };
  for (const Row& row : rows) {
    TestEditor ed;
    ed.Load(row.text);
    ed.ReplaceAllText(row.find, row.replacement);
    EXPECT_EQ(ed.All(), row.expected);
  }
  // Each replacement removes and then inserts, each as its own group. From "xx" the first Undo
  // takes out the second x, and the next brings its "ab" back.
  TestEditor ed;
  ed.Load(u"abab");
  ed.ReplaceAllText(u"ab", u"x");
  ed.Run(ID_EDIT_UNDO);
  ed.Run(ID_EDIT_UNDO);
  EXPECT_EQ(ed.All(), u"xab") << "each replacement is two groups";
}

// One character and two lines are both pasted as one undo step, and Redo must give exactly the
// text the paste gave. The clipboard holds LF, so the expected text goes through LinesFromOutside.
TEST_F(EditorTest, PasteStoresAndRestoresExactText) {
  for (std::u16string text : {u"q", u"two\nlines"}) {
    TestEditor ed;
    ed.host.SetClipboard(CString(text), nullptr);
    ed.Load(u"ab");
    ed.Place(1, 0);
    ed.Run(ID_EDIT_PASTE);
    const std::u16string pasted = ed.All();
    EXPECT_EQ(pasted, u"a" + LinesFromOutside(text).Str() + u"b");
    ed.Run(ID_EDIT_UNDO);
    EXPECT_EQ(ed.All(), u"ab");
    ed.Run(ID_EDIT_REDO);
    EXPECT_EQ(ed.All(), pasted);
  }
  // The memory host has never been given a text, so it reports none.
  TestEditor empty;
  empty.Load(u"abc");
  empty.SetSelectionRange({1, 0}, {2, 0});
  empty.Run(ID_EDIT_PASTE);
  EXPECT_EQ(empty.All(), u"ac") << "a clipboard without text only removes the selection";
}

}  // namespace
