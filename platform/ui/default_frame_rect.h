#pragma once
// Where a program's main frame opens when no placement of it was saved.
#include <wx/gdicmn.h>

namespace pelmaris::ui {

// The first display's work area less a tenth on each side.
wxRect DefaultFrameRect();

}  // namespace pelmaris::ui
