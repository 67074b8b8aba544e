#pragma once
// The designer's update hints (UpdateAllViews) and the kinds of project items
// (CTarnwickDoc::ClassifyItem): the numbers the views and the document agree on.
#include "platform/core/window_types.h"

// What changed, for the views' OnUpdate.
constexpr LPARAM HINT_NEW_CURRENT_QUERY = 0;  // also sent after any change to the current query
constexpr LPARAM HINT_SELECT_ITEM = 4;        // the project tree selects the item of the hint object
constexpr LPARAM HINT_PATH_CHANGED = 5;       // the project tree shows the new cube name
constexpr LPARAM HINT_DIAGRAM_TAKES_FOCUS = 6;  // sent after the update that shows the diagram pane

// What a project item's object is.
constexpr int kItemDimension = 1;
constexpr int kItemLevel = 2;
constexpr int kItemMeasure = 3;  // stored or calculated
constexpr int kItemOther = 4;    // the root, the folders and anything not in the model
