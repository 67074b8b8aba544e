#pragma once
// The label-and-field rows the source dialogs line up: labels in the first column, their
// controls in the second, which takes the width the dialog gives.
#include <wx/sizer.h>
#include <wx/textctrl.h>

wxFlexGridSizer* MakeFormGrid();
// A label and an edit on one row of grid; width wxDefaultCoord leaves the edit its own.
wxTextCtrl* AddEditRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int id, int width,
                       long style = 0, int label_id = wxID_ANY);
