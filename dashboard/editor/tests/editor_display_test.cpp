// Keywords, capitalisation, colouring, columns and settings.
#include "dashboard/editor/tests/editor_test_support.h"

namespace {

using Blocks = std::vector<std::pair<int, int>>;

// Reduces a line's blocks to pairs of start index and colour. It goes through the editor's
// painting call, so the state left by the lines above counts too.
Blocks BlocksOf(TestEditor& ed, int line) {
  std::vector<SColourBlock> blocks;
  ed.ColourLineForPaint(line, blocks);
  Blocks out;
  for (const auto& block : blocks) out.emplace_back(block.start, block.colour);
  return out;
}

// The size check catches a word lost from or added to the list. A match needs the whole word, so
// neither a prefix nor a dotted name that contains a keyword is one. TEST123 belongs to the editor
// without MDX keywords, not to this list.
TEST_F(EditorTest, KeywordListsMatchIgnoringCase) {
  EXPECT_EQ(MdxKeywords().size(), 214u);
  CKeywordList list;
  for (auto word : MdxKeywords()) list.AddKeyword(word);
  EXPECT_TRUE(list.IsKeyword(u"select"));
  EXPECT_TRUE(list.IsKeyword(u"CurrentMember"));
  EXPECT_FALSE(list.IsKeyword(u"selec"));
  EXPECT_FALSE(list.IsKeyword(u"Measures.members"));
  EXPECT_FALSE(list.IsKeyword(u"TEST123"));
}

// The character typed after a word triggers the check, so each row ends in a delimiter or has one
// after its keywords. Words after a quote, an open bracket or a dot keep their spelling, while a
// leading digit does not protect the word. The last row uses the other keyword list, where
// "select" is no keyword.
TEST_F(EditorTest, CapitalisationRewritesOnlyPlainKeywords) {
  struct Row {
    bool mdx;
    std::u16string typed, expected;
  };
  const Row rows[] = {
      {true, u"select ", u"SELECT "},
      {true, u"Select(", u"SELECT("},
      {true, u"select x from y", u"SELECT x FROM y"},
      {true, u"Measures.members ", u"Measures.members "},
      {true, u"2select ", u"2SELECT "},
      {true, u"'select ", u"'select "},
      {true, u"[select ", u"[select "},
      {false, u"test123 select ", u"TEST123 select "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(CString(row.typed).ToUtf8()));
    TestEditor ed(row.mdx);
    ed.Type(row.typed);
    EXPECT_EQ(ed.All(), row.expected);
  }
  TestEditor moved;
  moved.Type(u"select");
  moved.Run(ID_EDIT_HOME);
  EXPECT_EQ(moved.All(), u"select") << "Home does not check";
  moved.Run(ID_EDIT_CHAR_RIGHT);
  EXPECT_EQ(moved.All(), u"SELECT") << "Right checks the word around the cursor";

  // A word typed this far into a line, behind 300 other characters, is left as it was typed.
  TestEditor long_line;
  long_line.Load(std::u16string(300, u'x'));
  long_line.Place(300, 0);
  long_line.Type(u" select ");
  EXPECT_EQ(long_line.All().substr(300), u" select ");

  pelmaris::core::WriteProfileInt(u"Options", u"NoCapitalizeKeywords", 1);
  TestEditor off;
  off.Type(u"select ");
  EXPECT_EQ(off.All(), u"select ");
  EXPECT_EQ(BlocksOf(off, 0), (Blocks{{0, kColourKeyword}, {6, kColourNormal}})) << "colouring still marks keywords";
}

// Each block gives the index where a colour begins and lasts until the next block. In "WITH x AS
// 1" the blocks start at 0, 4, 7, 9 and 10. Keywords and numbers are still marked inside a block
// comment. A bracket or quote stays open into the next line only when the line ends in a
// backslash, and an open block comment wins over an open bracket.
TEST_F(EditorTest, ColourLineFindsKeywordsNamesNumbersAndComments) {
  struct Row {
    std::u16string line;
    std::uint32_t start_state;
    Blocks blocks;
    std::uint32_t end_state;
  };
  const Row rows[] = {
      {u"WITH x AS 1", 0, {{0, 6}, {4, 2}, {7, 6}, {9, 2}, {10, 8}}, 0},
      {u"[Measures].[Unit Sales]", 0, {{0, 12}, {10, 2}, {11, 12}}, 0},
      {u"a 'select", 0, {{0, 2}, {2, 7}}, 0},
      {u"  rem x", 0, {{0, 2}, {2, 7}}, 0},
      {u"x: REM y", 0, {{0, 2}, {3, 7}}, 0},
      {u"x /* select 1", 0, {{0, 2}, {2, 7}, {5, 6}, {11, 7}, {12, 8}}, kStateBlockComment},
      {u"more", kStateBlockComment, {{0, 7}}, kStateBlockComment},
      {u"a */ b", kStateBlockComment, {{0, 7}, {4, 2}}, 0},
      {u"[open \\", 0, {{0, 12}}, kStateBracket},
      {u"'note \\", 0, {{0, 7}}, kStateLineComment},
      {u"[open", 0, {{0, 12}}, 0},
      {u"", kStateBlockComment | kStateBracket, {}, kStateBlockComment},
  };
  CKeywordList keywords;
  for (auto word : MdxKeywords()) keywords.AddKeyword(word);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(CString(row.line).ToUtf8()));
    // A writable copy, because ColourLine may change the text it is given, as the last check
    // shows.
    std::u16string text = row.line;
    std::vector<SColourBlock> blocks;
    EXPECT_EQ(ColourLine(row.start_state, text.data(), static_cast<int>(text.size()), keywords, &blocks), row.end_state);
    Blocks got;
    for (const auto& block : blocks) got.emplace_back(block.start, block.colour);
    EXPECT_EQ(got, row.blocks);
  }
  // Without a block list the call still computes the state and rewrites the word in place.
  std::u16string rem = u"\trEM comment";
  ColourLine(0, rem.data(), static_cast<int>(rem.size()), keywords, nullptr);
  EXPECT_EQ(rem, u"\tRem comment") << "painting rewrites the comment word";
}

TEST_F(EditorTest, StatesCarryAcrossLinesAndEditsAboveShiftThem) {
  TestEditor ed;
  ed.Load(u"/* a\r\nb\r\nc */ d\r\nSELECT");
  EXPECT_EQ(BlocksOf(ed, 1), (Blocks{{0, kColourComment}}));
  EXPECT_EQ(BlocksOf(ed, 3), (Blocks{{0, kColourKeyword}}));
  ed.InsertWithUndo(0, 0, u"x\r\n", kActionTyping);
  EXPECT_EQ(BlocksOf(ed, 2), (Blocks{{0, kColourComment}}));
  ed.RemoveWithUndo(1, 0, 1, 2, kActionDelete);  // "/*" gone: the lines below are text again
  EXPECT_EQ(BlocksOf(ed, 2), (Blocks{{0, kColourNormal}}));
  EXPECT_EQ(BlocksOf(ed, 4), (Blocks{{0, kColourKeyword}}));
}

// With tab size 4, the tab in "abc\tx" is one column wide, and the two tabs of the second line end
// at columns 4 and 8. In the other direction, column 1 inside a tab gives the index before it and
// column 3 the index after it. A column past the end gives the line's length.
TEST_F(EditorTest, ColumnsFollowTabStops) {
  TestEditor ed;
  ed.Load(u"abc\tx\r\n\t\tyz");
  struct Row {
    int line, ch, column;
  };
  for (const Row& row : {Row{0, 3, 3}, Row{0, 4, 4}, Row{0, 5, 5}, Row{1, 1, 4}, Row{1, 2, 8}, Row{1, 4, 10}}) {
    EXPECT_EQ(ed.VisualColumn(row.line, row.ch), row.column) << row.line << "," << row.ch;
  }
  struct Hit {
    int line, column, ch;
  };
  for (const Hit& hit : {Hit{0, 0, 0}, Hit{0, 2, 2}, Hit{0, 4, 4}, Hit{1, 1, 0}, Hit{1, 3, 1}, Hit{1, 9, 3}, Hit{1, 40, 4}}) {
    EXPECT_EQ(ed.CharIndexForColumn(hit.line, hit.column), hit.ch) << hit.line << "," << hit.column;
  }
  EXPECT_EQ(ed.LineWidthInColumns(0), 5);
  EXPECT_EQ(ed.LineWidthInColumns(1), 10);
  // The widest line has 10 columns, and WidestLine adds 1024 to that.
  EXPECT_EQ(ed.WidestLine(), 1034);
  // At y 17 the point is in the second line, and its x lies just past column 2, in the first half
  // of the tab.
  EXPECT_EQ(ed.PositionFromPoint(kMarginWidth + 8 * 2 + 1, 17), (SEditPos{0, 1})) << "inside the first tab";
  int x = 0, y = 0;
  ed.PointFromPosition({1, 0}, x, y);
  EXPECT_EQ(x, kMarginWidth + 8);
}

// The horizontal range follows every edit as a fresh measure of the whole text would.
TEST_F(EditorTest, TheWidestLineFollowsEdits) {
  TestEditor ed;
  ed.Load(u"abcdef\r\nabcdef\r\nab\r\n\tx");
  EXPECT_EQ(ed.WidestLine(), 1030);
  // Loads the same text into a new editor and compares the widths, so a width that was not updated
  // after an edit shows up at the step that caused it.
  const auto expect_fresh = [&ed](const char* step) {
    TestEditor fresh;
    fresh.Load(ed.All());
    EXPECT_EQ(ed.WidestLine(), fresh.WidestLine()) << step;
  };
  // Two lines share the greatest width, so splitting one must not lower it. Only after the second
  // split is the tabbed line, with 5 columns, the widest.
  ed.Place(3, 0);
  ed.OnEnter();
  expect_fresh("one of the two widest lines split");
  ed.Place(3, 2);
  ed.OnEnter();
  expect_fresh("the other one split: the tabbed line is the widest");
  EXPECT_EQ(ed.WidestLine(), 1029);
  ed.Place(2, 4);
  ed.Type(u"xxxxxxxxxx");
  expect_fresh("a line grows past them");
  ed.RemoveWithUndo(4, 0, 5, 0, kActionDelete);
  expect_fresh("the widest line deleted");
  ed.OnEditUndo();
  expect_fresh("and back");
  EXPECT_EQ(ed.WidestLine(), 1036);
}

// Tab sizes from 1 to 16 are accepted and others fall back to 4. A zero must not get through,
// since Shift+Tab divides by the size.
TEST_F(EditorTest, SettingsOfWrongTypeOrRangeGiveDefaults) {
  struct Row {
    int tab_size, expected;
  };
  for (const Row& row : {Row{0, 4}, Row{-3, 4}, Row{17, 4}, Row{1, 1}, Row{16, 16}}) {
    pelmaris::core::WriteProfileInt(u"Options", u"TabSize", row.tab_size);
    TestEditor ed;
    EXPECT_EQ(ed.Settings().tab_size, row.expected);
    ed.Load(u"\tx");
    EXPECT_EQ(ed.VisualColumn(0, 1), row.expected);
    ed.Place(1, 0);
    ed.Run(ID_EDIT_UNTAB);  // divides by the tab size
  }
  // A string where a number is expected counts as missing. The default 0xFF0000 keeps blue in the
  // high byte and is the colour the HTML copy writes as #0000FF.
  pelmaris::core::WriteProfileString(u"Colors", u"Keywords", u"blue");
  TestEditor ed;
  EXPECT_EQ(ed.ColourOf(kColourKeyword), 0xFF0000u);
  // Both values change after construction, but ReloadSettings takes over only the colour.
  pelmaris::core::WriteProfileInt(u"Colors", u"Keywords", 0x00FF00);
  pelmaris::core::WriteProfileInt(u"View", u"Tabs", 1);
  ed.ReloadSettings();
  EXPECT_EQ(ed.ColourOf(kColourKeyword), 0x00FF00u);
  EXPECT_FALSE(ed.Settings().show_tabs) << "View values are read at construction only";
}

}  // namespace
