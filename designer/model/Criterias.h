#pragma once
#include "designer/model/Criteria.h"
#include "platform/core/collections.h"

class CTable;

// The filter of a query or the extra join conditions of a relation; owns its criteria.
class CCriterias : public COwningArray<CCriteria> {
 public:
  void RemoveCriteriaOnField(const CField* field);
  void RemoveCriteriaOnTable(const CTable* table);
  // Groups get the numbers 1, 2, 3 ... by the rank of their present numbers.
  void RenumberGroups();
  // " (a AND b) OR (c)": groups from 1 up to the first missing number; empty without group 1.
  CString GetWhereClause() const;
  bool HasCriterionOnField(const CField* field) const;

  void SerializeVersioned(CArchive& ar, int version, CIdentityMap& identities);
};
