/*
 * Changes the editor's text and keeps the cursor, selection, scroll position and per-line caches
 * in step with it. InsertTextAt and RemoveTextRange check their positions, alter m_text, then
 * describe the change in a context object, which RefreshAfterEdit uses to move caches and
 * positions and to tell the host what to repaint. Neither records an undo step. Positions are
 * written {ch, line}, whereas InsertTextAt takes the line before ch. LineCount() reports 0 until
 * Initialise has run.
 */
#include "dashboard/editor/EditorCore.h"

#include <algorithm>
#include <stdexcept>

CEditorCore::CEditorCore() {
  m_settings.Load(m_system);
  m_widthTable.assign(65536, 0xFFFF);
  RegisterCommands();
}

void CEditorCore::SetMetrics(SEditorMetrics metrics) {
  m_metrics = std::move(metrics);
  if (m_metrics.char_width <= 0) m_metrics.char_width = 1;
  if (m_metrics.line_height <= 0) m_metrics.line_height = 16;
  // Cached widths belong to the previous font, so each code unit goes back to unmeasured.
  std::fill(m_widthTable.begin(), m_widthTable.end(), 0xFFFF);
  m_nVisibleLines = m_nVisibleColumns = -1;
}

void CEditorCore::SetClientSize(int width, int height) {
  m_nClientWidth = width;
  m_nClientHeight = height;
  // Dropped before the scroll bars update, so that they cannot work from counts cached for the old
  // size.
  m_nVisibleLines = m_nVisibleColumns = -1;
  UpdateVerticalScrollBar();
  UpdateHorizontalScrollBar();
}

void CEditorCore::ReloadSettings() {
  m_settings.LoadOptionsAndColours(m_system);
  // Widths in columns are forgotten so that they are measured again under the new options; the
  // colouring states stay.
  std::fill(m_lineWidths.begin(), m_lineWidths.end(), -1);
  m_nWidestLine = -1;
  m_pHost->InvalidateAll();
}

void CEditorCore::Initialise() {
  m_text.Clear();
  // Must be set before the scroll bars update, because LineCount() hides the stored lines while it
  // is false.
  m_bTextInitialised = true;
  m_undo.clear();
  m_nUndoPosition = 0;
  m_bGroupOpen = m_bNextBeginsGroup = false;
  m_text.AddLine(nullptr, -1, -1);
  ResetViewState();
  UpdateVerticalScrollBar();
  UpdateHorizontalScrollBar();
}

// A ch equal to the line length is valid, as the place after the last character: "abc" accepts 0
// to 3 and throws on 4. The line is tested first, so LineLength never sees a bad one.
void CEditorCore::CheckPosition(SEditPos pos) const {
  if (pos.line < 0 || pos.line >= m_text.LineCount() || pos.ch < 0 || pos.ch > m_text.LineLength(pos.line))
    throw std::out_of_range("editor position out of range");
}

bool CEditorCore::InsertTextAt(int line, int ch, std::u16string_view text, SEditPos* end) {
  CheckPosition({ch, line});
  m_bKeywordCheckPending = true;
  const SEditPos start{ch, line};
  const SEditPos after = m_text.Insert(start, text);
  const CInsertContext context(start, after);
  // Flag bit 1 updates widths and the horizontal bar, bit 2 says the number of lines changed.
  RefreshAfterEdit(line, context, after.line != line ? 3 : 0x101, line);
  if (end) *end = after;
  return true;
}

bool CEditorCore::RemoveTextRange(int start_line, int start_ch, int end_line, int end_ch) {
  const SEditPos start{start_ch, start_line}, end{end_ch, end_line};
  CheckPosition(start);
  CheckPosition(end);
  // Both ends and their order are checked before the text is touched, so a throw here leaves it
  // unaltered. An empty range passes.
  if (end < start) throw std::invalid_argument("editor range reversed");
  m_bKeywordCheckPending = true;
  m_text.Remove(start, end);
  const CDeleteContext context(start, end);
  RefreshAfterEdit(start_line, context, start_line == end_line ? 0x101 : 3, end_line);
  return true;
}

void CEditorCore::CopyTextRange(int start_line, int start_ch, int end_line, int end_ch, CString& out) const {
  CheckPosition({start_ch, start_line});
  CheckPosition({end_ch, end_line});
  out = m_text.Copy({start_ch, start_line}, {end_ch, end_line});
}

CString CEditorCore::GetWholeText() const {
  if (LineCount() == 0) return {};
  return m_text.Copy({0, 0}, m_text.End());
}

// Caches shift with the lines instead of being recomputed: a line's colouring state is kept
// when the edited lines end in the same state as before, otherwise every later state goes.
void CEditorCore::RefreshAfterEdit(int line, const CUpdateContext& context, int flags, int old_end_line) {
  const int new_end_line = context.m_end.line == context.m_start.line ? line : std::max(line, context.m_end.line);
  // A deletion's m_end lies in the text that is gone, so only its first line remains to be
  // refreshed.
  const int last_new = dynamic_cast<const CInsertContext*>(&context) ? new_end_line : line;
  const int old_last = std::min<int>(old_end_line, static_cast<int>(m_lineStates.size()) - 1);
  // Read before the caches shift, while the indexes still refer to the old lines.
  const std::int64_t old_end_state = old_last >= line ? m_lineStates[static_cast<std::size_t>(old_last)] : -1;
  // Needs the old widths, so it too comes before the shift.
  if (flags & 1) LeaveWidestCount(line, old_end_line);
  if (flags & 2) {
    const int removed = old_end_line - line;
    const int added = last_new - line;
    auto resize = [&](auto& cache) {
      if (static_cast<int>(cache.size()) <= line) return;
      if (removed > 0) cache.erase(cache.begin() + line + 1, cache.begin() + std::min<int>(line + 1 + removed, cache.size()));
      if (added > 0) cache.insert(cache.begin() + line + 1, added, -1);
    };
    resize(m_lineStates);
    resize(m_lineWidths);
  }
  m_lineStates.resize(static_cast<std::size_t>(LineCount()), -1);
  m_lineWidths.resize(static_cast<std::size_t>(LineCount()), -1);
  for (int idx = line; idx <= last_new && idx < LineCount(); ++idx) {
    m_lineStates[static_cast<std::size_t>(idx)] = -1;
    m_lineWidths[static_cast<std::size_t>(idx)] = -1;
  }
  const bool above_known = line == 0 || m_lineStates[static_cast<std::size_t>(line - 1)] >= 0;
  // The states are compared only when the line above and the old end are both known.
  const bool same_end = above_known && old_end_state >= 0 && static_cast<std::int64_t>(LineStartState(last_new)) == old_end_state;
  if (!same_end) std::fill(m_lineStates.begin() + std::min(last_new + 1, LineCount()), m_lineStates.end(), -1);

  // The repaint stops at last_new only if no line moved and the end state held; otherwise -1 is
  // passed as the last line.
  m_pHost->InvalidateLines(line, same_end && !(flags & 2) ? last_new : -1);
  for (SEditPos* pos : {&m_ptCursor, &m_ptSelStart, &m_ptSelEnd, &m_ptAnchor}) context.AdjustPosition(*pos);
  // A drop into the same text shifts the dragged range, which AfterDragSource may still have to
  // remove.
  if (m_bDragSourceActive) {
    context.AdjustPosition(m_ptDraggedStart);
    context.AdjustPosition(m_ptDraggedEnd);
  }
  // The top line is treated as a position, so an edit above it moves m_nTopLine along with the
  // text.
  SEditPos top{0, m_nTopLine};
  context.AdjustPosition(top);
  const int old_top = m_nTopLine;
  m_nTopLine = std::clamp(top.line, 0, std::max(0, LineCount() - 1));
  if (old_top != m_nTopLine) m_pHost->Scrolled(m_nTopLine - old_top, 0);
  // The ordered ends are copies that the context did not adjust, so they are rebuilt here.
  NormalizeSelection();
  m_pHost->PlaceCaret();
  if (flags & 2) UpdateVerticalScrollBar();
  if (flags & 1) {
    JoinWidestCount(line, last_new);
    // No line of the widest width is left, so the maximum is marked unknown.
    if (m_nWidestCount <= 0) m_nWidestLine = -1;
    if (!m_bBlockIndent) UpdateHorizontalScrollBar();
  }
}

// m_ptSelStart and m_ptSelEnd keep the direction of selecting, so the end may come first. The
// ordered pair is in text order and must be rebuilt whenever either changes.
void CEditorCore::NormalizeSelection() {
  if (m_ptSelEnd < m_ptSelStart) {
    m_ptOrderedSelStart = m_ptSelEnd;
    m_ptOrderedSelEnd = m_ptSelStart;
  } else {
    m_ptOrderedSelStart = m_ptSelStart;
    m_ptOrderedSelEnd = m_ptSelEnd;
  }
}

void CEditorCore::SetSelectionRange(SEditPos start, SEditPos end) {
  if (start == m_ptSelStart) {
    if (end != m_ptSelEnd) m_pHost->InvalidateLines(m_ptSelEnd.line, end.line);
  } else {
    m_pHost->InvalidateLines(start.line, end.line);
    m_pHost->InvalidateLines(m_ptSelStart.line, m_ptSelEnd.line);
  }
  m_ptSelStart = start;
  m_ptSelEnd = end;
  NormalizeSelection();
}

void CEditorCore::SetCursorPosition(SEditPos pos) {
  m_ptCursor = pos;
  // Overwrites the ideal column, so a caller that wants to keep the old one must save it first.
  m_nIdealColumn = VisualColumn(pos.line, pos.ch);
  m_pHost->PlaceCaret();
}

bool CEditorCore::IsInSelection(SEditPos pos) const {
  const SEditPos start = m_ptOrderedSelStart, end = m_ptOrderedSelEnd;
  if (pos.line < start.line || pos.line > end.line) return false;
  if (start.line == end.line) return pos.ch >= start.ch && pos.ch < end.ch;
  if (pos.line == start.line) return pos.ch >= start.ch;
  if (pos.line == end.line) return pos.ch < end.ch;
  return true;
}

void CEditorCore::MoveAllTo(SEditPos pos) {
  m_ptAnchor = pos;
  SetSelectionRange(pos, pos);
  SetCursorPosition(pos);
  EnsureVisible(pos.ch, pos.line);
}

void CEditorCore::SelectAllText() {
  const SEditPos end = TextEnd();
  m_ptAnchor = {0, 0};
  SetSelectionRange({0, 0}, end);
  SetCursorPosition(end);
  EnsureVisible(end.ch, end.line);
}

// At a line's end this steps to the start of the next line, and at the end of the text it returns
// pos unchanged. A surrogate pair counts as one character, so from ch 1 before a pair it goes to
// 3; an unpaired half is one step.
SEditPos CEditorCore::NextCharPos(SEditPos pos) const {
  const std::u16string_view text = LineText(pos.line);
  if (pos.ch >= static_cast<int>(text.size())) {
    return pos.line < LastLine() ? SEditPos{0, pos.line + 1} : pos;
  }
  int step = 1;
  if (IsHighSurrogate(text[pos.ch]) && pos.ch + 1 < static_cast<int>(text.size()) && IsLowSurrogate(text[pos.ch + 1]))
    step = 2;
  return {pos.ch + step, pos.line};
}

SEditPos CEditorCore::PrevCharPos(SEditPos pos) const {
  if (pos.ch == 0) return pos.line > 0 ? SEditPos{LineLength(pos.line - 1), pos.line - 1} : pos;
  const std::u16string_view text = LineText(pos.line);
  int step = 1;
  // Two units must precede pos before text[pos.ch - 2] can be read.
  if (pos.ch >= 2 && IsLowSurrogate(text[pos.ch - 1]) && IsHighSurrogate(text[pos.ch - 2])) step = 2;
  return {pos.ch - step, pos.line};
}

// A position between the halves of a surrogate pair moves to the pair's start.
SEditPos CEditorCore::SnapToChar(SEditPos pos) const {
  const std::u16string_view text = LineText(pos.line);
  if (pos.ch > 0 && pos.ch < static_cast<int>(text.size()) && IsLowSurrogate(text[pos.ch]) && IsHighSurrogate(text[pos.ch - 1]))
    --pos.ch;
  return pos;
}
