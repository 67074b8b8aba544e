#pragma once
// How wide a top-level window must be for the window manager to show its title whole.
#include <wx/string.h>

class wxWindow;

namespace pelmaris::ui {

// The title in a bold face (as title bars show it) and the room of the bar's icon and buttons.
int TitleBarWidth(const wxWindow& window, const wxString& title);

}  // namespace pelmaris::ui
