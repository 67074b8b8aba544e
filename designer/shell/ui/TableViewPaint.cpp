// The diagram's painting: relations as lines with end circles, tables as boxes of rows.
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "designer/shell/ui/DesignerImages.h"
#include "designer/shell/ui/TableView.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

namespace {

constexpr int kEndRadius = 5;
const wxColour kRed(255, 0, 0);

wxColour System(wxSystemColour colour) { return wxSystemSettings::GetColour(colour); }

wxRect ToWxRect(const CRect& rect) { return {rect.left, rect.top, rect.Width(), rect.Height()}; }

// The area a relation's line and end circles cover.
wxRect RelationBounds(const CRelation& relation) {
  const auto line = RelationPolyline(relation);
  // Starts as the 1 by 1 box of the first point and grows by each further one. A line spanning
  // (10, 20) to (110, 60) covers 101 by 41; inflated by 7 it starts at (3, 13) and covers 115 by
  // 55.
  wxRect bounds(wxPoint(line[0].x, line[0].y), wxPoint(line[0].x, line[0].y));
  for (const CPoint point : line) bounds.Union(wxRect(point.x, point.y, 1, 1));
  // The margin takes in the end circles and the two pixel pen of a selected relation. Were it too
  // small, a partial repaint would leave pieces of circle missing.
  return bounds.Inflate(kEndRadius + 2);
}

}  // namespace

// Only what meets the damaged area is drawn: a box drag repaints two small rectangles, not
// the whole query.
void CTableView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(System(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  // From here on the origin follows the scroll position, so everything below is drawn in diagram
  // coordinates.
  DoPrepareDC(dc);
  const CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  const wxRegion& damaged = GetUpdateRegion();
  // The update region is in window coordinates, the boxes are in diagram coordinates. With the
  // view scrolled down by 100, a box at y 150 is tested at y 50. A partial overlap counts as
  // damaged too.
  const auto is_damaged = [&](wxRect diagram_rect) {
    diagram_rect.SetPosition(CalcScrolledPosition(diagram_rect.GetPosition()));
    return damaged.Contains(diagram_rect) != wxOutRegion;
  };
  dc.SetFont(m_font);
  // Lines first, so that the boxes cover them: a line never strikes through a row's text.
  for (const auto& relation : query->m_arrRelations) {
    if (is_damaged(RelationBounds(*relation))) DrawRelation(dc, *query, *relation);
  }
  const bool focused = HasFocus();
  // Painted from the last table to the first, so where boxes overlap the one with the lower index
  // lies on top. The selected table is left out here.
  for (int idx = query->m_arrTables.GetSize() - 1; idx >= 0; --idx) {
    const CTable* table = query->m_arrTables[idx];
    if (table != query->m_pSelectedTable && is_damaged(ToWxRect(table->m_rectBox).Inflate(1))) {
      DrawTable(dc, *query, *table, false, focused);
    }
  }
  // Drawn after all the others, so it covers them, and without the damage test.
  if (query->m_pSelectedTable) DrawTable(dc, *query, *query->m_pSelectedTable, true, focused);
}

void CTableView::DrawRelation(wxDC& dc, const CQuery& query, const CRelation& relation) const {
  // A relation with criterias of its own is red, the others have the text colour; being selected
  // shows in the pen's width, not in the colour.
  const wxColour colour = relation.m_criterias.GetSize() > 0 ? kRed : System(wxSYS_COLOUR_WINDOWTEXT);
  dc.SetPen(wxPen(colour, query.m_pSelectedRelation == &relation ? 2 : 1));
  const auto line = RelationPolyline(relation);
  const wxPoint points[] = {{line[0].x, line[0].y}, {line[1].x, line[1].y}, {line[2].x, line[2].y},
                            {line[3].x, line[3].y}};
  dc.DrawLines(4, points);
  const wxBrush filled(colour);
  const wxBrush hollow(System(wxSYS_COLOUR_WINDOW));
  // A right join leaves the circle at the line's first end hollow, a left join the one at its last
  // end; with any other join type both are filled. The hollow brush has the window's colour, so it
  // also hides the line's end inside the circle.
  dc.SetBrush(relation.m_nJoinType == kJoinRight ? hollow : filled);
  dc.DrawCircle(points[0], kEndRadius);
  dc.SetBrush(relation.m_nJoinType == kJoinLeft ? hollow : filled);
  dc.DrawCircle(points[3], kEndRadius);
}

void CTableView::DrawTable(wxDC& dc, const CQuery& query, const CTable& table, bool selected, bool focused) const {
  const CRect& box = table.m_rectBox;
  // A selected table keeps its plain title while the view lacks the focus; its current row then
  // goes grey instead.
  const bool lit = selected && focused;
  const wxColour title_back = System(lit ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNFACE);
  const wxColour title_text = System(lit ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_BTNTEXT);
  const wxColour window = System(wxSYS_COLOUR_WINDOW);
  const wxPen frame(System(wxSYS_COLOUR_BTNTEXT));
  dc.SetPen(frame);
  dc.SetBrush(wxBrush(window));
  dc.DrawRectangle(ToWxRect(box));
  const wxRect title(box.left, box.top, box.Width(), table.m_rectTitle.Height());
  dc.SetBrush(wxBrush(title_back));
  dc.DrawRectangle(title);
  const wxBitmap icon = designer_images::TableIcon(table.m_nSourceKind, table.m_arrSourceFiles.GetSize() > 1);
  // Centres the icon in the title as 12 pixels high: a title of 20 puts it 4 below the box's top.
  if (icon.IsOk()) dc.DrawBitmap(icon, box.left + 2, box.top + (title.height - 12) / 2, true);
  dc.SetTextForeground(title_text);
  // The text starts 16 pixels in, to the right of the icon, and ends 2 before the box's right
  // edge.
  dc.DrawLabel(ToWx(table.m_strDisplayName), wxRect(box.left + 16, box.top + 2, box.Width() - 18, title.height - 4),
               wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
  // Made at the first table painted and kept for all later ones.
  static const wxBitmap funnel = designer_images::FunnelBitmap();
  for (const auto& field : table.m_arrFields) {
    if (field->m_nHidden) continue;
    // A row's rectangle is relative to the top of its box, and one pixel is taken off each side so
    // that the fill spares the frame. With the box at 100 and a row from 20 to 36, y is 121 and
    // the height 14.
    const wxRect row(box.left + 1, box.top + field->m_rectRow.top + 1, box.Width() - 2, field->m_rectRow.Height() - 2);
    const bool current = selected && table.m_pSelectedField == field.get();
    wxColour back = window;
    // Red marks a transformed field. It stays on the grey of an unfocused current row, but gives
    // way to the highlight's own text colour on a focused one.
    wxColour text = field->IsTransformed() ? kRed : System(wxSYS_COLOUR_WINDOWTEXT);
    if (current && focused) {
      back = System(wxSYS_COLOUR_HIGHLIGHT);
      text = System(wxSYS_COLOUR_HIGHLIGHTTEXT);
    } else if (current) {
      back = System(wxSYS_COLOUR_BTNFACE);
    }
    // Without a pen the fills draw no outline of their own.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(window));
    // The margin keeps the window's colour even in the current row, so the funnel is never drawn
    // on the highlight.
    dc.DrawRectangle(row.x, row.y, CQueryDiagram::kRowMargin, row.height);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(row.x + CQueryDiagram::kRowMargin, row.y, row.width - CQueryDiagram::kRowMargin, row.height);
    if (query.HasCriterionOnField(field.get())) {
      // Centres the funnel as 15 pixels high: in a row of 17 it starts 2 below the row's top.
      dc.DrawBitmap(funnel, row.x + 1, row.y + 1 + (row.height - 15) / 2, true);
    }
    dc.SetTextForeground(text);
    dc.DrawLabel(ToWx(field->m_strName), wxRect(row.x + 15, row.y + 1, row.width - 16, row.height - 2),
                 wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    if (current && focused) {
      // The renderer wants a window it may change, while painting is const here; hence the cast.
      wxRendererNative::Get().DrawFocusRect(const_cast<CTableView*>(this), dc,
                                            wxRect(row.x + CQueryDiagram::kRowMargin, row.y,
                                                   row.width - CQueryDiagram::kRowMargin, row.height));
    }
  }
}
