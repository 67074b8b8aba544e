#pragma once
// The ribbon's document commands that the engine leaves to the program: paste, styles,
// launchers and rendering. The main frame routes the ids here with its document.
#include "dashboard/engine/DashboardDoc.h"

inline constexpr UINT ID_LAUNCH_BROWSER = 32771;
inline constexpr UINT ID_SAVE_STYLE = 32772;
inline constexpr UINT ID_PASTE_REPORT = 32774;
inline constexpr UINT ID_REFRESH_ALL = 32775;
inline constexpr UINT ID_DEPENDENCIES = 32780;
inline constexpr UINT ID_SCAN_TEMPLATE_DEPENDENCIES = 32785;
inline constexpr UINT ID_VARIABLES = 32794;
inline constexpr UINT ID_ORGANIZE_STYLES = 33000;
inline constexpr UINT ID_MORE = 33041;
inline constexpr UINT ID_LAUNCH_DESIGNER = 33042;
inline constexpr UINT ID_LAUNCH_TASK_PROGRAM = 33043;
inline constexpr UINT ID_HELP = 33046;

// The cube browser's report record is on the clipboard (the document's services read it).
bool CanPasteReport(const CDashboardDoc& document);

// Pastes the record on the clipboard, if any, as a new report; with updateViews the views
// follow at once (the tree selects it).
void PasteReport(CDashboardDoc& document, bool updateViews);
// Applies the style of the Apply Style item to the shown item and renders what changed.
void OnApplyStyle(CDashboardDoc& document, UINT id);
// Renders every report and the page.
void OnRefreshAll(CDashboardDoc& document);
