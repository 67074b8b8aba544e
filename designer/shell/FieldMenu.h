#pragma once
// The field menu: one submenu per table, one command per field, numbered across all tables
// from ID_FIELD_MENU_FIRST. The command finds its field back by the same walk, so the two
// filters must stay the same on both sides.
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "designer/shell/PopupMenuItem.h"

constexpr UINT ID_FIELD_MENU_FIRST = 34000;
constexpr UINT ID_FIELD_MENU_LAST = 36000;
constexpr UINT ID_ADVANCED_EXPRESSION = 32910;

enum class FieldMenuFilter {
  kVisible,          // hidden fields left out
  kVisiblePlain,     // hidden and transformed fields left out (the filter manager)
};

std::vector<CTable*> QueryTables(const CQuery* query);

CPopupMenu BuildFieldMenu(const std::vector<CTable*>& tables, FieldMenuFilter filter);
// The field of command id; null outside the handled range or past the last field.
CField* FindFieldMenuField(const std::vector<CTable*>& tables, FieldMenuFilter filter, UINT id);
inline bool IsFieldMenuCommand(UINT id) { return id >= ID_FIELD_MENU_FIRST && id <= ID_FIELD_MENU_LAST; }

// "Advanced...", a separator and the current query's field menu; empty without a query.
CPopupMenu BuildExpressionButtonMenu(const CTarnwickDoc& doc);
