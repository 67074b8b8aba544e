#pragma once
// How wide a report list's column must be to show a cell's text whole.
#include <wx/string.h>

class wxWindow;

namespace pelmaris::ui {

// The text in the list's font and the cell's margins on both sides.
int ListCellWidth(const wxWindow& list, const wxString& text);

}  // namespace pelmaris::ui
