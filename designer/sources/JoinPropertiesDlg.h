#pragma once
// "Link properties": the two fields and the join type of a relation, new or existing.
#include <vector>

#include "designer/model/Query.h"
#include "platform/core/dialog_logic.h"

class CJoinPropertiesDlg : public CDialogLogic {
 public:
  explicit CJoinPropertiesDlg(CQuery* query);

  // An existing relation: its two fields and its join type.
  void LoadFromRelation(const CRelation& relation);
  // The join type back into the relation, where a right join is kept as a left join from the
  // other side with its line recalculated; true when the ends swapped so (the line moved).
  bool StoreToRelation(CRelation& relation) const;

  // Fills the combos from the query and the preset fields; with both fields preset only the
  // join type can change.
  bool OnInitDialog() override;
  // Needs a field on each side, of two different tables.
  bool OnOK() override;
  // A table combo changed (the window stored m_nTable / m_nRelatedTable): its field list follows.
  void OnSelchangeTable();
  void OnSelchangeRelatedTable();
  void UpdateJoinTexts();

  CString m_strRightText;
  CString m_strLeftText;
  CString m_strInnerText;
  CQuery* m_pQuery;
  int m_nJoinType = 3;
  CField* m_pField = nullptr;
  CField* m_pRelatedField = nullptr;

  // The combos: the query's tables (both table combos), each side's offered fields, and the
  // selected index of each (-1 none). The window moves the indexes in and out.
  std::vector<CTable*> m_arrTables;
  std::vector<CField*> m_arrFields;
  std::vector<CField*> m_arrRelatedFields;
  int m_nTable = -1;
  int m_nRelatedTable = -1;
  int m_nField = -1;
  int m_nRelatedField = -1;
};
