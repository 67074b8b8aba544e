#include "designer/model/Query.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "designer/model/DiagramMetrics.h"
#include "designer/model/IdentityMap.h"
#include "designer/model/OwningSort.h"
#include "designer/model/ProjectFileError.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/guid.h"

namespace {

constexpr int kGridStart = 20;
constexpr int kGridStep = 40;
constexpr int kRandomTries = 50;

// A random coordinate below range; 0 when the range is empty.
int RandomBelow(int range) { return range > 0 ? std::rand() % range : 0; }

CRect TitleOnDiagram(const CTable& table) {
  CRect title = table.m_rectTitle;
  title.OffsetRect(table.m_rectBox.left, table.m_rectBox.top);
  return title;
}

bool Contains(const CRect& outer, const CRect& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

void MoveToFreePlace(const CQuery& query, CTable& table, int width, int height) {
  const CPoint place = query.FindFreeTablePosition(&table, width, height);
  table.m_rectBox.OffsetRect(place.x - table.m_rectBox.left, place.y - table.m_rectBox.top);
}

// A box that grew (a transformed field widens it), or was measured for the first time, may
// now lie over the title of another box, where that box is read and grabbed: the covered box
// moves to a free place. A title the box covered before it grew was placed so by the user, and
// stays.
void MoveTablesCoveredBy(const CQuery& query, const CTable& grown, const CRect& before, int width, int height) {
  for (const auto& other : query.m_arrTables) {
    if (other.get() == &grown || !other->HasPlace()) continue;
    const CRect title = TitleOnDiagram(*other);
    if (!title.Intersects(grown.m_rectBox) || title.Intersects(before)) continue;
    MoveToFreePlace(query, *other, width, height);
  }
}

// A box lying wholly within another is hidden whoever placed it so (also a file saved that
// way): it moves to a free place.
void MoveTablesCoveredWhole(const CQuery& query, int width, int height) {
  for (const auto& covered : query.m_arrTables) {
    if (!covered->HasPlace()) continue;
    for (const auto& other : query.m_arrTables) {
      if (other == covered || !other->HasPlace() || !Contains(other->m_rectBox, covered->m_rectBox)) continue;
      MoveToFreePlace(query, *covered, width, height);
      break;
    }
  }
}

}  // namespace

CQuery::CQuery(CTarnwickDoc* doc, bool make_identifier) : m_pDoc(doc) {
  if (make_identifier) m_strIdentifier = pelmaris::core::FormatGuid(pelmaris::core::NewGuid());
}

bool CQuery::HasCriterionOnField(const CField* field) const { return m_criterias.HasCriterionOnField(field); }

CTable* CQuery::FindTableBySourceName(const CString& source_name) const {
  for (const auto& table : m_arrTables) {
    if (table->m_strSourceName == source_name) return table.get();
  }
  return nullptr;
}

void CQuery::SortRelationsByJoinType() {
  SortOwningArray(m_arrRelations, [](const CRelation& a, const CRelation& b) { return a.m_nJoinType < b.m_nJoinType; });
}

int CQuery::AddTable(std::unique_ptr<CTable> table) {
  table->m_pQuery = this;
  if (!m_pSelectedTable) m_pSelectedTable = table.get();
  return m_arrTables.Add(std::move(table));
}

int CQuery::AddRelation(std::unique_ptr<CRelation> relation) { return m_arrRelations.Add(std::move(relation)); }

void CQuery::CalcLayout(const CDiagramMetrics& metrics, int width, int height) {
  // Boxes whose size changed, with what they covered before; a box never measured (its right
  // and bottom are -1) covered nothing.
  std::vector<std::pair<const CTable*, CRect>> changed;
  for (const auto& table : m_arrTables) {
    if (!table->HasPlace()) continue;
    const CRect before = table->m_rectBox;
    table->CalcLayout(metrics);
    const bool measured = before.right >= before.left && before.bottom >= before.top;
    if (!measured) {
      changed.emplace_back(table.get(), CRect{});
    } else if (table->m_rectBox.right > before.right || table->m_rectBox.bottom > before.bottom) {
      changed.emplace_back(table.get(), before);
    }
  }
  // A new box goes where no box is, or failing that where no title is; its rows may still
  // fall on a title.
  for (const auto& table : m_arrTables) {
    if (table->HasPlace()) continue;
    table->m_rectBox.left = 0;
    table->m_rectBox.top = 0;
    table->CalcLayout(metrics);
    const CPoint place = FindFreeTablePosition(table.get(), width, height);
    table->m_rectBox.OffsetRect(place.x, place.y);
    changed.emplace_back(table.get(), CRect{});
  }
  for (const auto& [table, before] : changed) MoveTablesCoveredBy(*this, *table, before, width, height);
  MoveTablesCoveredWhole(*this, width, height);
}

CPoint CQuery::FindFreeTablePosition(const CTable* table, int width, int height) const {
  const int box_width = table->m_rectBox.Width();
  const int box_height = table->m_rectBox.Height();
  auto is_free = [&](const CRect& candidate, bool by_title) {
    for (const auto& other : m_arrTables) {
      if (other.get() == table || !other->HasPlace()) continue;
      if (candidate.Intersects(by_title ? TitleOnDiagram(*other) : other->m_rectBox)) return false;
    }
    return true;
  };
  if (height - box_height > kGridStart && width - box_width > kGridStart) {
    for (int y = kGridStart; y < height - box_height; y += kGridStep) {
      for (int x = kGridStart; x < width - box_width; x += kGridStep) {
        if (is_free(CRect{x, y, x + box_width, y + box_height}, false)) return CPoint{x, y};
      }
    }
  }
  const int range_x = width - box_width >= 0 ? width - box_width : width / 2;
  const int range_y = height - box_height >= 0 ? height - box_height : height / 2;
  CPoint place;
  for (int attempt = 0; attempt < kRandomTries; ++attempt) {
    place = CPoint{RandomBelow(range_x), RandomBelow(range_y)};
    CRect title = table->m_rectTitle;
    title.OffsetRect(place.x, place.y);
    if (is_free(title, true)) return place;
  }
  return place;
}

void CQuery::SerializeVersioned(CArchive& ar, int version) {
  CIdentityMap identities;
  if (ar.IsStoring()) {
    ar << m_strIdentifier << m_strName << static_cast<int32_t>(m_arrTables.GetSize());
    for (const auto& table : m_arrTables) table->SerializeVersioned(ar, version, identities);
    ar << static_cast<int32_t>(m_arrRelations.GetSize());
    for (const auto& relation : m_arrRelations) relation->SerializeVersioned(ar, version, identities);
    m_criterias.SerializeVersioned(ar, version, identities);
    return;
  }
  m_pSelectedTable = nullptr;
  m_pSelectedRelation = nullptr;
  ar >> m_strIdentifier >> m_strName;
  const int32_t table_count = ReadCount(ar);
  for (int32_t table_idx = 0; table_idx < table_count; ++table_idx) {
    auto table = std::make_unique<CTable>();
    table->m_pQuery = this;
    table->SerializeVersioned(ar, version, identities);
    m_arrTables.Add(std::move(table));
  }
  const int32_t relation_count = ReadCount(ar);
  for (int32_t relation_idx = 0; relation_idx < relation_count; ++relation_idx) {
    auto relation = std::make_unique<CRelation>();
    relation->SerializeVersioned(ar, version, identities);
    m_arrRelations.Add(std::move(relation));
  }
  m_criterias.SerializeVersioned(ar, version, identities);
}

void CQuery::CopyFrom(const CQuery& source, int version) {
  const CString own_identifier = m_strIdentifier;
  CMemFile file;
  {
    CArchive store(&file, CArchive::store);
    // Storing reads the source only; the record interface is shared with loading.
    const_cast<CQuery&>(source).SerializeVersioned(store, version);
    store.Close();
  }
  file.SeekToBegin();
  {
    CArchive load(&file, CArchive::load);
    SerializeVersioned(load, version);
    load.Close();
  }
  m_strIdentifier = own_identifier;
}
