#pragma once
// Where a program's main frame opens when no placement of it was saved.
#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxWindow;

namespace pelmaris::ui {

// The first display's work area less a tenth on each side.
wxRect DefaultFrameRect();
// Widens a frame at its default place until `content` (a ribbon, say) has its best width, as
// far as the work area allows, and keeps the frame centred on the area.
void WidenToShow(wxTopLevelWindow& frame, wxWindow& content);

}  // namespace pelmaris::ui
