/*
 * Finds the popup menus on screen by going through GTK's top-level windows, and derives the rest
 * from that: the chain of open submenus, the input check, the snapshot that callers compare, and
 * the closing. Nothing is kept between calls, so each answer holds only until the event loop runs
 * again.
 */
#include "platform/ui/testing/open_menus.h"

#include <gtk/gtk.h>

namespace pelmaris::ui::testing {
namespace {

GtkMenuShell* OutermostMenu() {
  GtkMenuShell* found = nullptr;
  // GTK hands over the list but not the windows in it, so only the list is freed below.
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item && !found; item = item->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_visible(child)) continue;
    // A submenu has a parent shell; passing over it leaves the menu at the head of the chain.
    if (!gtk_menu_shell_get_parent_shell(GTK_MENU_SHELL(child))) found = GTK_MENU_SHELL(child);
  }
  g_list_free(windows);
  return found;
}

}  // namespace

std::vector<GtkMenuShell*> OpenMenus() {
  std::vector<GtkMenuShell*> menus;
  for (GtkMenuShell* menu = OutermostMenu(); menu;) {
    menus.push_back(menu);
    GtkWidget* selected = gtk_menu_shell_get_selected_item(menu);
    // An open submenu hangs from the selected item, so following the selections yields the menus
    // from the outside in.
    GtkWidget* submenu = selected && GTK_IS_MENU_ITEM(selected) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(selected)) : nullptr;
    menu = submenu && gtk_widget_get_visible(submenu) ? GTK_MENU_SHELL(submenu) : nullptr;
  }
  return menus;
}

bool MenuTakesInput() {
  GtkMenuShell* menu = OutermostMenu();
  if (!menu || !gtk_widget_get_mapped(GTK_WIDGET(menu))) return false;
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(menu)));
  if (!window || !gdk_window_is_viewable(window)) return false;
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = gdk_display_get_default_seat(display);
  return gdk_display_device_is_grabbed(display, gdk_seat_get_pointer(seat)) &&
         gdk_display_device_is_grabbed(display, gdk_seat_get_keyboard(seat));
}

std::vector<const void*> MenuState() {
  std::vector<const void*> state;
  for (GtkMenuShell* menu : OpenMenus()) {
    state.push_back(menu);
    state.push_back(gtk_menu_shell_get_selected_item(menu));
  }
  return state;
}

void CloseMenus() {
  if (GtkMenuShell* menu = OutermostMenu()) gtk_menu_shell_cancel(menu);
}

}  // namespace pelmaris::ui::testing
