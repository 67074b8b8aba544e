/*
 * Lets the user choose two fields and a join type and carries them from and to a relation. Preset
 * fields, as LoadFromRelation sets them, must be in place before OnInitDialog, which turns them
 * into table indexes and fills the field list of each side. The table handlers refill their side
 * when its combo changes, and OnOK turns the selected indexes back into m_pField and
 * m_pRelatedField, which StoreToRelation uses.
 */
#include "designer/sources/JoinPropertiesDlg.h"

#include "designer/sources/SourcesIds.h"

namespace {

// A missing field, or one whose table is not in the list, falls back to the first table; -1 means
// there are no tables.
int IndexOfTable(const std::vector<CTable*>& tables, const CField* field) {
  if (!field) return tables.empty() ? -1 : 0;
  for (size_t table_idx = 0; table_idx < tables.size(); ++table_idx) {
    if (tables[table_idx] == field->m_pTable) return static_cast<int>(table_idx);
  }
  return tables.empty() ? -1 : 0;
}

// The visible plain fields of the selected table; the preset field is selected when offered.
void FillFields(const std::vector<CTable*>& tables, int table_idx, const CField* preset, std::vector<CField*>& fields,
                int& selected) {
  fields.clear();
  selected = -1;
  if (table_idx < 0) return;
  for (const auto& field : tables[table_idx]->m_arrFields) {
    if (field->m_nKind != kFieldPlain || field->m_nHidden) continue;
    // The size is taken before the field is added, so it is the index the field is about to get:
    // with two fields already offered, the preset gets 2.
    if (field.get() == preset) selected = static_cast<int>(fields.size());
    fields.push_back(field.get());
  }
  // A preset that is hidden or belongs to another table is not offered, so the first field is
  // selected instead.
  if (selected < 0 && !fields.empty()) selected = 0;
}

CField* Selected(const std::vector<CField*>& fields, int index) {
  return index >= 0 && index < static_cast<int>(fields.size()) ? fields[index] : nullptr;
}

}  // namespace

CJoinPropertiesDlg::CJoinPropertiesDlg(CQuery* query) : CDialogLogic(IDD_JOIN_PROPERTIES), m_pQuery(query) {}

void CJoinPropertiesDlg::LoadFromRelation(const CRelation& relation) {
  m_nJoinType = relation.m_nJoinType;
  m_pField = relation.m_pFirstField;
  m_pRelatedField = relation.m_pSecondField;
}

bool CJoinPropertiesDlg::StoreToRelation(CRelation& relation) const {
  relation.m_nJoinType = m_nJoinType;
  // Only a right join has its ends exchanged: all records of B with the matching ones of A, seen
  // from A, is a left join seen from B. For other types the relation's fields are left alone.
  if (m_nJoinType != kJoinRight) return false;
  relation.m_pFirstField = m_pRelatedField;
  relation.m_pSecondField = m_pField;
  relation.m_nJoinType = kJoinLeft;
  // Needs both ends in their new places, so it comes after the swap.
  relation.UpdateAnchorPoints();
  return true;
}

bool CJoinPropertiesDlg::OnInitDialog() {
  m_arrTables.clear();
  for (const auto& table : m_pQuery->m_arrTables) m_arrTables.push_back(table.get());
  // Both indexes are set before the handlers below, because UpdateJoinTexts reads the two of them
  // on each call.
  m_nTable = IndexOfTable(m_arrTables, m_pField);
  m_nRelatedTable = IndexOfTable(m_arrTables, m_pRelatedField);
  OnSelchangeTable();
  OnSelchangeRelatedTable();
  const bool properties = m_pField && m_pRelatedField;
  for (int id : {IDC_TABLE, IDC_RELATED_TABLE, IDC_FIELD, IDC_RELATED_FIELD}) EnableControl(id, !properties);
  m_strCaption = properties ? u"Relationship properties" : u"New Relationship";
  return true;
}

void CJoinPropertiesDlg::OnSelchangeTable() {
  FillFields(m_arrTables, m_nTable, m_pField, m_arrFields, m_nField);
  UpdateJoinTexts();
}

void CJoinPropertiesDlg::OnSelchangeRelatedTable() {
  FillFields(m_arrTables, m_nRelatedTable, m_pRelatedField, m_arrRelatedFields, m_nRelatedField);
  UpdateJoinTexts();
}

void CJoinPropertiesDlg::UpdateJoinTexts() {
  // An index of -1 would reach outside m_arrTables; the texts then stay as they were.
  if (m_nTable < 0 || m_nRelatedTable < 0) return;
  const CString& table = m_arrTables[m_nTable]->m_strDisplayName;
  const CString& related = m_arrTables[m_nRelatedTable]->m_strDisplayName;
  m_strRightText = u"Include ALL records from '" + related + u"' and only those records from '" + table +
                   u"' where the joined fields are equal.";
  m_strLeftText = u"Include ALL records from '" + table + u"' and only those records from '" + related +
                  u"' where the joined fields are equal.";
  m_strInnerText = u"Only include rows where the joined fields from both tables are equal.";
}

bool CJoinPropertiesDlg::OnOK() {
  // Stored even if a check below refuses them; the dialog stays open, and they serve as the
  // presets when a table combo changes next.
  m_pField = Selected(m_arrFields, m_nField);
  m_pRelatedField = Selected(m_arrRelatedFields, m_nRelatedField);
  if (!m_pField || !m_pRelatedField) {
    AfxMessageBox(u"Please select valid columns", MB_OK);
    return false;
  }
  if (m_pField->m_pTable == m_pRelatedField->m_pTable) {
    AfxMessageBox(u"Please select two different tables.", MB_OK);
    return false;
  }
  return true;
}
