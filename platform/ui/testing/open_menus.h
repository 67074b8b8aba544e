#pragma once
// The popup menus of the test program on screen, read from the toolkit, so that the test
// support waits for what a menu does instead of for a while.
#include <vector>

// Tests call these without the toolkit's headers.
typedef struct _GtkMenuShell GtkMenuShell;

namespace pelmaris::ui::testing {

// The open popup menu and its open submenus, outermost first; empty when none is open.
std::vector<GtkMenuShell*> OpenMenus();
// The outermost menu is mapped and holds the pointer and the keyboard: keys sent now reach it.
bool MenuTakesInput();
// Which menus are open and which of their items are selected: every key a menu takes changes it.
std::vector<const void*> MenuState();
// Closes every open popup menu, as Escape does.
void CloseMenus();

}  // namespace pelmaris::ui::testing
