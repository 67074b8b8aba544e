// Mouse selection, drag and drop, and the clipboard commands of the editor.
#include <algorithm>

#include "dashboard/editor/EditorCore.h"

// Grows outwards from the caret, testing the character before it and the one after it. In "foo
// bar" column 5 gives 4 to 7, and column 3, just behind a word, gives 0 to 3. With no word
// character on either side the range is empty.
void CEditorCore::WordBounds(SEditPos pos, SEditPos& start, SEditPos& end) const {
  const std::u16string_view text = LineText(pos.line);
  int first = pos.ch, last = pos.ch;
  while (first > 0 && IsWordChar(text[first - 1])) --first;
  while (last < static_cast<int>(text.size()) && IsWordChar(text[last])) ++last;
  start = {first, pos.line};
  end = {last, pos.line};
}

// Whole lines from the anchor's line to line, both included.
void CEditorCore::SelectLines(int anchor_line, int line) {
  // The end of a line is column 0 of the next, which takes in the line break; the last line has no
  // next one and ends at its length.
  auto line_after = [this](int l) { return l < LastLine() ? SEditPos{0, l + 1} : SEditPos{LineLength(l), l}; };
  if (line >= anchor_line) {
    SetSelectionRange({0, anchor_line}, line_after(line));
    m_ptCursor = line_after(line);
  } else {
    // Dragging upwards, the range starts behind the anchor's line, so that line stays selected
    // while the cursor goes to the start of the upper one.
    SetSelectionRange(line_after(anchor_line), {0, line});
    m_ptCursor = {0, line};
  }
}

// Returns true only when a mouse selection has begun; selecting everything or pressing inside the
// selection returns false.
bool CEditorCore::OnLButtonDown(int x, int y, bool shift, bool ctrl) {
  if (LineCount() == 0) return false;
  if (x < kMarginWidth) {
    if (ctrl) {
      SelectAllText();
      return false;
    }
    const int line = PositionFromPoint(x, y).line;
    m_ptCursor = {0, line};
    // With shift the old anchor stays, and the selection extends from it.
    if (!shift) m_ptAnchor = m_ptCursor;
    const int anchor_line = m_ptAnchor.line;
    const SEditPos anchor_end = anchor_line < LastLine() ? SEditPos{0, anchor_line + 1} : SEditPos{LineLength(anchor_line), anchor_line};
    SetSelectionRange(anchor_end, {0, line});
    m_bLineMode = true;
    m_bWordMode = false;
  } else {
    if (IsInSelection(PositionFromPoint(x, y))) {
      // The press alone decides nothing: a move turns it into a drag in OnMouseMove, a release
      // without one into a click in OnLButtonUp.
      m_bDragPending = true;
      return false;
    }
    m_ptCursor = AdjustedHit(x, y);
    if (!shift) m_ptAnchor = m_ptCursor;
    m_bLineMode = false;
    m_bWordMode = ctrl;
    if (ctrl) {
      // Word mode is already set here, so this selects the whole word at once instead of an empty
      // range.
      ExtendMouseSelection(x, y);
    } else {
      SetSelectionRange(m_ptAnchor, m_ptCursor);
    }
  }
  EnsureVisible(m_ptCursor.ch, m_ptCursor.line);
  m_pHost->PlaceCaret();
  m_bMouseSelecting = true;
  return true;
}

void CEditorCore::ExtendMouseSelection(int x, int y) {
  if (m_bLineMode) {
    SelectLines(m_ptAnchor.line, PositionFromPoint(x, y).line);
    return;
  }
  const SEditPos hit = AdjustedHit(x, y);
  if (m_bWordMode) {
    SEditPos first_start, first_end, second_start, second_end;
    const SEditPos earlier = std::min(m_ptAnchor, hit), later = std::max(m_ptAnchor, hit);
    WordBounds(earlier, first_start, first_end);
    WordBounds(later, second_start, second_end);
    // The word at the anchor stays selected in both directions. In "alpha beta" with the anchor at
    // 8 and the pointer at 2, the words are 0 to 5 and 6 to 10, so the range goes from 10 to 0 and
    // the cursor to 0.
    if (hit < m_ptAnchor) {
      SetSelectionRange(second_end, first_start);
      m_ptCursor = first_start;
    } else {
      SetSelectionRange(first_start, second_end);
      m_ptCursor = second_end;
    }
    return;
  }
  m_ptCursor = hit;
  SetSelectionRange(m_ptAnchor, hit);
}

bool CEditorCore::OnMouseMove(int x, int y) {
  if (m_bDragPending) {
    // Cleared before the caller learns of the drag, so that a later button release is not taken
    // for a click.
    m_bDragPending = false;
    return HasSelection();
  }
  if (!m_bMouseSelecting) return false;
  // A line selection that leaves the margin goes on character by character from the same anchor.
  if (m_bLineMode && x >= kMarginWidth) m_bLineMode = m_bWordMode = false;
  ExtendMouseSelection(x, y);
  m_pHost->PlaceCaret();
  return false;
}

void CEditorCore::OnLButtonUp(int x, int y) {
  if (m_bMouseSelecting) {
    // Must come before EndMouseSelection, which clears the line and word modes this call depends
    // on.
    ExtendMouseSelection(x, y);
    EnsureVisible(m_ptCursor.ch, m_ptCursor.line);
    EndMouseSelection();
    m_nIdealColumn = VisualColumn(m_ptCursor.line, m_ptCursor.ch);
  }
  // Still pending means the mouse has not moved since the press, so it was a click inside the
  // selection.
  if (m_bDragPending) {
    m_bDragPending = false;
    MoveAllTo(AdjustedHit(x, y));
  }
}

void CEditorCore::EndMouseSelection() {
  m_bMouseSelecting = m_bWordMode = m_bLineMode = false;
  m_pHost->PlaceCaret();
}

bool CEditorCore::OnLButtonDblClk(int x, int y) {
  if (x < kMarginWidth || m_bMouseSelecting || LineCount() == 0) return false;
  // The anchor stays at the clicked point, not at the word's start; ExtendMouseSelection finds the
  // word around it again, so moving on with the button down extends by whole words.
  m_ptCursor = m_ptAnchor = AdjustedHit(x, y);
  SEditPos start, end;
  WordBounds(m_ptCursor, start, end);
  SetSelectionRange(start, end);
  m_ptCursor = end;
  m_bWordMode = true;
  m_bLineMode = false;
  m_bMouseSelecting = true;
  EnsureVisible(end.ch, end.line);
  m_pHost->PlaceCaret();
  return true;
}

void CEditorCore::OnRButtonDown(int x, int y) {
  if (LineCount() == 0) return;
  const SEditPos pos = AdjustedHit(x, y);
  if (!IsInSelection(pos)) MoveAllTo(pos);
}

// Scrolls while the pointer is outside the client area, faster when it is further off. With a line
// height of 16, y = -5 moves one line and y = -17 three.
void CEditorCore::OnSelectionTimer(int x, int y, int client_width, int client_height) {
  const int line_height = m_metrics.line_height;
  int top = m_nTopLine;
  if (y < 0) top -= y < -line_height ? 3 : 1;
  else if (y >= client_height) top += y >= client_height + line_height ? 3 : 1;
  top = std::clamp(top, 0, std::max(0, LastLine()));
  int left = m_nLeftColumn;
  if (x < 0) left -= 1;
  else if (x >= client_width) left += 1;
  // std::clamp needs an upper bound not below the lower one, so this relies on WidestLine() being
  // at least 1.
  left = std::clamp(left, 0, WidestLine() - 1);
  if (top == m_nTopLine && left == m_nLeftColumn) return;
  ScrollToTopLine(top);
  ScrollToLeftColumn(left);
  // The hit test follows the scrolling, because the same point now lies over other text.
  m_ptCursor = AdjustedHit(x, y);
  SetSelectionRange(m_ptAnchor, m_ptCursor);
  m_pHost->PlaceCaret();
}

EMouseCursor CEditorCore::CursorAt(int x, int y) {
  if (x < kMarginWidth || (LineCount() > 0 && IsInSelection(PositionFromPoint(x, y)))) return EMouseCursor::kArrow;
  return EMouseCursor::kIBeam;
}

// Keeps the dragged range apart from the selection, since a drop in this editor changes the
// selection before AfterDragSource removes the source text.
std::optional<CString> CEditorCore::MakeDragData() {
  if (!HasSelection()) return std::nullopt;
  m_ptDraggedStart = m_ptOrderedSelStart;
  m_ptDraggedEnd = m_ptOrderedSelEnd;
  return m_text.Copy(m_ptDraggedStart, m_ptDraggedEnd);
}

// Call order for a drag: MakeDragData, BeginDragSource, the drop, AfterDragSource, EndDragSource.
// The undo group stays open throughout, so an insertion here and the removal of the source belong
// together.
void CEditorCore::BeginDragSource() {
  OpenUndoGroup(true);
  m_bDragSourceActive = true;
}

void CEditorCore::AfterDragSource(bool effect_move) {
  // A copy leaves the source text in place. EndDragSource clears the flag, so this must be called
  // before it.
  if (!m_bDragSourceActive || !effect_move) return;
  RemoveWithUndo(m_ptDraggedStart.line, m_ptDraggedStart.ch, m_ptDraggedEnd.line, m_ptDraggedEnd.ch, kActionDragDrop);
}

void CEditorCore::EndDragSource() {
  m_bDragSourceActive = false;
  CloseUndoGroup();
}

bool CEditorCore::DropText(const CString& text, int x, int y) {
  if (text.IsEmpty() || LineCount() == 0) return false;
  const SEditPos pos = PositionFromPoint(x, y);
  // Text dropped on its own selection is not inserted; false tells the caller so.
  if (m_bDragSourceActive && IsInSelection(pos)) {
    MoveAllTo(pos);
    return false;
  }
  SEditPos end;
  InsertWithUndo(pos.line, pos.ch, LinesFromOutside(text.Str()).Str(), kActionDragDrop, &end);
  m_ptAnchor = pos;
  // The inserted text ends up selected, from the drop point to the end that InsertWithUndo
  // reports.
  SetSelectionRange(pos, end);
  SetCursorPosition(end);
  EnsureVisible(end.ch, end.line);
  return true;
}

void CEditorCore::ShowDropCaret(int x, int y) {
  m_bDropCaretShown = true;
  m_ptDropPos = PositionFromPoint(x, y);
  m_pHost->PlaceCaret();
}

void CEditorCore::HideDropCaret() {
  if (!m_bDropCaretShown) return;
  m_bDropCaretShown = false;
  m_pHost->PlaceCaret();
}

std::optional<std::pair<int, int>> CEditorCore::DropCaretPoint() {
  if (!m_bDropCaretShown || LineCount() == 0) return std::nullopt;
  // A drop position scrolled off to the left has no point to show a caret at.
  if (VisualColumn(m_ptDropPos.line, m_ptDropPos.ch) < m_nLeftColumn) return std::nullopt;
  int x = 0, y = 0;
  PointFromPosition(m_ptDropPos, x, y);
  return std::make_pair(x, y);
}

// The edge zones are tested vertically first, so a corner scrolls by lines. In a client area 300
// high, y = 297 scrolls down, as the zone starts at 295.
void CEditorCore::DragAutoScroll(int x, int y, int client_width, int client_height) {
  if (y < 5) {
    if (m_nTopLine > 0) ScrollToTopLine(m_nTopLine - 1);
  } else if (y >= client_height - 5) {
    if (m_nTopLine < LastLine()) ScrollToTopLine(m_nTopLine + 1);
  } else if (x < 15) {
    ScrollToLeftColumn(std::max(0, m_nLeftColumn - 1));
  } else if (x >= client_width - 5) {
    ScrollToLeftColumn(std::min(WidestLine() - 1, m_nLeftColumn + 1));
  } else {
    return;
  }
  m_pHost->UpdateWindow();
  // The text has moved under a still pointer, so the drop position is worked out again.
  ShowDropCaret(x, y);
}

bool CEditorCore::CopyToClipboard(const CString& text) {
  if (text.IsEmpty()) return false;
  if (m_settings.dont_copy_syntax_highlighting) return m_pHost->SetClipboard(LinesToOutside(text.Str()), nullptr);
  // CopyAsHtml reads the current selection, not the argument, so text must be the selection's text
  // for the two formats to agree.
  const std::string html = CopyAsHtml();
  return m_pHost->SetClipboard(LinesToOutside(text.Str()), &html);
}

bool CEditorCore::CopySelection() {
  if (!HasSelection()) return false;
  return CopyToClipboard(m_text.Copy(m_ptOrderedSelStart, m_ptOrderedSelEnd));
}

void CEditorCore::OnCut() {
  if (!HasSelection()) return;
  // Local copies, because MoveAllTo changes the selection before the removal uses its bounds. The
  // copying needs the selection intact and so comes first.
  const SEditPos start = m_ptOrderedSelStart, end = m_ptOrderedSelEnd;
  CopySelection();
  MoveAllTo(start);
  RemoveWithUndo(start.line, start.ch, end.line, end.ch, kActionCut);
}

// A clipboard without text removes the selection and inserts nothing.
void CEditorCore::OnPaste() {
  OpenUndoGroup(true);
  // Comes before the insertion, which goes to wherever the removal leaves the cursor; the group
  // makes both one undo step.
  RemoveSelection();
  if (const std::optional<CString> text = m_pHost->ReadClipboardText(); text && !text->IsEmpty()) {
    SEditPos end;
    InsertWithUndo(m_ptCursor.line, m_ptCursor.ch, LinesFromOutside(text->Str()).Str(), kActionPaste, &end);
    MoveAllTo(end);
  }
  CloseUndoGroup();
}
