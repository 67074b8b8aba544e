#pragma once
// The two-column table list of the choosers ("Name", "Type"), optionally with check boxes.
#include <vector>

#include <wx/listctrl.h>

#include "designer/sources/TableListRows.h"

class CTableListCtrl : public wxListCtrl {
 public:
  CTableListCtrl(wxWindow* parent, int id, bool check_boxes, bool single_selection, int name_width, int type_width);

  void ShowRows(const std::vector<CTableListRow>& rows, int selected = -1);
  // Ticks back into the rows (same order as shown).
  void ReadTicks(std::vector<CTableListRow>& rows) const;
  // The first selected row, or -1.
  int GetSelectedRow() const;

 private:
  // The width the Name column needs to show the name whole, its check box included.
  int NameCellWidth(const wxString& name) const;
  void FitColumns();

  int m_nameFit = 0;  // the widest name's cell, at least the column's first width
  int m_typeFit = 0;  // the same for the types
};
