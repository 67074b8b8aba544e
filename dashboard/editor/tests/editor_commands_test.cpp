// Keyboard commands, typing, message 0x402, mouse selection, drops and the HTML copy.
#include "dashboard/editor/tests/editor_test_support.h"

namespace {

using Lines = std::vector<std::u16string>;

// Home goes to the first character that is not blank, and to column 0 when the caret already
// stands there or the line holds only blanks. Shift+Tab without a selection only moves the caret
// back to the previous tab stop. In "\tabc" the caret at 2 is in column 5, so the stop at column 4
// is index 1.
TEST_F(EditorTest, HomeShiftTabAndTabMoveByTabStops) {
  struct Row {
    std::u16string line;
    int ch;
    UINT command;
    int expected_ch;
  };
  const Row rows[] = {
      {u"  abc", 5, ID_EDIT_HOME, 2}, {u"  abc", 2, ID_EDIT_HOME, 0}, {u"  abc", 0, ID_EDIT_HOME, 2},
      {u"   ", 3, ID_EDIT_HOME, 0},  {u"abcdefghij", 8, ID_EDIT_UNTAB, 4}, {u"abcdefghij", 6, ID_EDIT_UNTAB, 4},
      {u"abc", 0, ID_EDIT_UNTAB, 0}, {u"\tabc", 2, ID_EDIT_UNTAB, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(CString(row.line).ToUtf8()) + " " + std::to_string(row.ch));
    TestEditor ed;
    ed.Load(row.line);
    ed.Place(row.ch, 0);
    ed.Run(row.command);
    EXPECT_EQ(ed.Cursor().ch, row.expected_ch);
    // The text must stay as loaded: without a selection these commands move the caret and edit
    // nothing.
    EXPECT_EQ(ed.All(), row.line);
  }
  // The value is written before the editor is built, so that the editor starts with it. From
  // column 5 the next stop is 8, hence three spaces and not four.
  pelmaris::core::WriteProfileInt(u"Options", u"InsertSpaces", 1);
  TestEditor spaces;
  spaces.Load(u"abcde");
  spaces.Place(5, 0);
  spaces.Run(ID_EDIT_TAB);
  EXPECT_EQ(spaces.All(), u"abcde   ");
}

TEST_F(EditorTest, BlockIndentAndUnindentCoverTheSelectedLines) {
  TestEditor ed;
  ed.Load(u"l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6");
  ed.SetSelectionRange({2, 3}, {0, 6});
  ed.Run(ID_EDIT_TAB);
  EXPECT_EQ(ed.Lines(), (Lines{u"l0", u"l1", u"l2", u"\tl3", u"\tl4", u"\tl5", u"l6"}));
  EXPECT_EQ(ed.OrderedSelStart(), (SEditPos{0, 3}));
  EXPECT_EQ(ed.OrderedSelEnd(), (SEditPos{0, 6}));
  ed.Run(ID_EDIT_UNTAB);
  EXPECT_EQ(ed.All(), u"l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6");

  // Unindent removes one tab stop's width, not one character. In the first line two spaces and the
  // tab together fill columns 0 to 3 and go as one, while the second line loses four of its six
  // spaces. One Undo restores both lines.
  TestEditor mixed;
  mixed.Load(u"  \tx\r\n      y\r\n");
  mixed.SetSelectionRange({0, 0}, {0, 2});
  mixed.Run(ID_EDIT_UNINDENT);
  EXPECT_EQ(mixed.Lines(), (Lines{u"x", u"  y", u""}));
  mixed.Run(ID_EDIT_UNDO);
  EXPECT_EQ(mixed.Lines(), (Lines{u"  \tx", u"      y", u""}));
}

// A word delete takes a blank together with the word after it ("abc def" at 3 leaves "abc"), but
// stops before punctuation. At a line's end or start the deletes join the two lines, at the edges
// of the text they do nothing, and a surrogate pair goes as a whole.
TEST_F(EditorTest, DeleteCommandsAtEdgesAndWordDeletes) {
  struct Row {
    std::u16string text;
    SEditPos cursor;
    UINT command;
    std::u16string expected;
  };
  const Row rows[] = {
      {u"a.b", {0, 0}, ID_EDIT_DELETE_WORD, u".b"},
      {u"abc def", {3, 0}, ID_EDIT_DELETE_WORD, u"abc"},
      {u"ab\r\ncd", {2, 0}, ID_EDIT_DELETE_WORD, u"abcd"},
      {u"abc def", {7, 0}, ID_EDIT_DELETE_WORD_BACK, u"abc "},
      {u"ab\r\ncd", {0, 1}, ID_EDIT_BACKSPACE, u"abcd"},
      {u"ab", {2, 0}, ID_EDIT_DELETE_CHAR, u"ab"},
      {u"ab", {0, 0}, ID_EDIT_BACKSPACE, u"ab"},
      {u"ab", {0, 0}, ID_EDIT_DELETE_WORD_BACK, u"ab"},
      {u"a\U0001F600b", {3, 0}, ID_EDIT_BACKSPACE, u"ab"},
      {u"a\U0001F600b", {1, 0}, ID_EDIT_DELETE_CHAR, u"ab"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(CString(row.text).ToUtf8()) + " " + std::to_string(row.command));
    TestEditor ed;
    ed.Load(row.text);
    // Counted after Load, whose own insertion is already a record, so the comparison below sees
    // only what the command added.
    const std::size_t records = ed.UndoRecords().size();
    ed.Place(row.cursor.ch, row.cursor.line);
    ed.Run(row.command);
    EXPECT_EQ(ed.All(), row.expected);
    if (row.expected == row.text) {
      EXPECT_EQ(ed.UndoRecords().size(), records) << "no change, no undo step";
    }
  }
}

// The text has four code units: a, the pair at 1 and 2, and b at 3. The caret may stand at 1 or 3
// but not at 2, where the text would be cut inside a character.
TEST_F(EditorTest, SurrogatePairsMoveAsOneCharacter) {
  TestEditor ed;
  ed.Load(u"a\U0001F600b");
  ed.Place(1, 0);
  ed.Run(ID_EDIT_CHAR_RIGHT);
  EXPECT_EQ(ed.Cursor().ch, 3);
  ed.Run(ID_EDIT_CHAR_LEFT);
  EXPECT_EQ(ed.Cursor().ch, 1);
  ed.Run(ID_EDIT_SWITCH_OVRMODE);
  ed.Type(u"x");
  EXPECT_EQ(ed.All(), u"axb") << "overwrite replaces the whole pair";
  // The character arrives as one code point above 0xFFFF and has to be stored as two code units.
  // Overwrite mode is still on and the caret is at 2, so it replaces the b.
  ed.OnChar(U'\U0001F601');
  EXPECT_EQ(ed.LineText(0), u"ax\U0001F601");
  EXPECT_EQ(ed.PositionFromPoint(kMarginWidth + 2 * 8 + 3, 0).ch, 2) << "a hit never lands between the halves";
}

// In overwrite mode a typed character replaces the one at the caret, and Enter goes to the start
// of the next line without inserting a break, so the line count stays 3.
TEST_F(EditorTest, OverwriteModeAndCompletionMessage) {
  TestEditor ed;
  ed.Load(u"abc\r\ndef\r\nghi");
  ed.Run(ID_EDIT_SWITCH_OVRMODE);
  ed.Place(1, 0);
  ed.Type(u"x");
  EXPECT_EQ(ed.LineText(0), u"axc");
  ed.Place(1, 1);
  ed.OnEnter();
  EXPECT_EQ(ed.Cursor(), (SEditPos{0, 2}));
  EXPECT_EQ(ed.LineCount(), 3);

  // The second argument is the number of characters before the caret that the completion replaces.
  // Removal and insertion are separate undo steps, so the first Undo leaves an empty line and the
  // second brings "sel" back. A null text leaves the line alone, even with a count of 1.
  TestEditor completion;
  completion.Load(u"sel");
  completion.Place(3, 0);
  completion.InsertCompletion(u"SELECT", 3);
  EXPECT_EQ(completion.All(), u"SELECT");
  completion.Run(ID_EDIT_UNDO);
  EXPECT_EQ(completion.All(), u"");
  completion.Run(ID_EDIT_UNDO);
  EXPECT_EQ(completion.All(), u"sel");
  completion.InsertCompletion(nullptr, 1);
  EXPECT_EQ(completion.All(), u"sel");
  completion.Place(3, 0);
  completion.InsertCompletion(u"\nx", 0);
  EXPECT_EQ(completion.LineCount(), 2) << "an outside LF breaks the line";

  TestEditor alt;
  alt.Type(u"ab");
  ASSERT_TRUE(alt.OnCommand(ID_EDIT_UNDO));
  EXPECT_EQ(alt.All(), u"");
}

TEST_F(EditorTest, MouseSelectsCharactersWordsAndLines) {
  TestEditor ed;
  ed.Load(u"one UnitSales two\r\nsecond\r\nthird");
  const int y0 = 4, y1 = 20, y2 = 36;
  auto x_of = [](int ch) { return kMarginWidth + ch * 8; };
  // Margin click: the clicked line with its line break; on the last line up to its end.
  EXPECT_TRUE(ed.OnLButtonDown(3, y1, false, false));
  ed.OnLButtonUp(3, y1);
  EXPECT_EQ(ed.OrderedSelStart(), (SEditPos{0, 1}));
  EXPECT_EQ(ed.OrderedSelEnd(), (SEditPos{0, 2}));
  ed.OnLButtonDown(3, y2, false, false);
  ed.OnLButtonUp(3, y2);
  EXPECT_EQ(ed.OrderedSelEnd(), (SEditPos{5, 2}));
  ed.OnLButtonDown(3, y0, false, true);
  EXPECT_EQ(ed.OrderedSelEnd(), ed.TextEnd()) << "Ctrl+click in the margin selects all";
  // Drag across lines in the text.
  ed.Place(0, 1);
  // Place has just dropped the selection of the whole text. Without that, this press would land
  // inside a selection and prepare a drag instead of starting a new selection.
  ed.OnLButtonDown(x_of(1), y0, false, false);
  ed.OnMouseMove(x_of(2), y2);
  ed.OnLButtonUp(x_of(2), y2);
  EXPECT_EQ(ed.OrderedSelStart(), (SEditPos{1, 0}));
  EXPECT_EQ(ed.OrderedSelEnd(), (SEditPos{2, 2}));
  // Double click selects the word, a drag extends by words.
  ed.Place(0, 1);
  // Index 8 lies in UnitSales, which spans 4 to 13. Moving on to index 15, inside "two", takes
  // that word up to its end at 17.
  EXPECT_TRUE(ed.OnLButtonDblClk(x_of(8), y0));
  EXPECT_EQ(ed.OrderedSelStart(), (SEditPos{4, 0}));
  EXPECT_EQ(ed.OrderedSelEnd(), (SEditPos{13, 0}));
  ed.OnMouseMove(x_of(15), y0);
  ed.OnLButtonUp(x_of(15), y0);
  EXPECT_EQ(ed.OrderedSelEnd(), (SEditPos{17, 0}));
  // The selection timer scrolls 1 line per tick near the window, 3 further away.
  TestEditor tall;
  std::u16string text;
  for (int idx = 0; idx < 50; ++idx) text += u"line\r\n";
  tall.Load(text);
  tall.Place(0, 0);
  tall.OnLButtonDown(x_of(1), 4, false, false);
  tall.OnSelectionTimer(x_of(1), 170, 400, 160);
  EXPECT_EQ(tall.TopLine(), 1);
  tall.OnSelectionTimer(x_of(1), 200, 400, 160);
  EXPECT_EQ(tall.TopLine(), 4);
  tall.EndMouseSelection();
  EXPECT_FALSE(tall.IsMouseSelecting());
  tall.OnMouseWheel(-240);
  EXPECT_EQ(tall.TopLine(), 16);
  tall.OnMouseWheel(-12000);
  EXPECT_EQ(tall.TopLine(), 50);
}

// A press inside the selection returns false, because it may begin a drag; the next move confirms
// it. The calls follow the order of a real drag: take the data, begin the source, drop, finish the
// source, end it.
TEST_F(EditorTest, DragMoveIsOneGroupAndDropOnItselfChangesNothing) {
  TestEditor ed;
  ed.Load(u"abc xyz");
  ed.SetSelectionRange({0, 0}, {3, 0});
  ASSERT_TRUE(ed.OnLButtonDown(kMarginWidth + 8, 4, false, false) == false);
  ASSERT_TRUE(ed.OnMouseMove(kMarginWidth + 9, 4)) << "moving from inside the selection starts a drag";
  const auto data = ed.MakeDragData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->Str(), u"abc");
  ed.BeginDragSource();
  EXPECT_FALSE(ed.DropText(*data, kMarginWidth + 8, 4)) << "a drop on its own selection";
  EXPECT_EQ(ed.All(), u"abc xyz");
  ed.SetSelectionRange({0, 0}, {3, 0});
  // The drop point is index 7, the end of the text. Once the source is finished, the original
  // "abc" is gone and the copy stands at the end. A single Undo has to reverse both halves.
  EXPECT_TRUE(ed.DropText(*data, kMarginWidth + 7 * 8, 4));
  ed.AfterDragSource(true);
  ed.EndDragSource();
  EXPECT_EQ(ed.All(), u" xyzabc");
  RecordedCmdUI undo(ID_EDIT_UNDO);
  ed.OnUpdateCommand(undo);
  EXPECT_EQ(undo.text->Str(), u"&Undo Drag And drop\tCtrl+Z");
  ed.Run(ID_EDIT_UNDO);
  EXPECT_EQ(ed.All(), u"abc xyz");

  // Here the editor is not the drag's source, so the text is only inserted, between the two blanks
  // at index 7.
  TestEditor target;
  target.Load(u"SELECT  ON 0");
  EXPECT_TRUE(target.DropText(u"[Time].[All Time].[1997]", kMarginWidth + 7 * 8, 4));
  EXPECT_EQ(target.All(), u"SELECT [Time].[All Time].[1997] ON 0");
  EXPECT_FALSE(target.DropText(u"", kMarginWidth, 4));
}

TEST_F(EditorTest, CopyAsHtmlBuildsTheClipboardBytes) {
  TestEditor ed;
  ed.Type(u"SELECT x");
  ed.SelectAllText();
  ASSERT_TRUE(ed.CopySelection());
  EXPECT_EQ(ed.host.text.Str(), u"SELECT x");
  const std::string& html = ed.host.html;
  const std::string body =
      "<font style=\"font-family:Courier New;font-size:10pt;\"><font style=\"color:#0000FF;\">SELECT</font>"
      "<font style=\"color:#000000;\">&ensp;x</font><BR></font>";
  // The header's offsets count bytes from the start of the data. The header takes 97 bytes,
  // "<html><body>" with its line break ends at 111, and the start marker's line ends at 134. The
  // fragment's end is therefore 134 plus the body and its line break. Eight-digit padding keeps
  // the header's length the same whatever the numbers are.
  const std::string expected_start =
      "Version:0.9\r\nStartHTML:00000097\r\nEndHTML:" +
      [&] {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08zu", html.size());
        return std::string(digits);
      }() +
      "\r\nStartFragment:00000111\r\nEndFragment:" +
      [&] {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08zu", 134 + body.size() + 2);
        return std::string(digits);
      }() +
      "\r\n<html><body>\r\n<!--StartFragment -->\r\n";
  EXPECT_EQ(html, expected_start + body + "\r\n<!--EndFragment-->\r\n</body>\r\n</html>");
  EXPECT_EQ(html.find("<html>"), 97u);
  EXPECT_EQ(html.find("<!--StartFragment"), 111u);

  // The tab begins in column 1 and becomes three blanks, up to column 4. The empty line leaves
  // just its own line break, and the markup characters are escaped.
  TestEditor lines;
  lines.Load(u"a\tb\r\n\r\n<&>");
  lines.SelectAllText();
  lines.CopySelection();
  EXPECT_EQ(lines.host.text.Str(), u"a\tb\n\n<&>") << "the clipboard's text uses LF";
  EXPECT_NE(lines.host.html.find("a&ensp;&ensp;&ensp;b</font><BR><BR>"), std::string::npos);
  EXPECT_NE(lines.host.html.find("&lt;&amp;&gt;</font><BR></font>"), std::string::npos);

  // The plain text is still copied; only the HTML is left out, which the memory host stores as an
  // empty string.
  pelmaris::core::WriteProfileInt(u"Options", u"DontCopySyntaxHighlighting", 1);
  TestEditor plain;
  plain.Load(u"x");
  plain.SelectAllText();
  plain.CopySelection();
  EXPECT_TRUE(plain.host.html.empty());
}

}  // namespace
