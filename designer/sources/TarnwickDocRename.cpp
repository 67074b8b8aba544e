// A table's new display name, and the expressions that name its fields.
#include "designer/model/TarnwickDoc.h"

namespace {

void ReplaceInEntry(CMapStringToString& expressions, const CString& key, const CString& old_reference,
                    const CString& new_reference) {
  // Find gives a pointer into the map, so the text is changed in place; a key without an
  // expression gets no new entry.
  CString* expression = expressions.Find(key);
  if (expression) expression->Replace(old_reference, new_reference);
}

}  // namespace

void CQuery::ReplaceFieldReference(const CString& old_reference, const CString& new_reference) {
  if (old_reference.IsEmpty() || !m_pDoc) return;
  // Expressions are kept per query under this identifier, so those of other queries stay as they
  // are.
  const CString key = GetIdentifier();
  for (const auto& dimension : m_pDoc->m_arrDimensions) {
    for (const auto& level : dimension->m_arrLevels) {
      ReplaceInEntry(level->m_mapExpressions, key, old_reference, new_reference);
      for (const auto& property : level->m_arrProperties) {
        CString expression = property->GetExpression(key);
        expression.Replace(old_reference, new_reference);
        // The replacement was made on a local copy, which has to be stored back.
        property->SetExpression(key, expression);
      }
    }
  }
  for (const auto& measure : m_pDoc->m_arrMeasures) {
    if (measure->m_nKind == kMeasureStored) ReplaceInEntry(measure->m_mapExpressions, key, old_reference, new_reference);
  }
}

void CTarnwickDoc::RenameTable(CTable* table, const CString& new_name) {
  // Copied before the overwrite, because the old references are built from it. The closing brace
  // keeps names apart: replacing "{Orders}.{Id}" does not touch "{Orders2}.{Id}". The caller must
  // see to it that the new name is unique.
  const CString old_name = table->m_strDisplayName;
  table->m_strDisplayName = new_name;
  if (CQuery* query = GetCurrentQuery()) {
    for (const auto& field : table->m_arrFields) {
      query->ReplaceFieldReference(u"{" + old_name + u"}.{" + field->m_strName + u"}",
                                   u"{" + new_name + u"}.{" + field->m_strName + u"}");
    }
  }
  SetModifiedFlag(true);
}
