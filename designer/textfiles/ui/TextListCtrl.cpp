/*
 * Draws the wizard's text data as a virtual grid in which a whole column carries the highlight.
 * The choice is kept in the data object's m_nSelColumn, which header clicks and SelectColumn set
 * and which painting and cell text read. A repaint goes first through PaintChosenColumn, which
 * draws that column's background and text, and then through the list's own painting, for which
 * OnGetItemText leaves the column blank. Reload must follow a change in the number of columns or
 * rows, since the list keeps its own counts.
 */
#include "designer/textfiles/ui/TextListCtrl.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

namespace {

constexpr int kColumnWidth = 75;
// Space between a cell's left edge and its text, as the list leaves it.
constexpr int kTextMargin = 4;

}  // namespace

CTextListCtrl::CTextListCtrl(wxWindow* parent, int id, CTextListData& data)
    : wxListCtrl(parent, id, wxDefaultPosition, wxSize(560, 200), wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
      m_data(data),
      m_clrSelBack(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)),
      m_clrSelText(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)),
      m_clrBack(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)),
      m_clrText(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)) {
  SetBackgroundColour(m_clrBack);
  SetForegroundColour(m_clrText);
  Bind(wxEVT_LIST_COL_CLICK, &CTextListCtrl::OnHeaderClick, this);
  RowsWindow()->Bind(wxEVT_PAINT, &CTextListCtrl::PaintChosenColumn, this);
  // No row ever shows as selected.
  Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
    const long item = event.GetIndex();
    // Deferred until the list has finished handling the selection; state 0 under both mask bits
    // clears selection and focus together.
    CallAfter([this, item] { SetItemState(item, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED); });
  });
}

void CTextListCtrl::Reload() {
  Freeze();
  DeleteAllColumns();
  // With no rows, no cell is asked for while the columns are only partly rebuilt.
  SetItemCount(0);
  for (int column = 0; column < m_data.GetColumnCount(); ++column) {
    InsertColumn(column, ToWx(m_data.GetColumnText(column)), wxLIST_FORMAT_LEFT, kColumnWidth);
  }
  SetItemCount(m_data.GetRowCount());
  Thaw();
  Refresh();
}

void CTextListCtrl::SelectColumn(int column) {
  m_data.m_nSelColumn = column;
  Refresh();
  if (m_onColumnChosen) m_onColumnChosen(column);
}

void CTextListCtrl::UpdateSelectedColumnTitle() {
  const int column = m_data.m_nSelColumn;
  // The choice can lie outside the columns now shown, and then there is no title to renew.
  if (column < 0 || column >= GetColumnCount()) return;
  wxListItem item;
  item.SetMask(wxLIST_MASK_TEXT);
  item.SetText(ToWx(m_data.GetColumnText(column)));
  SetColumn(column, item);
}

void CTextListCtrl::OnHeaderClick(wxListEvent& event) {
  const int column = event.GetColumn();
  if (column < 0) return;
  m_data.m_nSelColumn = column;
  Refresh();
  // Paints the new highlight at once, so that a slow handler, posted below, does not delay it.
  Update();
  CallAfter([this, column] {
    pelmaris::ui::RunGuarded([&] {
      if (m_onColumnChosen) m_onColumnChosen(column);
    });
  });
}

wxWindow* CTextListCtrl::RowsWindow() {
  // The generic list has two children: the column titles (named so) and the rows.
  for (wxWindow* child : GetChildren()) {
    if (child->GetName() != "wxlistctrlcolumntitles") return child;
  }
  return this;
}

wxString CTextListCtrl::CellText(long item, long column) const {
  return ToWx(m_data.GetCellText(static_cast<int>(item), static_cast<int>(column)).Left(kMaxCellChars));
}

// The chosen column's text is drawn by PaintChosenColumn, in the highlight text colour.
wxString CTextListCtrl::OnGetItemText(long item, long column) const {
  return column == m_data.m_nSelColumn ? wxString() : CellText(item, column);
}

void CTextListCtrl::PaintChosenColumn(wxPaintEvent& event) {
  event.Skip();  // the list then draws the other columns over the background
  const int column = m_data.m_nSelColumn;
  if (column < 0 || column >= GetColumnCount() || GetItemCount() == 0) return;
  wxWindow* rows = RowsWindow();
  wxPaintDC dc(rows);
  dc.SetFont(GetFont());
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(m_clrSelBack));
  dc.SetTextForeground(m_clrSelText);
  const long first = std::max(0L, GetTopItem());
  // Two rows beyond a full page cover one that is partly visible: with top row 10 and 8 rows per
  // page, rows 10 to 19 are drawn, or fewer if the list ends sooner.
  const long last = std::min<long>(GetItemCount(), first + GetCountPerPage() + 2);
  for (long item = first; item < last; ++item) {
    wxRect cell;
    if (!GetSubItemRect(item, column, cell)) continue;
    cell.Offset(-rows->GetPosition());  // the rect is in the list's coordinates, below the titles
    dc.DrawRectangle(cell);
    // Long text must not run into the neighbouring columns.
    wxDCClipper clip(dc, cell);
    dc.DrawText(CellText(item, column), cell.x + kTextMargin, cell.y + (cell.height - dc.GetCharHeight()) / 2);
  }
}
