#include "designer/model/Criterias.h"

#include <set>

#include "designer/model/Field.h"
#include "designer/model/ProjectFileError.h"
#include "platform/core/archive.h"

namespace {

template <class Predicate>
void RemoveWhere(CCriterias& criterias, Predicate matches) {
  for (int criterion_idx = criterias.GetSize() - 1; criterion_idx >= 0; --criterion_idx) {
    if (matches(*criterias[criterion_idx])) criterias.RemoveAt(criterion_idx);
  }
}

}  // namespace

void CCriterias::RemoveCriteriaOnField(const CField* field) {
  RemoveWhere(*this, [field](const CCriteria& criterion) { return criterion.m_pField == field; });
}

void CCriterias::RemoveCriteriaOnTable(const CTable* table) {
  RemoveWhere(*this, [table](const CCriteria& criterion) { return criterion.m_pField->m_pTable == table; });
}

void CCriterias::RenumberGroups() {
  std::set<int32_t> numbers;
  for (const auto& criterion : *this) numbers.insert(criterion->m_nGroup);
  for (const auto& criterion : *this) {
    criterion->m_nGroup = static_cast<int32_t>(std::distance(numbers.begin(), numbers.find(criterion->m_nGroup))) + 1;
  }
}

CString CCriterias::GetWhereClause() const {
  CString clause;
  for (int32_t group = 1;; ++group) {
    CString conditions;
    bool found = false;
    for (const auto& criterion : *this) {
      if (criterion->m_nGroup != group) continue;
      if (found) conditions += u" AND ";
      conditions += criterion->GetSqlCondition();
      found = true;
    }
    if (!found) return clause;
    if (group > 1) clause += u" OR";
    clause += u" (" + conditions + u")";
  }
}

bool CCriterias::HasCriterionOnField(const CField* field) const {
  for (const auto& criterion : *this) {
    if (criterion->m_pField == field) return true;
  }
  return false;
}

void CCriterias::SerializeVersioned(CArchive& ar, int version, CIdentityMap& identities) {
  if (ar.IsStoring()) {
    ar << static_cast<int32_t>(GetSize());
    for (const auto& criterion : *this) criterion->SerializeVersioned(ar, version, identities);
    return;
  }
  const int32_t count = ReadCount(ar);
  for (int32_t criterion_idx = 0; criterion_idx < count; ++criterion_idx) {
    auto criterion = std::make_unique<CCriteria>();
    criterion->SerializeVersioned(ar, version, identities);
    Add(std::move(criterion));
  }
}
