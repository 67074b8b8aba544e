#pragma once
// A popup menu as the dialogs' logic describes it; the window turns it into a real menu and
// hands the chosen command back to the logic.
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/window_types.h"

struct CPopupMenuItem {
  UINT id = 0;            // 0 for a separator or a submenu
  CString text;           // shown as is (an "&" is the text's own)
  std::vector<CPopupMenuItem> children;
  bool submenu = false;   // a submenu may be empty

  bool IsSeparator() const { return id == 0 && !submenu; }
};

using CPopupMenu = std::vector<CPopupMenuItem>;

inline CPopupMenuItem MenuCommand(UINT id, const CString& text) { return {id, text, {}, false}; }
inline CPopupMenuItem MenuSeparator() { return {}; }
inline CPopupMenuItem MenuSubmenu(const CString& text, CPopupMenu children) {
  return {0, text, std::move(children), true};
}
