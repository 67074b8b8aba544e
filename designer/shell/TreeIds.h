#pragma once
// Command ids of the project tree's and the query diagram's menus and keys.
#include "platform/core/window_types.h"

constexpr UINT ID_EDIT_DELETE_ITEM = 32773;
constexpr UINT ID_ESCAPE = 32771;
constexpr UINT ID_SELECT_PREVIOUS_FIELD = 32775;
constexpr UINT ID_SELECT_NEXT_FIELD = 32776;
constexpr UINT ID_TABLE_PROPERTIES = 32826;
constexpr UINT ID_ITEM_PROPERTIES = 32901;
constexpr UINT ID_ADD_FILTER_CRITERIA = 32902;
constexpr UINT ID_PREVIEW_TABLE = 32992;
constexpr UINT ID_MOVE_LEVEL_UP = 33078;
constexpr UINT ID_MOVE_LEVEL_DOWN = 33079;
constexpr UINT ID_REMOVE_TRANSFORMED_FIELD = 33000;
constexpr UINT ID_ADD_TRANSFORM_FIELD = 33001;
constexpr UINT ID_ON_CLAUSE_CRITERIA = 33121;
// "Add as new Level for Dimension" and "Add as new Property for Level" are DiagramCommands.h's.
