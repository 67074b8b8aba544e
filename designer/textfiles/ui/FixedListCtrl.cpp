/*
 * Draws the file's lines in a virtual list box with a vertical line at each break, and edits the
 * shared break set by mouse. CreateFont has to run before drawing, as it supplies the font and
 * line height. Drawing measures the character width that the click handler then uses, so breaks
 * and clicks follow the same grid and scroll offset.
 */
#include "designer/textfiles/ui/FixedListCtrl.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

CFixedListCtrl::CFixedListCtrl(wxWindow* parent, int id, CFixedColumnBreaks& breaks)
    : wxVListBox(parent, id, wxDefaultPosition, wxSize(560, 220), wxBORDER_SUNKEN | wxVSCROLL | wxALWAYS_SHOW_SB),
      m_breaks(breaks),
      m_clrLine(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)),
      m_clrBack(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)) {
  Bind(wxEVT_LEFT_UP, &CFixedListCtrl::OnLeftUp, this);
}

wxFont CFixedListCtrl::LineFont() {
  wxFont font(wxFontInfo(10).FaceName("Liberation Mono").AntiAliased());
  if (!font.IsOk()) font = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
  return font;
}

void CFixedListCtrl::CreateFont() {
  m_font = LineFont();
  wxClientDC dc(this);
  dc.SetFont(m_font);
  const wxFontMetrics metrics = dc.GetFontMetrics();
  m_nAveCharWidth = metrics.averageWidth;
  m_nLineHeight = metrics.height + metrics.externalLeading;
}

void CFixedListCtrl::SetLines(const std::vector<CString>& lines, int max_line_chars) {
  m_lines = lines;
  m_nMaxLineChars = max_line_chars;
  SetItemCount(m_lines.size());
  RefreshAll();
}

void CFixedListCtrl::SetScrollX(int pixels) {
  m_nScrollX = pixels;
  RefreshAll();
}

// Until CreateFont has measured the font, 16 pixels stand in, so no item has zero height.
wxCoord CFixedListCtrl::OnMeasureItem(size_t) const { return m_nLineHeight > 0 ? m_nLineHeight : 16; }

void CFixedListCtrl::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t) const {
  // Items never show as selected.
  dc.SetBrush(wxBrush(m_clrBack));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(rect);
}

void CFixedListCtrl::OnDrawItem(wxDC& dc, const wxRect& rect, size_t item) const {
  if (item >= m_lines.size()) return;
  dc.SetFont(m_font);
  m_nCharWidth = dc.GetTextExtent("X").GetWidth();
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  const int left = rect.GetLeft() - m_nScrollX;
  const int text_height = dc.GetTextExtent("X").GetHeight();
  // Long lines are drawn as far as a screen can show.
  dc.DrawText(ToWx(m_lines[item].Left(2000)), left, rect.GetTop() + (rect.GetHeight() - text_height) / 2);
  dc.SetPen(wxPen(m_clrLine.ChangeLightness(70), 1));
  for (int p : m_breaks.Positions()) {
    // With 8-pixel characters, a scroll of 16 and a rectangle starting at 0, left is -16 and a
    // break at 5 is drawn at x = 24.
    const int x = left + p * m_nCharWidth;
    // DrawLine leaves out its end point, so the extra pixel joins the line to the one in the next
    // row.
    dc.DrawLine(x, rect.GetTop(), x, rect.GetBottom() + 1);
  }
}

void CFixedListCtrl::OnLeftUp(wxMouseEvent& event) {
  const int p = CFixedColumnBreaks::PositionFromClick(event.GetX(), m_nScrollX, m_nCharWidth);
  if (p > 0) {
    m_breaks.Toggle(p);
    RefreshAll();
    Update();
  }
  // Skipping lets the list box do its own handling of the button release.
  event.Skip();
}
