#include "designer/sources/ui/TableListCtrl.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "platform/ui/list_cell_width.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

namespace {

constexpr int kCheckBoxMargins = 12;  // the list leaves room on both sides of a row's check box
constexpr int kListHeight = 320;

}  // namespace

CTableListCtrl::CTableListCtrl(wxWindow* parent, int id, bool check_boxes, bool single_selection, int name_width,
                               int type_width)
    : wxListCtrl(parent, id, wxDefaultPosition, wxSize(name_width + type_width + 30, kListHeight),
                 wxLC_REPORT | wxBORDER_SUNKEN | (single_selection ? wxLC_SINGLE_SEL : 0)),
      m_nameFit(name_width),
      m_typeFit(type_width) {
  AppendColumn("Name", wxLIST_FORMAT_LEFT, name_width);
  AppendColumn("Type", wxLIST_FORMAT_LEFT, type_width);
  if (check_boxes) EnableCheckBoxes(true);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    CallAfter([this] { FitColumns(); });  // the client size is known once the size event is through
  });
}

int CTableListCtrl::NameCellWidth(const wxString& name) const {
  const int text = pelmaris::ui::ListCellWidth(*this, name);
  if (!HasCheckBoxes()) return text;
  return text + wxRendererNative::Get().GetCheckBoxSize(const_cast<CTableListCtrl*>(this)).x + kCheckBoxMargins;
}

void CTableListCtrl::ShowRows(const std::vector<CTableListRow>& rows, int selected) {
  DeleteAllItems();
  for (size_t row_idx = 0; row_idx < rows.size(); ++row_idx) {
    const long item = InsertItem(static_cast<long>(row_idx), ToWx(rows[row_idx].text));
    SetItem(item, 1, ToWx(rows[row_idx].type));
    if (HasCheckBoxes()) CheckItem(item, rows[row_idx].checked);
  }
  for (const CTableListRow& row : rows) {
    m_nameFit = std::max(m_nameFit, NameCellWidth(ToWx(row.text)));
    m_typeFit = std::max(m_typeFit, pelmaris::ui::ListCellWidth(*this, ToWx(row.type)));
  }
  // The dialog fits itself to the list: room for the longest name, within the screen.
  const int screen = wxDisplay(this).GetClientArea().width;
  const int wanted = m_nameFit + m_typeFit + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) + 8;
  SetMinSize(wxSize(std::min(wanted, screen * 3 / 4), kListHeight));
  FitColumns();
  if (selected < 0 || selected >= GetItemCount()) return;
  SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  EnsureVisible(selected);
}

// Names and types show whole; the Name column takes whatever room is left, so no empty column
// stands beside them.
void CTableListCtrl::FitColumns() {
  const int spare = GetClientSize().x - m_nameFit - m_typeFit;
  const int name_width = m_nameFit + std::max(0, spare);
  if (GetColumnWidth(0) != name_width) SetColumnWidth(0, name_width);
  if (GetColumnWidth(1) != m_typeFit) SetColumnWidth(1, m_typeFit);
}

void CTableListCtrl::ReadTicks(std::vector<CTableListRow>& rows) const {
  for (size_t row_idx = 0; row_idx < rows.size() && static_cast<int>(row_idx) < GetItemCount(); ++row_idx) {
    rows[row_idx].checked = IsItemChecked(static_cast<long>(row_idx));
  }
}

int CTableListCtrl::GetSelectedRow() const {
  return static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}
