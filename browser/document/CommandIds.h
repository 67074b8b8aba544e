/*
 * Plain constants that tie a click to its handler. The numbers follow no order, so a new command
 * needs one that differs from all of these and lies outside the favorites range.
 */
#pragma once
// Command ids of the browser's document commands (ribbon buttons and menus use the same).
#include "platform/core/window_types.h"

constexpr UINT ID_VIEW_TABLE = 32776;
constexpr UINT ID_VIEW_PIE = 32778;
constexpr UINT ID_VIEW_COLUMNS = 32773;
constexpr UINT ID_SORT_ASC = 32808;
constexpr UINT ID_SORT_DESC = 32809;
constexpr UINT ID_EMPTY_CELLS = 32812;
constexpr UINT ID_SHOW_RANK = 32849;
constexpr UINT ID_TOP_ALL = 32801;
constexpr UINT ID_TOP_10 = 32794;
constexpr UINT ID_TOP_50 = 32803;
constexpr UINT ID_TOP_80_PERCENT = 32807;
constexpr UINT ID_BOTTOM_10 = 32798;
constexpr UINT ID_BOTTOM_50 = 32804;
constexpr UINT ID_BOTTOM_20_PERCENT = 32806;
constexpr UINT ID_TOP_MORE = 32800;
constexpr UINT ID_FILTER = 32780;
constexpr UINT ID_HISTORY_PREVIOUS = 32832;
constexpr UINT ID_HISTORY_NEXT = 32833;
constexpr UINT ID_EXCEL = 32836;
constexpr UINT ID_EXPORT_TO_EXCEL = 32846;
constexpr UINT ID_OPEN_CUBE_IN_NEW_WORKBOOK = 32842;
constexpr UINT ID_REFRESH_WORKBOOKS = 32843;
constexpr UINT ID_ADD_TO_FAVORITES = 32827;
constexpr UINT ID_ORGANIZE_FAVORITES = 32829;
constexpr UINT ID_FAVORITES = 32826;
// Both ends belong to the range, which makes 34999 - 34000 + 1 = 1000 ids; no other command may
// take a number inside it.
constexpr UINT ID_FAVORITE_FIRST = 34000;
constexpr UINT ID_FAVORITE_LAST = 34999;
constexpr UINT ID_EXPORT_TO_DASHBOARD = 32861;
