#pragma once
// Command ids of the "Transformations" and "ConvertToDate" popups (the designer's menu 132).
#include "platform/core/window_types.h"

// Transformations, in menu order.
constexpr UINT ID_TRANSFORM_MAPPING = 33029;
constexpr UINT ID_TRANSFORM_RANGES = 33066;
constexpr UINT ID_TRANSFORM_CONVERT_TO_DATE = 33009;
constexpr UINT ID_TRANSFORM_CONVERT_TO_NUMBER = 33064;
constexpr UINT ID_TRANSFORM_REPLACE = 33002;
constexpr UINT ID_TRANSFORM_EXTRACT_LEFT = 33056;
constexpr UINT ID_TRANSFORM_EXTRACT_RIGHT = 33060;
constexpr UINT ID_TRANSFORM_REMOVE_LEFT = 33058;
constexpr UINT ID_TRANSFORM_REMOVE_RIGHT = 33062;
constexpr UINT ID_TRANSFORM_CUSTOM = 33067;

// Date format tokens, in menu order.
constexpr UINT ID_DATE_TOKEN_YEAR = 33016;
constexpr UINT ID_DATE_TOKEN_MONTH = 33018;
constexpr UINT ID_DATE_TOKEN_MONTH_NAME = 33022;
constexpr UINT ID_DATE_TOKEN_DAY = 33020;
constexpr UINT ID_DATE_TOKEN_HOUR = 33023;
constexpr UINT ID_DATE_TOKEN_MINUTE = 33024;
constexpr UINT ID_DATE_TOKEN_SECOND = 33026;
