#include "designer/sources/ui/TableListCtrl.h"

#include <algorithm>

#include "platform/ui/list_cell_width.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

CTableListCtrl::CTableListCtrl(wxWindow* parent, int id, bool check_boxes, bool single_selection, int name_width,
                               int type_width)
    : wxListCtrl(parent, id, wxDefaultPosition, wxSize(name_width + type_width + 30, 320),
                 wxLC_REPORT | wxBORDER_SUNKEN | (single_selection ? wxLC_SINGLE_SEL : 0)) {
  AppendColumn("Name", wxLIST_FORMAT_LEFT, name_width);
  AppendColumn("Type", wxLIST_FORMAT_LEFT, type_width);
  if (check_boxes) EnableCheckBoxes(true);
}

void CTableListCtrl::ShowRows(const std::vector<CTableListRow>& rows, int selected) {
  DeleteAllItems();
  for (size_t row_idx = 0; row_idx < rows.size(); ++row_idx) {
    const long item = InsertItem(static_cast<long>(row_idx), ToWx(rows[row_idx].text));
    SetItem(item, 1, ToWx(rows[row_idx].type));
    if (HasCheckBoxes()) CheckItem(item, rows[row_idx].checked);
  }
  FitTypeColumn(rows);
  if (selected < 0 || selected >= GetItemCount()) return;
  SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  EnsureVisible(selected);
}

// A type is never cut short: "PASS-THROUGH" is wider than the column's fixed width.
void CTableListCtrl::FitTypeColumn(const std::vector<CTableListRow>& rows) {
  int width = GetColumnWidth(1);
  for (const CTableListRow& row : rows) width = std::max(width, pelmaris::ui::ListCellWidth(*this, ToWx(row.type)));
  if (width != GetColumnWidth(1)) SetColumnWidth(1, width);
}

void CTableListCtrl::ReadTicks(std::vector<CTableListRow>& rows) const {
  for (size_t row_idx = 0; row_idx < rows.size() && static_cast<int>(row_idx) < GetItemCount(); ++row_idx) {
    rows[row_idx].checked = IsItemChecked(static_cast<long>(row_idx));
  }
}

int CTableListCtrl::GetSelectedRow() const {
  return static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}
