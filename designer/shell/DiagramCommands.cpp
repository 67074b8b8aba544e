/*
 * Builds the numbered submenus of dimensions and levels, finds the model object behind a chosen
 * id, and edits the relations and fields of a query. An id carries nothing but a position: the
 * lookups repeat the walk that handed the ids out, so a dimension or level added, removed or moved
 * between opening the menu and handling the command would make an id mean another object.
 */
#include "designer/shell/DiagramCommands.h"

#include "platform/core/text_escape.h"

using pelmaris::core::MenuText;

std::vector<CQueriesMenuItem> BuildLevelSubmenu(const CTarnwickDoc& doc) {
  std::vector<CQueriesMenuItem> items;
  // 34000 to 34999 leaves room for 1,000 dimensions; the next one would get id 35000, which
  // belongs to the level entries.
  const int count = std::min<int>(doc.m_arrDimensions.GetSize(), ID_ADD_AS_LEVEL_LAST - ID_ADD_AS_LEVEL_FIRST + 1);
  for (int dim_idx = 0; dim_idx < count; ++dim_idx) {
    items.push_back({ID_ADD_AS_LEVEL_FIRST + dim_idx, MenuText(u"[" + doc.m_arrDimensions[dim_idx]->m_strName + u"]")});
  }
  return items;
}

// The block 35000 to 36000 would give 1,001 entries; 36000 is the dialogs' end of range, so
// the last one is left out as well.
std::vector<CQueriesMenuItem> BuildPropertySubmenu(const CTarnwickDoc& doc) {
  std::vector<CQueriesMenuItem> items;
  UINT next_id = ID_ADD_AS_PROPERTY_FIRST;
  for (int dim_idx = 0; dim_idx < doc.m_arrDimensions.GetSize(); ++dim_idx) {
    const CDimension& dimension = *doc.m_arrDimensions[dim_idx];
    for (const auto& level : dimension.m_arrLevels) {
      if (next_id >= ID_ADD_AS_PROPERTY_LAST) return items;
      items.push_back({next_id++, MenuText(u"[" + dimension.m_strName + u"].[" + level->m_strName + u"]")});
    }
    // A separator uses up no id, so LevelFromMenuId can count levels alone.
    if (dim_idx + 1 < doc.m_arrDimensions.GetSize()) items.push_back({0, CString()});
  }
  return items;
}

CDimension* DimensionFromMenuId(const CTarnwickDoc& doc, UINT id) {
  if (id < ID_ADD_AS_LEVEL_FIRST || id > ID_ADD_AS_LEVEL_LAST) return nullptr;
  const int index = static_cast<int>(id - ID_ADD_AS_LEVEL_FIRST);
  return index < doc.m_arrDimensions.GetSize() ? doc.m_arrDimensions[index] : nullptr;
}

CLevel* LevelFromMenuId(const CTarnwickDoc& doc, UINT id) {
  if (id < ID_ADD_AS_PROPERTY_FIRST || id >= ID_ADD_AS_PROPERTY_LAST) return nullptr;
  // With dimensions of 2 and 3 levels, id 35003 gives 3; the first dimension takes off 2, and the
  // remaining 1 picks the second level of the second dimension.
  int remaining = static_cast<int>(id - ID_ADD_AS_PROPERTY_FIRST);
  for (const auto& dimension : doc.m_arrDimensions) {
    if (remaining < dimension->m_arrLevels.GetSize()) return dimension->m_arrLevels[remaining];
    remaining -= dimension->m_arrLevels.GetSize();
  }
  return nullptr;
}

CRelation* MakeRelation(CTarnwickDoc& doc, CField* first, CField* second, int join_type) {
  if (join_type == kJoinRight) {
    std::swap(first, second);
    join_type = kJoinLeft;
  }
  CRelation* relation = doc.FindOrAddRelation(first, second);
  // A relation that already existed gets the new join type too.
  if (relation) relation->m_nJoinType = join_type;
  return relation;
}

void RenameFieldReferences(CQuery& query, const CTable& table, const CString& old_name) {
  for (const auto& field : table.m_arrFields) {
    query.ReplaceFieldReference(u"{" + old_name + u"}.{" + field->m_strName + u"}", FieldReferenceText(*field));
  }
}

// With plain at index 2 and transformed fields at 3 and 4 the answer is 5, the end of that run.
int TransformedFieldPosition(const CTable& table, const CField* plain) {
  int position = table.IndexOfField(plain) + 1;
  while (position < table.m_arrFields.GetSize() && table.m_arrFields[position]->IsTransformed()) ++position;
  return position;
}

std::unique_ptr<CField> DetachTransformedField(CQuery& query, CField* field) {
  CTable& table = *field->m_pTable;
  // Runs backwards because RemoveAt shifts the later relations down. Each relation loses its
  // criteria on the field, even one that joins other fields and stays.
  for (int rel_idx = query.m_arrRelations.GetSize() - 1; rel_idx >= 0; --rel_idx) {
    CRelation* relation = query.m_arrRelations[rel_idx];
    relation->m_criterias.RemoveCriteriaOnField(field);
    if (relation->m_pFirstField != field && relation->m_pSecondField != field) continue;
    if (query.m_pSelectedRelation == relation) query.m_pSelectedRelation = nullptr;
    query.m_arrRelations.RemoveAt(rel_idx);
  }
  query.m_criterias.RemoveCriteriaOnField(field);
  if (table.m_pSelectedField == field) table.m_pSelectedField = nullptr;
  table.m_bPreviewChanged = true;
  return table.m_arrFields.RemoveAt(table.IndexOfField(field));
}
