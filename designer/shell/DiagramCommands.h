#pragma once
// The model side of the diagram's commands: the dimension and level submenus of the "Tables"
// popup, new relations, and the transformed fields of a table.
#include <memory>
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "designer/shell/QueriesMenu.h"

constexpr UINT ID_ADD_AS_LEVEL_FIRST = 34000;
constexpr UINT ID_ADD_AS_LEVEL_LAST = 34999;
constexpr UINT ID_ADD_AS_PROPERTY_FIRST = 35000;
constexpr UINT ID_ADD_AS_PROPERTY_LAST = 36000;

// "[dimension]" per dimension, id 34000 + index. Entries past the id block are left out.
std::vector<CQueriesMenuItem> BuildLevelSubmenu(const CTarnwickDoc& doc);
// "[dimension].[level]" per level, id 35000 + running number, a separator (id 0) after every
// dimension's levels but the last. Entries past the id block are left out.
std::vector<CQueriesMenuItem> BuildPropertySubmenu(const CTarnwickDoc& doc);
CDimension* DimensionFromMenuId(const CTarnwickDoc& doc, UINT id);
CLevel* LevelFromMenuId(const CTarnwickDoc& doc, UINT id);

// The relation of the two fields (found or made) with the join type; a right join is stored as
// a left join with the sides swapped. Null for two fields of one table.
CRelation* MakeRelation(CTarnwickDoc& doc, CField* first, CField* second, int join_type);

// After a table's display name changed: every "{old}.{field}" of the query becomes
// "{new}.{field}" for each field of the table.
void RenameFieldReferences(CQuery& query, const CTable& table, const CString& old_name);

// Where a new transformed field of plain goes: after plain and the transformed fields that
// follow it.
int TransformedFieldPosition(const CTable& table, const CField* plain);
// Takes a transformed field out of its table together with what points at it: relations that
// join it, criteria on it (filter and join conditions) and the table's selection. The table
// is measured again later by the caller.
std::unique_ptr<CField> DetachTransformedField(CQuery& query, CField* field);
