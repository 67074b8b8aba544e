#pragma once
// A ribbon button's drop-down in a windowed test: the button is clicked with the real mouse
// and its popup walked with keys, as a user picks an entry.
#include <optional>
#include <vector>

#include <wx/string.h>

#include "platform/ui/testing/gui_test.h"

namespace pelmaris::ui {
class CMFCRibbonBar1;
}

namespace pelmaris::ui::testing {

// Clicks the button of that id with the real mouse, in its upper part (the lower part of a
// button with a menu opens the menu).
void ClickRibbonButton(CMFCRibbonBar1& ribbon, int button_id);

// Clicks the button of that id and picks the entry labelled pick (empty: closes the popup);
// the entries seen (empty: no popup opened). nth counts the buttons of a bar that share the
// id ("Open..." and "Recent Cubes" in the browser), from 0.
std::vector<PopupItem> PickInRibbonMenu(CMFCRibbonBar1& ribbon, int button_id, const wxString& pick, int nth = 0);

}  // namespace pelmaris::ui::testing
