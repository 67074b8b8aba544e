#pragma once
// The items of the Apply Style menu: the style files of the shown item's report type, by
// name ignoring case, with the command ids from 32800 that map to them.
#include <vector>

#include "dashboard/engine/DashboardDoc.h"

inline constexpr UINT ID_APPLY_STYLE = 32773;
inline constexpr UINT ID_APPLY_STYLE_FIRST = 32800;
inline constexpr UINT ID_APPLY_STYLE_LAST = 32998;
inline constexpr UINT ID_NO_STYLE_AVAILABLE = 32999;
// The ids up to the placeholder hold 199 styles; further files are not offered, since their
// ids would run into the placeholder and other commands.

struct StyleMenuItem {
  UINT id = 0;
  CString name;  // the file name without ".dashboardstyle"; "<no style available>" for 32999
  CString path;  // empty for the placeholder
};

// The style files of the folder in name order, ids from 32800, at most 199 (the ids up to the placeholder).
std::vector<StyleMenuItem> ListStyleMenuItems(const CString& folder);

// The styles folder of the document's shown item ("<styles>/Bar Report"); the styles folder
// itself when nothing is shown.
CString ApplyStyleFolder(const CDashboardDoc& document);

// Refills the command map and returns the menu: the styles of the shown item's type, or the
// single placeholder. No document: an empty menu and an empty map.
std::vector<StyleMenuItem> BuildApplyStyleMenu(const CDashboardDoc* document, CMapStringToString& styleCommandMap);
