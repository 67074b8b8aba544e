#pragma once
#include <cstdint>

#include "designer/model/Criterias.h"
#include "designer/model/Geometry.h"

class CArchive;
class CField;
class CIdentityMap;
class CTable;

inline constexpr int32_t kJoinLeft = 1;
inline constexpr int32_t kJoinRight = 2;
inline constexpr int32_t kJoinInner = 3;

// A join between a field of one table and a field of another table of the same query.
class CRelation {
 public:
  CRelation() = default;
  CRelation(CField* first, CField* second) : m_pFirstField(first), m_pSecondField(second) {}
  virtual ~CRelation() = default;

  // The table on the other side of table; null when table is on neither side.
  CTable* GetOtherTable(const CTable* table) const;
  bool Joins(const CField* a, const CField* b) const;
  // Ends of the line: the nearest pair of box edges at the fields' rows.
  void UpdateAnchorPoints();
  // A right join becomes a left join from the other side.
  void NormaliseRightJoin();

  virtual void SerializeVersioned(CArchive& ar, int version, CIdentityMap& identities);

  CField* m_pFirstField = nullptr;
  CField* m_pSecondField = nullptr;
  CPoint m_ptFirstAnchor;
  CPoint m_ptSecondAnchor;
  int32_t m_nFirstAnchorLeft = 0;
  int32_t m_nSecondAnchorLeft = 0;
  int32_t m_nJoinType = kJoinInner;
  CCriterias m_criterias;
};
