#include "designer/model/Query.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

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
constexpr int kLatticeStep = 10;
constexpr int kLineRoom = 20;  // a relation line leaves a box 15 pixels before it turns

// A random coordinate below range; 0 when the range is empty.
int RandomBelow(int range) { return range > 0 ? std::rand() % range : 0; }

CRect TitleOnDiagram(const CTable& table) {
  CRect title = table.m_rectTitle;
  title.OffsetRect(table.m_rectBox.left, table.m_rectBox.top);
  return title;
}

// The diagram paints the selected box last and the others from the last index to the first.
bool DrawnAbove(const CQuery& query, const CTable& upper, const CTable& lower) {
  if (&upper == query.m_pSelectedTable) return true;
  if (&lower == query.m_pSelectedTable) return false;
  return query.m_arrTables.IndexOf(&upper) < query.m_arrTables.IndexOf(&lower);
}

CRect BoxOnDiagram(const CTable& table) { return table.m_rectBox; }

// Whether candidate meets no area (the box, or its title) of another box placed.
bool IsFree(const CQuery& query, const CTable& table, const CRect& candidate, CRect (*area)(const CTable&) = BoxOnDiagram) {
  for (const auto& other : query.m_arrTables) {
    if (other.get() != &table && other->HasPlace() && candidate.Intersects(area(*other))) return false;
  }
  return true;
}

// The first free place on the grid, rows first, with the whole box within width and height.
std::optional<CPoint> GridPlace(const CQuery& query, const CTable* table, int width, int height) {
  const int box_width = table->m_rectBox.Width();
  const int box_height = table->m_rectBox.Height();
  if (height - box_height <= kGridStart || width - box_width <= kGridStart) return std::nullopt;
  for (int y = kGridStart; y < height - box_height; y += kGridStep) {
    for (int x = kGridStart; x < width - box_width; x += kGridStep) {
      if (IsFree(query, *table, CRect{x, y, x + box_width, y + box_height})) return CPoint{x, y};
    }
  }
  return std::nullopt;
}

// The free place nearest to where the box lies, on a lattice around it, with room left for the
// relation lines between it and its neighbours. Below every box there is always room, so the
// search ends.
CPoint NearestFreePlace(const CQuery& query, const CTable& table) {
  const CRect& box = table.m_rectBox;
  const auto free_at = [&](int x, int y) {
    CRect candidate{x, y, x + box.Width(), y + box.Height()};
    candidate.InflateRect(kLineRoom);
    return x >= 0 && y >= 0 && IsFree(query, table, candidate);
  };
  CPoint best{box.left, box.top};
  long long best_steps = -1;  // squared distance in lattice steps
  for (long long ring = 1; best_steps < 0 || ring * ring < best_steps; ++ring) {
    for (long long dy = -ring; dy <= ring; ++dy) {
      for (long long dx = -ring; dx <= ring; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
        const long long steps = dx * dx + dy * dy;
        const int x = box.left + static_cast<int>(dx) * kLatticeStep;
        const int y = box.top + static_cast<int>(dy) * kLatticeStep;
        if ((best_steps >= 0 && steps >= best_steps) || !free_at(x, y)) continue;
        best = CPoint{x, y};
        best_steps = steps;
      }
    }
  }
  return best;
}

// A box that grew (a transformed field widens it) may now hide a box wholly, which the user
// could no longer see or grab: that box moves to the nearest free place. So does a box a
// project stores wholly hidden. A box only partly covered stays where the user put it.
void MoveTablesHiddenWhole(const CQuery& query) {
  for (const auto& covered : query.m_arrTables) {
    if (!covered->HasPlace()) continue;
    for (const auto& other : query.m_arrTables) {
      if (other == covered || !other->HasPlace() || !DrawnAbove(query, *other, *covered) ||
          !other->m_rectBox.Contains(covered->m_rectBox)) {
        continue;
      }
      const CPoint place = NearestFreePlace(query, *covered);
      covered->m_rectBox.OffsetRect(place.x - covered->m_rectBox.left, place.y - covered->m_rectBox.top);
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

void CQuery::CalcLayout(const CDiagramMetrics& metrics, int width, int height, int depth) {
  // A placed box is only measured: it stays where the user put it.
  for (const auto& table : m_arrTables) {
    if (table->HasPlace()) table->CalcLayout(metrics);
  }
  // Each new box counts the new boxes placed before it, so boxes added together do not cover
  // one another.
  for (const auto& table : m_arrTables) {
    if (table->HasPlace()) continue;
    table->m_rectBox.left = 0;
    table->m_rectBox.top = 0;
    table->CalcLayout(metrics);
    const CPoint place = FindFreeTablePosition(table.get(), width, height, depth);
    table->m_rectBox.OffsetRect(place.x, place.y);
  }
  MoveTablesHiddenWhole(*this);
}

CPoint CQuery::FindFreeTablePosition(const CTable* table, int width, int height, int depth) const {
  if (const auto place = GridPlace(*this, table, width, height)) return *place;
  // A box taller or wider than the view, or a view already full: the grid goes on below the
  // view, as far down as the diagram scrolls, with at least one column.
  const int box_width = table->m_rectBox.Width();
  if (const auto place = GridPlace(*this, table, std::max(width, box_width + kGridStart + 1), depth)) return *place;
  const int range_x = width - box_width >= 0 ? width - box_width : width / 2;
  const int range_y = height - table->m_rectBox.Height() >= 0 ? height - table->m_rectBox.Height() : height / 2;
  CPoint place;
  for (int attempt = 0; attempt < kRandomTries; ++attempt) {
    place = CPoint{RandomBelow(range_x), RandomBelow(range_y)};
    CRect title = table->m_rectTitle;
    title.OffsetRect(place.x, place.y);
    if (IsFree(*this, *table, title, TitleOnDiagram)) return place;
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
