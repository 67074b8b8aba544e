// Keyboard commands of the editor, typing, keyword capitalisation and message 0x402.
#include <algorithm>
#include <string>

#include "dashboard/editor/EditorCore.h"
#include "platform/core/profile.h"

bool IsTypingDelimiter(char32_t c) {
  return std::u16string_view(u" \t&\"()*+,-./:;<=>").find(static_cast<char16_t>(c)) != std::u16string_view::npos && c < 0x80;
}

void CEditorCore::RegisterCommands() {
  ON_COMMAND(ID_EDIT_DELETE_CHAR, &CEditorCore::OnDeleteChar);
  ON_COMMAND(ID_EDIT_BACKSPACE, &CEditorCore::OnBackspace);
  ON_COMMAND(ID_EDIT_DELETE_WORD_BACK, &CEditorCore::OnDeleteWordBack);
  ON_COMMAND(ID_EDIT_TAB, &CEditorCore::OnTab);
  ON_COMMAND(ID_EDIT_UNTAB, &CEditorCore::OnUntab);
  ON_COMMAND(ID_EDIT_SWITCH_OVRMODE, [this] { m_bOverwrite = !m_bOverwrite; });
  ON_UPDATE_COMMAND_UI(ID_EDIT_SWITCH_OVRMODE, [this](CCmdUI& ui) { ui.SetCheck(m_bOverwrite ? 1 : 0); });
  ON_COMMAND(ID_EDIT_CHAR_LEFT, [this] { OnCharLeft(false); });
  ON_COMMAND(ID_EDIT_EXT_CHAR_LEFT, [this] { OnCharLeft(true); });
  ON_COMMAND(ID_EDIT_CHAR_RIGHT, [this] { OnCharRight(false); });
  ON_COMMAND(ID_EDIT_EXT_CHAR_RIGHT, [this] { OnCharRight(true); });
  ON_COMMAND(ID_EDIT_WORD_LEFT, [this] { OnWordLeft(false); });
  ON_COMMAND(ID_EDIT_EXT_WORD_LEFT, [this] { OnWordLeft(true); });
  ON_COMMAND(ID_EDIT_WORD_RIGHT, [this] { OnWordRight(false); });
  ON_COMMAND(ID_EDIT_EXT_WORD_RIGHT, [this] { OnWordRight(true); });
  ON_COMMAND(ID_EDIT_LINE_UP, [this] { OnLineUpDown(false, false); });
  ON_COMMAND(ID_EDIT_EXT_LINE_UP, [this] { OnLineUpDown(false, true); });
  ON_COMMAND(ID_EDIT_LINE_DOWN, [this] { OnLineUpDown(true, false); });
  ON_COMMAND(ID_EDIT_EXT_LINE_DOWN, [this] { OnLineUpDown(true, true); });
  ON_COMMAND(ID_EDIT_SCROLL_UP, [this] { OnScrollLine(false); });
  ON_COMMAND(ID_EDIT_SCROLL_DOWN, [this] { OnScrollLine(true); });
  ON_COMMAND(ID_EDIT_PAGE_UP, [this] { OnPageUpDown(false, false); });
  ON_COMMAND(ID_EDIT_EXT_PAGE_UP, [this] { OnPageUpDown(false, true); });
  ON_COMMAND(ID_EDIT_PAGE_DOWN, [this] { OnPageUpDown(true, false); });
  ON_COMMAND(ID_EDIT_EXT_PAGE_DOWN, [this] { OnPageUpDown(true, true); });
  ON_COMMAND(ID_EDIT_LINE_END, [this] { FinishCursorCommand({LineLength(m_ptCursor.line), m_ptCursor.line}, false); });
  ON_COMMAND(ID_EDIT_EXT_LINE_END, [this] { FinishCursorCommand({LineLength(m_ptCursor.line), m_ptCursor.line}, true); });
  ON_COMMAND(ID_EDIT_HOME, [this] { OnHome(false); });
  ON_COMMAND(ID_EDIT_EXT_HOME, [this] { OnHome(true); });
  ON_COMMAND(ID_EDIT_TEXT_BEGIN, [this] { FinishCursorCommand({0, 0}, false); });
  ON_COMMAND(ID_EDIT_EXT_TEXT_BEGIN, [this] { FinishCursorCommand({0, 0}, true); });
  ON_COMMAND(ID_EDIT_TEXT_END, [this] { FinishCursorCommand(TextEnd(), false); });
  ON_COMMAND(ID_EDIT_EXT_TEXT_END, [this] { FinishCursorCommand(TextEnd(), true); });
  ON_COMMAND(ID_EDIT_CLEAR_ALL_MARKS, [this] {
    for (int line = 0; line < LineCount(); ++line) m_text.Line(line).flags &= ~kNumberedMarks;
  });
  ON_COMMAND(ID_EDIT_TOGGLE_BOOKMARK, &CEditorCore::OnToggleBookmark);
  ON_COMMAND(ID_EDIT_GOTO_NEXT_BOOKMARK, [this] { GotoBookmark(true); });
  ON_COMMAND(ID_EDIT_GOTO_PREV_BOOKMARK, [this] { GotoBookmark(false); });
  ON_COMMAND(ID_EDIT_CLEAR_ALL_BOOKMARKS, [this] {
    for (int line = 0; line < LineCount(); ++line) m_text.Line(line).flags &= ~kBookmarkFlag;
    m_bHasBookmarks = false;
  });
  for (UINT id : {ID_EDIT_GOTO_NEXT_BOOKMARK, ID_EDIT_GOTO_PREV_BOOKMARK, ID_EDIT_CLEAR_ALL_BOOKMARKS})
    ON_UPDATE_COMMAND_UI(id, [this](CCmdUI& ui) { ui.Enable(m_bHasBookmarks); });
  ON_UPDATE_COMMAND_UI(ID_EDIT_INDICATOR_POSITION, [this](CCmdUI& ui) {
    CString text;
    text.Format(u"Ln %d, Col %d", m_ptCursor.line + 1, m_ptCursor.ch + 1);
    ui.SetText(text);
  });
  ON_COMMAND(ID_EDIT_WORD_END_AFTER_POINT, &CEditorCore::OnWordEndAfterPoint);
  ON_COMMAND(ID_EDIT_DELETE_WORD, &CEditorCore::OnDeleteWord);
  ON_COMMAND(ID_VIEW_LINE_NUMBERS, [this] {
    m_settings.line_numbers_on = !m_settings.line_numbers_on;
    m_settings.WriteView();
    m_pHost->InvalidateAll();
  });
  ON_UPDATE_COMMAND_UI(ID_VIEW_LINE_NUMBERS, [this](CCmdUI& ui) { ui.SetCheck(m_settings.line_numbers_on ? 1 : 0); });
  ON_COMMAND(ID_VIEW_TABS, [this] {
    m_settings.show_tabs = !m_settings.show_tabs;
    m_settings.WriteView();
    m_pHost->InvalidateAll();
  });
  ON_UPDATE_COMMAND_UI(ID_VIEW_TABS, [this](CCmdUI& ui) { ui.SetCheck(m_settings.show_tabs ? 1 : 0); });
  ON_COMMAND(ID_EDIT_INDENT, [this] { BlockIndent(true, true); });
  ON_COMMAND(ID_EDIT_UNINDENT, [this] { BlockIndent(false, true); });
  ON_COMMAND(ID_EDIT_COPY, [this] { CopySelection(); });
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, [this](CCmdUI& ui) { ui.Enable(HasSelection()); });
  ON_COMMAND(ID_EDIT_CUT, &CEditorCore::OnCut);
  ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, [this](CCmdUI& ui) { ui.Enable(HasSelection()); });
  ON_COMMAND(ID_EDIT_PASTE, &CEditorCore::OnPaste);
  ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, [this](CCmdUI& ui) { ui.Enable(m_pHost->CanPasteText()); });
  ON_COMMAND(ID_EDIT_SELECT_ALL, &CEditorCore::SelectAllText);
  ON_COMMAND(ID_EDIT_UNDO, &CEditorCore::OnEditUndo);
  ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, [this](CCmdUI& ui) {
    ui.Enable(m_nUndoPosition > 0);
    ui.SetText(m_nUndoPosition > 0 ? u"&Undo " + UndoGroupName() + u"\tCtrl+Z" : CString(u"&Undo\tCtrl+Z"));
  });
  ON_COMMAND(ID_EDIT_REDO, &CEditorCore::OnEditRedo);
  ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, [this](CCmdUI& ui) {
    const bool can = m_nUndoPosition < static_cast<int>(m_undo.size());
    ui.Enable(can);
    ui.SetText(can ? u"&Redo " + RedoGroupName() + u"\tCtrl+Y" : CString(u"&Redo\tCtrl+Y"));
  });
}

void CEditorCore::FinishCursorCommand(SEditPos pos, bool extend, bool keep_ideal) {
  m_ptCursor = pos;
  if (!keep_ideal) m_nIdealColumn = VisualColumn(pos.line, pos.ch);
  EnsureVisible(pos.ch, pos.line);
  if (!extend) m_ptAnchor = pos;
  SetSelectionRange(m_ptAnchor, pos);
  m_pHost->PlaceCaret();
}

void CEditorCore::KeywordCheckOnMove() {
  if (m_bKeywordCheckPending) CapitalizeKeywordAt(false, m_ptCursor.ch, m_ptCursor.line);
}

void CEditorCore::OnCharLeft(bool extend) {
  KeywordCheckOnMove();
  if (!extend && HasSelection()) return FinishCursorCommand(m_ptOrderedSelStart, false);
  FinishCursorCommand(PrevCharPos(m_ptCursor), extend);
}

void CEditorCore::OnCharRight(bool extend) {
  KeywordCheckOnMove();
  if (!extend && HasSelection()) return FinishCursorCommand(m_ptOrderedSelEnd, false);
  FinishCursorCommand(NextCharPos(m_ptCursor), extend);
}

SEditPos CEditorCore::WordStartBefore(SEditPos pos, bool within_line) const {
  if (pos.ch == 0) {
    if (within_line || pos.line == 0) return pos;
    pos = {LineLength(pos.line - 1), pos.line - 1};
  }
  const std::u16string_view text = LineText(pos.line);
  int ch = pos.ch;
  while (ch > 0 && IsBlank(text[ch - 1])) --ch;
  if (ch > 0 && IsWordChar(text[ch - 1])) {
    while (ch > 0 && IsWordChar(text[ch - 1])) --ch;
  } else {
    while (ch > 0 && !IsWordChar(text[ch - 1]) && !IsBlank(text[ch - 1])) --ch;
  }
  return SnapToChar({ch, pos.line});
}

SEditPos CEditorCore::WordEndAfter(SEditPos pos) const {
  if (pos.ch >= LineLength(pos.line)) {
    if (pos.line >= LastLine()) return pos;
    pos = {0, pos.line + 1};
    if (LineLength(pos.line) == 0) return pos.line < LastLine() ? SEditPos{0, pos.line + 1} : pos;
  }
  const std::u16string_view text = LineText(pos.line);
  const int length = static_cast<int>(text.size());
  int ch = pos.ch;
  if (ch < length && IsWordChar(text[ch])) {
    while (ch < length && IsWordChar(text[ch])) ++ch;
  } else {
    while (ch < length && !IsWordChar(text[ch]) && !IsBlank(text[ch])) ++ch;
  }
  while (ch < length && IsBlank(text[ch])) ++ch;
  return {ch, pos.line};
}

void CEditorCore::OnWordLeft(bool extend) {
  if (!extend && HasSelection()) return OnCharLeft(false);
  FinishCursorCommand(WordStartBefore(m_ptCursor, false), extend);
}

void CEditorCore::OnWordRight(bool extend) {
  if (!extend && HasSelection()) return OnCharRight(false);
  FinishCursorCommand(WordEndAfter(m_ptCursor), extend);
}

void CEditorCore::OnLineUpDown(bool down, bool extend) {
  KeywordCheckOnMove();
  SEditPos from = m_ptCursor;
  if (!extend && HasSelection()) from = down ? m_ptOrderedSelEnd : m_ptOrderedSelStart;
  if (m_nIdealColumn < 0) m_nIdealColumn = VisualColumn(from.line, from.ch);
  const int line = std::clamp(from.line + (down ? 1 : -1), 0, LastLine());
  FinishCursorCommand({CharIndexForColumn(line, m_nIdealColumn), line}, extend, true);
}

void CEditorCore::OnPageUpDown(bool down, bool extend) {
  const int step = std::max(0, VisibleLines() - 1);
  ScrollToTopLine(std::clamp(m_nTopLine + (down ? step : -step), 0, std::max(0, LastLine())));
  const int line = std::clamp(m_ptCursor.line + (down ? step : -step), 0, LastLine());
  FinishCursorCommand(SnapToChar({std::min(m_ptCursor.ch, LineLength(line)), line}), extend);
}

void CEditorCore::OnHome(bool extend) {
  const std::u16string_view text = LineText(m_ptCursor.line);
  int blanks = 0;
  while (blanks < static_cast<int>(text.size()) && IsBlank(text[blanks])) ++blanks;
  const bool only_blanks = blanks == static_cast<int>(text.size());
  const int ch = (only_blanks || m_ptCursor.ch == blanks) ? 0 : blanks;
  FinishCursorCommand({ch, m_ptCursor.line}, extend);
}

void CEditorCore::OnScrollLine(bool down) {
  if (!down && m_nTopLine > 0) {
    if (m_ptCursor.line > 0) MoveAllTo({0, m_ptCursor.line - 1});
    ScrollToTopLine(m_nTopLine - 1);
  } else if (down && m_nTopLine < LastLine()) {
    if (m_ptCursor.line < LastLine()) MoveAllTo({0, m_ptCursor.line + 1});
    ScrollToTopLine(m_nTopLine + 1);
  }
  m_pHost->PlaceCaret();
}

void CEditorCore::OnDeleteChar() {
  if (HasSelection()) {
    const SEditPos start = m_ptOrderedSelStart, end = m_ptOrderedSelEnd;
    MoveAllTo(start);
    RemoveWithUndo(start.line, start.ch, end.line, end.ch, kActionDelete);
    return;
  }
  const SEditPos next = NextCharPos(m_ptCursor);
  if (next == m_ptCursor) return;
  RemoveWithUndo(m_ptCursor.line, m_ptCursor.ch, next.line, next.ch, kActionDelete);
}

void CEditorCore::OnBackspace() {
  if (HasSelection()) return OnDeleteChar();
  const SEditPos old = m_ptCursor;
  const SEditPos prev = PrevCharPos(old);
  if (prev == old) return;
  MoveAllTo(prev);
  RemoveWithUndo(prev.line, prev.ch, old.line, old.ch, kActionBackSpace);
}

void CEditorCore::OnDeleteWordBack() {
  if (m_ptCursor.ch == 0) return;
  SetSelectionRange(m_ptCursor, WordStartBefore(m_ptCursor, true));
  OnDeleteChar();
}

void CEditorCore::OnDeleteWord() {
  const std::u16string_view text = LineText(m_ptCursor.line);
  const int length = static_cast<int>(text.size());
  int ch = m_ptCursor.ch;
  while (ch < length && IsBlank(text[ch])) ++ch;
  if (ch < length && IsWordChar(text[ch])) {
    while (ch < length && IsWordChar(text[ch])) ++ch;
  } else {
    while (ch < length && !IsWordChar(text[ch]) && !IsBlank(text[ch])) ++ch;
  }
  if (ch == m_ptCursor.ch) {
    OnDeleteChar();  // at the line end: the line break
    return;
  }
  if (ch < length && IsLowSurrogate(text[ch])) ++ch;
  SetSelectionRange(m_ptCursor, {ch, m_ptCursor.line});
  OnDeleteChar();
}

void CEditorCore::OnTab() {
  if (HasSelection() && m_ptSelStart.line != m_ptSelEnd.line) return BlockIndent(true, false);
  const int tab = m_settings.tab_size;
  if (m_bOverwrite && m_ptCursor.ch < LineLength(m_ptCursor.line)) {
    CapitalizeKeywordAt(true, m_ptCursor.ch, m_ptCursor.line);
    const std::u16string_view text = LineText(m_ptCursor.line);
    int to_pass = tab - VisualColumn(m_ptCursor.line, m_ptCursor.ch) % tab;
    int ch = m_ptCursor.ch;
    while (to_pass > 0 && ch < static_cast<int>(text.size())) {
      const bool was_tab = text[ch] == u'\t';
      ch = NextCharPos({ch, m_ptCursor.line}).ch;
      --to_pass;
      if (was_tab) break;
    }
    return FinishCursorCommand({ch, m_ptCursor.line}, false);
  }
  OpenUndoGroup(true);
  RemoveSelection();
  CapitalizeKeywordAt(true, m_ptCursor.ch, m_ptCursor.line);
  const std::u16string indent =
      m_settings.insert_spaces ? std::u16string(static_cast<std::size_t>(tab - m_ptCursor.ch % tab), u' ') : u"\t";
  SEditPos end;
  InsertWithUndo(m_ptCursor.line, m_ptCursor.ch, indent, kActionTyping, &end);
  MoveAllTo(end);
  CloseUndoGroup();
}

void CEditorCore::OnUntab() {
  if (HasSelection() && m_ptSelStart.line != m_ptSelEnd.line) return BlockIndent(false, false);
  if (m_ptCursor.ch == 0) return;
  const int tab = m_settings.tab_size;
  const int column = VisualColumn(m_ptCursor.line, m_ptCursor.ch);
  int target = tab * (column / tab);
  if (target == column && target > 0) target -= tab;
  const std::u16string_view text = LineText(m_ptCursor.line);
  int columns = 0, ch = 0;
  while (ch < static_cast<int>(text.size()) && columns < target) {
    columns = text[ch] == u'\t' ? (columns / tab + 1) * tab : columns + 1;
    ++ch;
  }
  FinishCursorCommand(SnapToChar({ch, m_ptCursor.line}), false);
}

std::pair<int, int> CEditorCore::AffectedLines() const {
  const int first = m_ptOrderedSelStart.line;
  int last = m_ptOrderedSelEnd.line;
  if (m_ptOrderedSelEnd.ch == 0 && last > first) --last;
  return {first, last};
}

void CEditorCore::BlockIndent(bool indent, bool whole_cursor_line) {
  if (whole_cursor_line && !HasSelection()) {
    // The cursor line stands for the selection; unindent leaves a cursor at character 0 alone.
    if (!indent && m_ptCursor.ch == 0) return;
    m_ptOrderedSelStart = {0, m_ptCursor.line};
    m_ptOrderedSelEnd = {LineLength(m_ptCursor.line), m_ptCursor.line};
    if (indent && LineLength(m_ptCursor.line) == 0) return;
  }
  const auto [first, last] = AffectedLines();
  OpenUndoGroup(true);
  m_bBlockIndent = true;
  const int tab = m_settings.tab_size;
  for (int line = first; line <= last; ++line) {
    if (indent) {
      InsertWithUndo(line, 0, m_settings.insert_spaces ? std::u16string(static_cast<std::size_t>(tab), u' ') : u"\t",
                     kActionIndent);
      continue;
    }
    const std::u16string_view text = LineText(line);
    int count = 0;
    while (count < static_cast<int>(text.size()) && count < tab && text[count] == u' ') ++count;
    if (count < static_cast<int>(text.size()) && count < tab && text[count] == u'\t') ++count;
    if (count > 0) RemoveWithUndo(line, 0, line, count, kActionIndent);
  }
  m_bBlockIndent = false;
  const SEditPos end = last < LastLine() ? SEditPos{0, last + 1} : SEditPos{LineLength(last), last};
  m_ptAnchor = {0, first};
  SetSelectionRange({0, first}, end);
  m_ptCursor = end;
  EnsureVisible(end.ch, end.line);
  m_nWidestLine = -1;
  UpdateHorizontalScrollBar();
  CloseUndoGroup();
}

void CEditorCore::OnToggleBookmark() {
  m_text.Line(m_ptCursor.line).flags ^= kBookmarkFlag;
  m_bHasBookmarks = false;
  for (int line = 0; line < LineCount() && !m_bHasBookmarks; ++line)
    m_bHasBookmarks = (m_text.Line(line).flags & kBookmarkFlag) != 0;
}

void CEditorCore::GotoBookmark(bool next) {
  const int count = LineCount();
  for (int step = 1; step <= count; ++step) {
    const int line = ((m_ptCursor.line + (next ? step : -step)) % count + count) % count;
    if (m_text.Line(line).flags & kBookmarkFlag) return MoveAllTo({0, line});
  }
}

void CEditorCore::OnWordEndAfterPoint() {
  const std::u16string_view text = LineText(m_ptCursor.line);
  int start = m_ptCursor.ch, end = m_ptCursor.ch;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  while (end < static_cast<int>(text.size()) && IsWordChar(text[end])) ++end;
  if (start > 0 && text[start - 1] == u'.') FinishCursorCommand({end, m_ptCursor.line}, false);
}

void CEditorCore::CapitalizeKeywordAt(bool before_cursor, int ch, int line) {
  if (m_settings.no_capitalize_keywords) return;
  m_bKeywordCheckPending = false;
  if (LineLength(line) > 256 || LineLength(line) == 0) return;
  std::vector<SColourBlock> blocks;
  ColourLineForPaint(line, blocks);
  const SColourBlock* block = nullptr;
  for (const SColourBlock& candidate : blocks) {
    if (candidate.start <= ch) block = &candidate;
  }
  if (block && block->colour != kColourKeyword && block->colour != kColourNormal) return;
  SLineInfo& info = m_text.Line(line);
  char16_t* text = info.text.get();
  int start = ch;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  while (start < ch && text[start] >= u'0' && text[start] <= u'9') ++start;
  int length = 0;
  if (before_cursor) {
    length = ch - start;
  } else {
    while (start + length < info.length && IsWordChar(text[start + length])) ++length;
  }
  if (length <= 0) return;
  if (start > 0 && text[start - 1] == u'.') return m_pHost->PlaceCaret();
  const std::u16string_view word(text + start, static_cast<std::size_t>(length));
  const std::u16string* keyword = m_keywords.Find(word);
  if (!keyword || *keyword == word) return;
  std::copy(keyword->begin(), keyword->end(), text + start);
  m_pHost->InvalidateLines(line, line);
}

namespace {

std::u16string EncodeCodePoint(char32_t code) {
  if (code < 0x10000) return std::u16string(1, static_cast<char16_t>(code));
  code -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (code >> 10)), static_cast<char16_t>(0xDC00 + (code & 0x3FF))};
}

}  // namespace

void CEditorCore::OnChar(char32_t code, bool mouse_button_down) {
  if (code == u'\r') return OnEnter(mouse_button_down);
  if (mouse_button_down || code < 32 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return;
  if (IsTypingDelimiter(code)) CapitalizeKeywordAt(true, m_ptCursor.ch, m_ptCursor.line);
  // A typed character joins the run of typing (or the auto-indent) before it; anything else
  // before it, the initial text included, stays a group of its own.
  bool begins = m_nUndoPosition == 0 || code == u' ';
  if (!begins) {
    const int action = m_undo[static_cast<std::size_t>(m_nUndoPosition - 1)].action;
    begins = action != kActionTyping && action != kActionAutoIndent;
  }
  OpenUndoGroup(begins);
  if (!RemoveSelection() && m_bOverwrite && m_ptCursor.ch < LineLength(m_ptCursor.line)) {
    const SEditPos next = NextCharPos(m_ptCursor);
    RemoveWithUndo(m_ptCursor.line, m_ptCursor.ch, next.line, next.ch, kActionTyping);
  }
  SEditPos end;
  InsertWithUndo(m_ptCursor.line, m_ptCursor.ch, EncodeCodePoint(code), kActionTyping, &end);
  MoveAllTo(end);
  CloseUndoGroup();
}

void CEditorCore::OnEnter(bool mouse_button_down) {
  if (mouse_button_down) return;
  CapitalizeKeywordAt(true, m_ptCursor.ch, m_ptCursor.line);
  if (m_bOverwrite && m_ptCursor.line < LastLine()) return MoveAllTo({0, m_ptCursor.line + 1});
  OpenUndoGroup(true);
  RemoveSelection();
  SEditPos end;
  InsertWithUndo(m_ptCursor.line, m_ptCursor.ch, u"\r\n", kActionTyping, &end);
  MoveAllTo(end);
  CloseUndoGroup();
}

void CEditorCore::InsertCompletion(const char16_t* text, int count) {
  m_pHost->ShowIdleStatus();
  if (!text) return;
  if (count > 0 && m_ptCursor.ch >= count) {
    const SEditPos start{m_ptCursor.ch - count, m_ptCursor.line};
    SetSelectionRange(start, m_ptCursor);
    RemoveSelection();
  }
  OpenUndoGroup(true);
  SEditPos end;
  InsertWithUndo(m_ptCursor.line, m_ptCursor.ch, LinesFromOutside(text).Str(), kActionPaste, &end);
  MoveAllTo(end);
  CloseUndoGroup();
}
