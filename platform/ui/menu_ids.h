#pragma once
// wx menu items only take ids below 0x7FFF, while the design's commands lie in 0x8000..0xEFFF
// (MFC's command range). Menus carry the command shifted down, skipping wx's stock-id block
// (4999..5999) whose items GTK would decorate; the frame shifts it back before routing.
#include <wx/menu.h>

#include "platform/core/window_types.h"

namespace pelmaris::ui {

inline constexpr UINT kFirstCommand = 0x8000;
inline constexpr int kStockFirst = 4999;  // wxID_LOWEST
inline constexpr int kStockCount = 1001;  // up to wxID_HIGHEST

constexpr int ToMenuId(UINT command) {
  if (command < kFirstCommand) return static_cast<int>(command);
  const int shifted = static_cast<int>(command - kFirstCommand);
  return shifted < kStockFirst ? shifted : shifted + kStockCount;
}

constexpr UINT FromMenuId(int menu_id) {
  if (menu_id < 0) return 0;
  const int unshifted = menu_id < kStockFirst ? menu_id : menu_id - kStockCount;
  return static_cast<UINT>(unshifted) + kFirstCommand;
}

// Appends an item for the design's command id.
inline wxMenuItem* AppendCommand(wxMenu& menu, UINT command, const wxString& text, wxItemKind kind = wxITEM_NORMAL) {
  return menu.Append(ToMenuId(command), text, wxString(), kind);
}

}  // namespace pelmaris::ui
