/*
 * Keeps the diagram's selection, stacking order and box positions in the current query, and
 * reports the areas to repaint through the callback. The order of the query's table array is the
 * stacking order: index 0 is in front, is hit first, and is where a selected table is moved. A
 * moved box leads to new anchor points for its relations, and the polyline built from those
 * anchors serves both hit tests and repainting. Changes are repainted at the old and the new
 * place, so the old area has to be reported before the geometry changes.
 */
#include "designer/shell/QueryDiagram.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSegmentStep = 15;
constexpr int kSegmentHalo = 20;
constexpr int kEndHalo = 6;

bool RowHit(const CField& field, CPoint relative) {
  // The y range excludes the bottom, so a point on the border of two adjoining rows belongs to the
  // lower one.
  return !field.m_nHidden && relative.y >= field.m_rectRow.top && relative.y < field.m_rectRow.bottom;
}

}  // namespace

bool PointNearSegment(CPoint p, CPoint a, CPoint b) {
  double foot_x = 0;
  double foot_y = 0;
  // Vertical and horizontal segments are handled apart because the slope formula would divide by
  // zero for the first, and the foot is known directly for both.
  if (a.x == b.x) {
    foot_x = a.x;
    foot_y = p.y;
  } else if (a.y == b.y) {
    foot_x = p.x;
    foot_y = a.y;
  } else {
    // For a segment from (0,0) to (10,10) and p at (6,4), the slope is 1 and the foot is (5,5).
    // The squared distance is 2, so the point is a hit.
    const double slope = static_cast<double>(b.y - a.y) / (b.x - a.x);
    // The perpendicular through p meets the line a + t (b - a).
    foot_x = (slope * slope * a.x + slope * (p.y - a.y) + p.x) / (slope * slope + 1);
    foot_y = a.y + slope * (foot_x - a.x);
  }
  // A foot beyond either end is a miss, however close p is to that end.
  if (foot_x < std::min(a.x, b.x) || foot_x > std::max(a.x, b.x)) return false;
  if (foot_y < std::min(a.y, b.y) || foot_y > std::max(a.y, b.y)) return false;
  const double dx = p.x - foot_x;
  const double dy = p.y - foot_y;
  return dx * dx + dy * dy < 4;
}

std::array<CPoint, 4> RelationPolyline(const CRelation& relation) {
  const CPoint first = relation.m_ptFirstAnchor;
  const CPoint second = relation.m_ptSecondAnchor;
  // An anchor on the left side of a box sends its stub towards smaller x, away from the box.
  const int first_stub = relation.m_nFirstAnchorLeft ? -CQueryDiagram::kLineStub : CQueryDiagram::kLineStub;
  const int second_stub = relation.m_nSecondAnchorLeft ? -CQueryDiagram::kLineStub : CQueryDiagram::kLineStub;
  return {first, CPoint{first.x + first_stub, first.y}, CPoint{second.x + second_stub, second.y}, second};
}

CQueryDiagram::CQueryDiagram(CTarnwickDoc& doc, std::function<void(const CRect&)> invalidate)
    : m_doc(doc), m_invalidate(std::move(invalidate)) {}

void CQueryDiagram::InvalidateTable(const CTable* table) const {
  if (table) m_invalidate(table->m_rectBox);
}

void CQueryDiagram::SelectTable(CTable* table) {
  CQuery* query = GetQuery();
  if (!query || !table) return;
  if (!table->m_pSelectedField && table->m_arrFields.GetSize() > 0) table->m_pSelectedField = table->m_arrFields[0];
  InvalidateTable(query->m_pSelectedTable);
  query->m_pSelectedTable = table;
  const int index = query->m_arrTables.IndexOf(table);
  // Moving the table to index 0 shifts the ones before it back by one: [A, B, C] becomes [C, A, B]
  // when C is selected. Those tables may now be covered differently, so their boxes are repainted
  // too.
  if (index > 0) {
    for (int idx = 0; idx < index; ++idx) InvalidateTable(query->m_arrTables[idx]);
    query->m_arrTables.InsertAt(0, query->m_arrTables.RemoveAt(index));
  }
  InvalidateTable(table);
}

void CQueryDiagram::ClearTableSelection() {
  CQuery* query = GetQuery();
  InvalidateTable(query->m_pSelectedTable);
  query->m_pSelectedTable = nullptr;
}

DiagramHit CQueryDiagram::HitTestAndSelect(CPoint point) {
  CQuery* query = GetQuery();
  if (!query) return DiagramHit::Nothing;
  // Repaints the selected line now, because a hit on a table below drops the relation without
  // another repaint.
  if (query->m_pSelectedRelation) RecalcRelation(query->m_pSelectedRelation);
  for (const auto& table : query->m_arrTables) {
    if (!table->m_rectBox.PtInRect(point)) continue;
    query->m_pSelectedRelation = nullptr;
    // SelectTable reorders the array being iterated, after which the loop's reference may no
    // longer mean this table. The plain pointer is used from here on, and each path below returns
    // without advancing the loop.
    CTable* hit = table.get();
    SelectTable(hit);
    const CPoint relative{point.x - hit->m_rectBox.left, point.y - hit->m_rectBox.top};
    if (relative.y < hit->m_rectTitle.Height()) return DiagramHit::Title;
    for (const auto& field : hit->m_arrFields) {
      if (!RowHit(*field, relative)) continue;
      hit->m_pSelectedField = field.get();
      InvalidateTable(hit);
      return relative.x < kRowMargin ? DiagramHit::RowMargin : DiagramHit::Row;
    }
    // Inside the box but on no visible row, for example below the last one: the table is selected
    // and its selected field stays as it was.
    return DiagramHit::Row;
  }
  // Lines are tried after the boxes, so a table covers the lines that run beneath it.
  ClearTableSelection();
  for (const auto& relation : query->m_arrRelations) {
    const auto line = RelationPolyline(*relation);
    for (size_t idx = 0; idx + 1 < line.size(); ++idx) {
      if (!PointNearSegment(point, line[idx], line[idx + 1])) continue;
      query->m_pSelectedRelation = relation.get();
      RecalcRelation(relation.get());
      return DiagramHit::Relation;
    }
  }
  if (query->m_pSelectedRelation) InvalidateRelation(*query->m_pSelectedRelation);
  query->m_pSelectedRelation = nullptr;
  return DiagramHit::Nothing;
}

CField* CQueryDiagram::FieldAt(CPoint point) const {
  const CQuery* query = GetQuery();
  // Unlike HitTestAndSelect, this changes neither the selection nor the table order and repaints
  // nothing.
  if (!query) return nullptr;
  for (const auto& table : query->m_arrTables) {
    if (!table->m_rectBox.PtInRect(point)) continue;
    const CPoint relative{point.x - table->m_rectBox.left, point.y - table->m_rectBox.top};
    for (const auto& field : table->m_arrFields) {
      if (RowHit(*field, relative)) return field.get();
    }
  }
  return nullptr;
}

void CQueryDiagram::RecalcRelation(CRelation* relation) {
  if (!relation) return;
  // The line is invalidated at its old anchors before the update and at its new ones after it;
  // without the first call the old line would stay on screen.
  InvalidateRelation(*relation);
  relation->UpdateAnchorPoints();
  m_doc.SetModifiedFlag(true);
  InvalidateRelation(*relation);
}

void CQueryDiagram::RecalcRelationsOf(const CTable* table) {
  CQuery* query = GetQuery();
  if (!query) return;
  for (const auto& relation : query->m_arrRelations) {
    if (relation->m_pFirstField->m_pTable == table || relation->m_pSecondField->m_pTable == table) {
      RecalcRelation(relation.get());
    }
  }
}

void CQueryDiagram::InvalidateSegment(CPoint a, CPoint b) const {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  // A length of 100 gives 6 steps and so 7 squares. The minimum of 1 keeps the divisions below
  // valid when both points coincide.
  const int steps = std::max(1, static_cast<int>(length / kSegmentStep));
  for (int step = 0; step <= steps; ++step) {
    // Multiplying before dividing keeps the integer arithmetic from losing the fraction at each
    // step.
    const int x = a.x + (b.x - a.x) * step / steps;
    const int y = a.y + (b.y - a.y) * step / steps;
    m_invalidate({x - kSegmentHalo, y - kSegmentHalo, x + kSegmentHalo, y + kSegmentHalo});
  }
}

void CQueryDiagram::InvalidateRelation(const CRelation& relation) const {
  const auto line = RelationPolyline(relation);
  for (size_t idx = 0; idx + 1 < line.size(); ++idx) InvalidateSegment(line[idx], line[idx + 1]);
  for (const CPoint end : {line.front(), line.back()}) {
    m_invalidate({end.x - kEndHalo, end.y - kEndHalo, end.x + kEndHalo, end.y + kEndHalo});
  }
}

void CQueryDiagram::OnUp() { MoveFieldSelection(-1); }

void CQueryDiagram::OnDown() { MoveFieldSelection(1); }

void CQueryDiagram::MoveFieldSelection(int step) {
  const CQuery* query = GetQuery();
  CTable* table = query ? query->m_pSelectedTable : nullptr;
  if (!table || table->m_arrFields.GetSize() == 0) return;
  const int last = table->m_arrFields.GetSize() - 1;
  const int index = table->IndexOfField(table->m_pSelectedField);
  // With three fields, down from index 2 stays at 2 and up from index 0 stays at 0.
  const int target = index < 0 ? (step < 0 ? last : 0) : std::clamp(index + step, 0, last);
  table->m_pSelectedField = table->m_arrFields[target];
  // Called even though the table is already selected, for the repaint and to bring it to the
  // front, which OnTab does not do.
  SelectTable(table);
}

// The next table in order becomes the selected one without moving to the front, so that
// repeated presses visit every table.
void CQueryDiagram::OnTab() {
  CQuery* query = GetQuery();
  if (!query || query->m_arrTables.GetSize() == 0) return;
  const int index = query->m_arrTables.IndexOf(query->m_pSelectedTable);
  // Wraps from the last table to the first, and starts at the first when no table of the query is
  // selected.
  const int next = index < 0 || index + 1 >= query->m_arrTables.GetSize() ? 0 : index + 1;
  InvalidateTable(query->m_pSelectedTable);
  query->m_pSelectedRelation = nullptr;
  query->m_pSelectedTable = query->m_arrTables[next];
  InvalidateTable(query->m_pSelectedTable);
}

void CQueryDiagram::MoveTable(CTable* table, CPoint top_left, CSize area) {
  m_doc.SetModifiedFlag(true);
  InvalidateTable(table);
  CRect& box = table->m_rectBox;
  box.OffsetRect(top_left.x - box.left, top_left.y - box.top);
  // The order of the corrections decides which edge wins. In an area 400 high, a box 100 high
  // dropped at 350 is moved up to 300. A box 500 high is pushed to -100 by the bottom test, and
  // the second top test brings it back to 0, so the title stays reachable. The left test comes
  // after the right one for the same reason.
  if (box.top < 0) box.OffsetRect(0, -box.top);
  if (box.bottom > area.cy) box.OffsetRect(0, area.cy - box.bottom);
  if (box.right > area.cx) box.OffsetRect(area.cx - box.right, 0);
  if (box.left < 0) box.OffsetRect(-box.left, 0);
  if (box.top < 0) box.OffsetRect(0, -box.top);
  InvalidateTable(table);
  RecalcRelationsOf(table);
}

CSize CQueryDiagram::ScrollArea(CSize desktop) const {
  CSize area{desktop.cx * 3, desktop.cy * 4};
  const CQuery* query = GetQuery();
  if (!query) return area;
  for (const auto& table : query->m_arrTables) {
    // Two stub lengths, 30 pixels, leave room beyond the outermost box for a relation line that
    // leaves it on that side.
    area.cx = std::max(area.cx, table->m_rectBox.right + kLineStub * 2);
    area.cy = std::max(area.cy, table->m_rectBox.bottom + kLineStub * 2);
  }
  return area;
}

void CQueryDiagram::NormalisePlacement() const {
  const CQuery* query = GetQuery();
  if (!query) return;
  for (const auto& table : query->m_arrTables) {
    if (!table->HasPlace()) continue;
    CRect& box = table->m_rectBox;
    // Each axis is corrected on its own and the size is kept: a box at (-20, 50) moves to (0, 50).
    box.OffsetRect(box.left < 0 ? -box.left : 0, box.top < 0 ? -box.top : 0);
  }
}
