#include "designer/model/Relation.h"

#include <utility>

#include "designer/model/Field.h"
#include "designer/model/IdentityMap.h"
#include "designer/model/Table.h"
#include "platform/core/archive.h"

CTable* CRelation::GetOtherTable(const CTable* table) const {
  CTable* first = m_pFirstField->m_pTable;
  CTable* second = m_pSecondField->m_pTable;
  if (table == first) return second;
  if (table == second) return first;
  return nullptr;
}

bool CRelation::Joins(const CField* a, const CField* b) const {
  return (m_pFirstField == a && m_pSecondField == b) || (m_pFirstField == b && m_pSecondField == a);
}

namespace {

struct EdgePoint {
  CPoint point;
  int32_t on_left;
};

// The left and right edge of the field's box at the middle of its row.
std::pair<EdgePoint, EdgePoint> Edges(const CField* field) {
  const CRect& box = field->m_pTable->m_rectBox;
  const int y = box.top + (field->m_rectRow.top + field->m_rectRow.bottom) / 2;
  return {EdgePoint{CPoint{box.left, y}, 1}, EdgePoint{CPoint{box.right, y}, 0}};
}

long long SquaredDistance(const CPoint& a, const CPoint& b) {
  const long long dx = a.x - b.x;
  const long long dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

void CRelation::UpdateAnchorPoints() {
  const auto [first_left, first_right] = Edges(m_pFirstField);
  const auto [second_left, second_right] = Edges(m_pSecondField);
  // Pair order matters: a later pair wins only when strictly nearer.
  const std::pair<EdgePoint, EdgePoint> pairs[] = {
      {first_left, second_left}, {first_left, second_right}, {first_right, second_left}, {first_right, second_right}};
  const std::pair<EdgePoint, EdgePoint>* best = &pairs[0];
  for (const auto& candidate : pairs) {
    if (SquaredDistance(candidate.first.point, candidate.second.point) <
        SquaredDistance(best->first.point, best->second.point)) {
      best = &candidate;
    }
  }
  m_ptFirstAnchor = best->first.point;
  m_nFirstAnchorLeft = best->first.on_left;
  m_ptSecondAnchor = best->second.point;
  m_nSecondAnchorLeft = best->second.on_left;
}

void CRelation::NormaliseRightJoin() {
  if (m_nJoinType != kJoinRight) return;
  std::swap(m_pFirstField, m_pSecondField);
  std::swap(m_ptFirstAnchor, m_ptSecondAnchor);
  std::swap(m_nFirstAnchorLeft, m_nSecondAnchorLeft);
  m_nJoinType = kJoinLeft;
}

void CRelation::SerializeVersioned(CArchive& ar, int version, CIdentityMap& identities) {
  if (ar.IsStoring()) {
    ar << m_ptFirstAnchor.x << m_ptFirstAnchor.y << m_ptSecondAnchor.x << m_ptSecondAnchor.y
       << identities.IdentityOf(m_pFirstField) << identities.IdentityOf(m_pSecondField) << m_nJoinType
       << m_nFirstAnchorLeft << m_nSecondAnchorLeft;
    m_criterias.SerializeVersioned(ar, version, identities);
    return;
  }
  int32_t first_identity = 0;
  int32_t second_identity = 0;
  ar >> m_ptFirstAnchor.x >> m_ptFirstAnchor.y >> m_ptSecondAnchor.x >> m_ptSecondAnchor.y >> first_identity >>
      second_identity >> m_nJoinType >> m_nFirstAnchorLeft >> m_nSecondAnchorLeft;
  m_pFirstField = identities.FieldOf(first_identity);
  m_pSecondField = identities.FieldOf(second_identity);
  if (version >= 17) m_criterias.SerializeVersioned(ar, version, identities);
}
