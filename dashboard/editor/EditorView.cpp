// Colouring states, column arithmetic, geometry and scrolling of the editor.
#include <algorithm>
#include <cstdlib>

#include "dashboard/editor/EditorCore.h"
#include "platform/core/profile.h"

std::uint32_t CEditorCore::LineStartState(int line) {
  if (line < 0) return 0;
  // Added entries are -1, which marks a state not yet computed; existing entries keep their
  // values.
  m_lineStates.resize(static_cast<std::size_t>(LineCount()), -1);
  int known = line;
  while (known >= 0 && m_lineStates[static_cast<std::size_t>(known)] < 0) --known;
  std::uint32_t state = known >= 0 ? static_cast<std::uint32_t>(m_lineStates[static_cast<std::size_t>(known)]) : 0;
  for (int idx = known + 1; idx <= line; ++idx) {
    SLineInfo& info = m_text.Line(idx);
    // The null block list asks for the state alone, as nothing is painted here.
    state = ColourLine(state, info.text.get(), info.length, m_keywords, nullptr);
    m_lineStates[static_cast<std::size_t>(idx)] = state;
  }
  return state;
}

void CEditorCore::ColourLineForPaint(int line, std::vector<SColourBlock>& blocks) {
  const std::uint32_t start = LineStartState(line - 1);
  SLineInfo& info = m_text.Line(line);
  const std::uint32_t end = ColourLine(start, info.text.get(), info.length, m_keywords, &blocks);
  // Storing the end state lets the next line be painted without colouring this one again.
  m_lineStates[static_cast<std::size_t>(line)] = end;
}

int CEditorCore::CharWidthOf(char16_t c) {
  std::uint16_t& cached = m_widthTable[c];
  // 0xFFFF marks a width not yet measured. The remainder by 256 keeps stored widths at 255 or
  // less, so none can be mistaken for the mark.
  if (cached == 0xFFFF) {
    // Without a measuring function a low surrogate is 0 wide, so a surrogate pair takes up one
    // character width.
    const int width = m_metrics.measure ? m_metrics.measure(c) : (IsLowSurrogate(c) ? 0 : m_metrics.char_width);
    cached = static_cast<std::uint16_t>(width % 256);
  }
  return cached;
}

int CEditorCore::PixelAdvance(int line, int ch) {
  const std::u16string_view text = LineText(line);
  // At least 1, as the tab arithmetic divides by it.
  const int tab = std::max(1, m_settings.tab_size * m_metrics.char_width);
  int x = 0;
  const int end = std::min<int>(ch, static_cast<int>(text.size()));
  // A tab advances to the next stop, even from exactly on one: with stops every 32 pixels, x = 40
  // gives 64 and x = 32 also gives 64.
  for (int idx = 0; idx < end; ++idx) x = text[idx] == u'\t' ? (x / tab + 1) * tab : x + CharWidthOf(text[idx]);
  return x;
}

int CEditorCore::VisualColumn(int line, int ch) { return PixelAdvance(line, ch) / m_metrics.char_width; }

int CEditorCore::CharIndexForColumn(int line, int column) {
  if (column <= 0) return 0;
  const std::u16string_view text = LineText(line);
  const int tab = std::max(1, m_settings.tab_size * m_metrics.char_width);
  const int target = column * m_metrics.char_width;
  int x = 0;
  for (int idx = 0; idx < static_cast<int>(text.size()); ++idx) {
    const int next = text[idx] == u'\t' ? (x / tab + 1) * tab : x + CharWidthOf(text[idx]);
    // Picks the nearer edge of the character that reaches the target. For a leading tab 32 pixels
    // wide and characters of 8, column 2 (pixel 16) stays before the tab and column 3 (pixel 24)
    // goes after it.
    if (next >= target) {
      const int own = next - x;
      const int index = next - own / 2 < target ? idx + 1 : idx;
      return SnapToChar({index, line}).ch;
    }
    x = next;
  }
  return static_cast<int>(text.size());
}

// Counts columns rather than pixels, so measured widths play no part. With a tab size of 4, "ab",
// a tab and "c" give 2, then 4, then 5. The tab size must not be 0 here.
int CEditorCore::LineWidthInColumns(int line) {
  m_lineWidths.resize(static_cast<std::size_t>(LineCount()), -1);
  int& cached = m_lineWidths[static_cast<std::size_t>(line)];
  if (cached >= 0) return cached;
  const int tab = m_settings.tab_size;
  int columns = 0;
  for (char16_t c : LineText(line)) {
    if (c == u'\t') columns = (columns / tab + 1) * tab;
    else if (!IsLowSurrogate(c)) ++columns;
  }
  return cached = columns;
}

int CEditorCore::WidestLine() {
  if (m_nWidestLine < 0) {
    // Zero must be set before the count, because JoinWidestCount does nothing while the value is
    // negative.
    m_nWidestLine = 0;
    m_nWidestCount = 0;
    JoinWidestCount(0, LineCount() - 1);
  }
  // The extra 1024 columns leave room to scroll past the widest line; UpdateHorizontalScrollBar
  // subtracts them again.
  return m_nWidestLine + 1024;
}

// Takes lines out of the count of those sharing the greatest width. It reads the cached widths, so
// it must run while they still describe the lines as they were counted.
void CEditorCore::LeaveWidestCount(int first, int last) {
  if (m_nWidestLine < 0) return;
  const int end = std::min(last, static_cast<int>(m_lineWidths.size()) - 1);
  for (int line = first; line <= end; ++line) {
    if (m_lineWidths[static_cast<std::size_t>(line)] == m_nWidestLine) --m_nWidestCount;
  }
}

void CEditorCore::JoinWidestCount(int first, int last) {
  if (m_nWidestLine < 0) return;
  for (int line = first; line <= last && line < LineCount(); ++line) {
    const int width = LineWidthInColumns(line);
    // A wider line restarts the count: after two lines of 80, one of 95 makes the maximum 95 with
    // a count of 1.
    if (width > m_nWidestLine) {
      m_nWidestLine = width;
      m_nWidestCount = 0;
    }
    if (width == m_nWidestLine) ++m_nWidestCount;
  }
}

int CEditorCore::VisibleLines() {
  // Only whole lines count: a height of 100 with lines of 16 gives 6. A negative value means not
  // yet computed.
  if (m_nVisibleLines < 0) m_nVisibleLines = std::max(0, m_nClientHeight / m_metrics.line_height);
  return m_nVisibleLines;
}

int CEditorCore::VisibleColumns() {
  if (m_nVisibleColumns < 0) m_nVisibleColumns = std::max(0, (m_nClientWidth - kMarginWidth) / m_metrics.char_width - 5);
  return m_nVisibleColumns;
}

// Returns the character whose cell contains the point, not the nearest edge. With widths of 8,
// pixel 8 of the text belongs to character 1. Points outside the text are limited to the first or
// last line and to the line's end.
SEditPos CEditorCore::PositionFromPoint(int x, int y) {
  if (LineCount() == 0) return {};
  const int line = std::clamp(y / m_metrics.line_height + m_nTopLine, 0, LastLine());
  const int target = std::max(0, x + m_metrics.char_width * m_nLeftColumn - kMarginWidth);
  const std::u16string_view text = LineText(line);
  const int tab = std::max(1, m_settings.tab_size * m_metrics.char_width);
  int advance = 0;
  for (int idx = 0; idx < static_cast<int>(text.size()); ++idx) {
    advance = text[idx] == u'\t' ? (advance / tab + 1) * tab : advance + CharWidthOf(text[idx]);
    if (advance > target) return SnapToChar({idx, line});
  }
  return {static_cast<int>(text.size()), line};
}

// The result is relative to the scrolled window, so it is negative for text above or to the left
// of it.
void CEditorCore::PointFromPosition(SEditPos pos, int& x, int& y) {
  y = (pos.line - m_nTopLine) * m_metrics.line_height;
  x = PixelAdvance(pos.line, pos.ch) + kMarginWidth - m_metrics.char_width * m_nLeftColumn;
}

std::optional<std::pair<int, int>> CEditorCore::CaretPoint() {
  if (!m_bFocused || m_bDropCaretShown || LineCount() == 0) return std::nullopt;
  if (VisualColumn(m_ptCursor.line, m_ptCursor.ch) < m_nLeftColumn) return std::nullopt;
  int x = 0, y = 0;
  PointFromPosition(m_ptCursor, x, y);
  return std::make_pair(x, y);
}

void CEditorCore::SetFocused(bool focused) {
  m_bFocused = focused;
  m_pHost->InvalidateLines(m_ptOrderedSelStart.line, m_ptOrderedSelEnd.line);
  if (!focused) EndMouseSelection();
  m_pHost->PlaceCaret();
}

void CEditorCore::EnsureVisible(int ch, int line) {
  if (LineCount() == 0) return;
  int top = m_nTopLine;
  if (line >= top + VisibleLines()) top = line - VisibleLines() + 1;
  if (line < top) top = line;
  top = std::clamp(top, 0, LastLine());
  if (top != m_nTopLine) ScrollToTopLine(top);
  const int column = VisualColumn(line, ch);
  int left = m_nLeftColumn;
  if (left + VisibleColumns() < column) left = column - VisibleColumns();
  // Moving left keeps 5 columns of context before the caret; the clamp below stops the result at
  // 0.
  if (column < left) left = column - 5;
  left = std::clamp(left, 0, WidestLine() - 1);
  if (left != m_nLeftColumn) ScrollToLeftColumn(left);
  m_pHost->PlaceCaret();
}

// Scrolling never animates: the stepped form moves at once as well.
void CEditorCore::ScrollToTopLine(int line) {
  if (line == m_nTopLine) return;
  const int old = m_nTopLine;
  m_nTopLine = line;
  // The host receives the signed distance, new minus old, once the field already holds the new
  // value.
  m_pHost->Scrolled(line - old, 0);
  m_pHost->ScrollBarsChanged();
}

void CEditorCore::ScrollToLeftColumn(int column) {
  if (column == m_nLeftColumn) return;
  const int old = m_nLeftColumn;
  m_nLeftColumn = column;
  m_pHost->Scrolled(0, column - old);
  m_pHost->ScrollBarsChanged();
}

void CEditorCore::ResetViewState() {
  m_nTopLine = m_nLeftColumn = 0;
  // The -1 values here and below make sizes and the widest line be computed again on next use.
  m_nVisibleLines = m_nVisibleColumns = -1;
  m_nWidestLine = -1;
  m_nIdealColumn = -1;
  m_settings.tab_size = SanitizeTabSize(pelmaris::core::GetProfileInt(u"Options", u"TabSize", 4));
  m_ptAnchor = m_ptCursor = m_ptSelStart = m_ptSelEnd = m_ptOrderedSelStart = m_ptOrderedSelEnd = {};
  // Both caches are indexed by line, so they must not outlive the text they were computed from.
  m_lineStates.clear();
  m_lineWidths.clear();
  m_bOverwrite = false;
  m_pHost->PlaceCaret();
}

CEditorCore::SScrollInfo CEditorCore::VerticalScrollInfo() {
  return {std::max(0, LineCount() - 1), std::max(1, VisibleLines()), m_nTopLine};
}

CEditorCore::SScrollInfo CEditorCore::HorizontalScrollInfo() {
  return {WidestLine() - 1, std::max(1, VisibleColumns()), m_nLeftColumn};
}

void CEditorCore::UpdateVerticalScrollBar() {
  if (LineCount() <= VisibleLines() && m_nTopLine > 0) {
    const int old = m_nTopLine;
    m_nTopLine = 0;
    m_pHost->Scrolled(-old, 0);
    m_pHost->InvalidateAll();
  }
  m_pHost->ScrollBarsChanged();
}

void CEditorCore::UpdateHorizontalScrollBar() {
  if (WidestLine() - 1024 <= VisibleColumns() && m_nLeftColumn > 0) {
    const int old = m_nLeftColumn;
    m_nLeftColumn = 0;
    m_pHost->Scrolled(0, -old);
    m_pHost->InvalidateAll();
  }
  m_pHost->ScrollBarsChanged();
}

void CEditorCore::OnVScroll(EScroll code, int track) {
  int top = m_nTopLine;
  switch (code) {
    case EScroll::kLineUp: top -= 1; break;
    case EScroll::kLineDown: top += 1; break;
    // A page is one line short of the window, so one line stays in sight as a reference.
    case EScroll::kPageUp: top -= VisibleLines() - 1; break;
    case EScroll::kPageDown: top += VisibleLines() - 1; break;
    case EScroll::kTop: top = 0; break;
    // With 100 lines and 20 visible the top becomes 81, which leaves one empty row under the last
    // line.
    case EScroll::kBottom: top = LineCount() - VisibleLines() + 1; break;
    case EScroll::kThumb: top = track; break;
  }
  // The inner max keeps the upper bound from falling below 0, since clamp needs ordered bounds.
  ScrollToTopLine(std::clamp(top, 0, std::max(0, LastLine())));
  m_pHost->PlaceCaret();
}

void CEditorCore::OnHScroll(EScroll code, int track) {
  int left = m_nLeftColumn;
  switch (code) {
    case EScroll::kLineUp: left -= 1; break;
    case EScroll::kLineDown: left += 1; break;
    case EScroll::kPageUp: left -= VisibleColumns() - 1; break;
    case EScroll::kPageDown: left += VisibleColumns() - 1; break;
    case EScroll::kTop: left = 0; break;
    case EScroll::kBottom: left = WidestLine() - VisibleColumns() + 1; break;
    case EScroll::kThumb: left = track; break;
  }
  ScrollToLeftColumn(std::clamp(left, 0, WidestLine() - 1));
  m_pHost->PlaceCaret();
}

void CEditorCore::OnMouseWheel(int delta) {
  // A delta of 120 moves 6 lines up, a negative one moves down, and anything smaller than 20 moves
  // nothing.
  ScrollToTopLine(std::clamp(m_nTopLine - delta / 20, 0, std::max(0, LastLine())));
  m_pHost->PlaceCaret();
}
