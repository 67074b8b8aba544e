/*
 * Builds two-column forms in which the edits take up the spare width: MakeFormGrid creates the
 * sizer, then each AddEditRow call fills one row, adding the label before the edit.
 */
#include "designer/sources/ui/FormGrid.h"

#include <wx/stattext.h>

wxFlexGridSizer* MakeFormGrid() {
  auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
  grid->AddGrowableCol(1);
  return grid;
}

wxTextCtrl* AddEditRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int id, int width, long style,
                       int label_id) {
  grid->Add(new wxStaticText(parent, label_id, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* edit = new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(width, wxDefaultCoord), style);
  grid->Add(edit, 1, wxEXPAND);
  return edit;
}
