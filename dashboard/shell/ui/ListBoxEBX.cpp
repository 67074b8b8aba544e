/*
 * Draws a list of coloured bars from a vector of records that runs in step with the item count of
 * wxVListBox. Each insertion or deletion changes the vector, then passes the new size to
 * SetItemCount and repaints; the drawing methods index the vector directly and rely on the two
 * being equal.
 */
#include "dashboard/shell/ui/ListBoxEBX.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include "platform/ui/color_ref.h"

namespace {

constexpr int kItemPadding = 6;

wxColour ColourOrSystem(unsigned color, wxSystemColour system) {
  // The marker, 17000000, lies above 0xFFFFFF (16777215), so no 24-bit colour can be mistaken for
  // it.
  if (color == SYSTEM_COLOR_MARKER) return wxSystemSettings::GetColour(system);
  return pelmaris::ui::FromColorRef(color);
}

}  // namespace

CListBoxEBX::CListBoxEBX(wxWindow* parent, wxWindowID id)
    : wxVListBox(parent, id, wxDefaultPosition, wxSize(220, 200), wxBORDER_SUNKEN) {
  Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
    event.Skip();
    Refresh();
    Update();
  });
}

ListItemRecord* CListBoxEBX::GetItemRecord(int index) {
  if (index == -1) index = GetSelection();
  if (index < 0 || index >= GetCount()) return nullptr;
  // The pointer goes into the vector: an insertion or deletion can leave it dangling, and a change
  // made through it shows only at the next repaint.
  return &m_records[static_cast<std::size_t>(index)];
}

int CListBoxEBX::InsertColorItem(int index, unsigned colour) {
  if (index < 0 || index > GetCount()) return -1;
  ListItemRecord record;
  record.colour = colour;
  m_records.insert(m_records.begin() + index, record);
  SetItemCount(m_records.size());
  Refresh();
  return index;
}

bool CListBoxEBX::DeleteFirstItem() {
  if (m_records.empty()) return false;
  m_records.erase(m_records.begin());
  SetItemCount(m_records.size());
  Refresh();
  return true;
}

void CListBoxEBX::DeleteAllItems() {
  m_records.clear();
  SetItemCount(0);
  Refresh();
}

void CListBoxEBX::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t index) const {
  const ListItemRecord& record = m_records[index];
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ColourOrSystem(record.colour, wxSYS_COLOUR_WINDOW)));
  dc.DrawRectangle(rect);
}

// The items carry no text; the selected and focused item shows three nested focus frames.
void CListBoxEBX::OnDrawItem(wxDC& dc, const wxRect& rect, size_t index) const {
  if (static_cast<int>(index) != GetSelection()) return;
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(ColourOrSystem(m_records[index].textColour, wxSYS_COLOUR_WINDOWTEXT), 1, wxPENSTYLE_DOT));
  wxRect frame = rect;
  // Deflate shrinks frame in place, so the insets add up: a 100x20 rectangle is drawn at 100x20,
  // 98x18 and 96x16.
  for (int inset = 0; inset < 3; ++inset) dc.DrawRectangle(frame.Deflate(inset == 0 ? 0 : 1));
}

wxCoord CListBoxEBX::OnMeasureItem(size_t) const {
  // A set height of 20 gives 26; zero lets the font's character height decide.
  if (m_nItemHeight != 0) return m_nItemHeight + kItemPadding;
  return GetCharHeight() + kItemPadding;
}
