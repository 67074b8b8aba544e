#pragma once
// The query diagram without its window: the selection (kept in the model), hit tests, the
// keyboard moves, moving a box, the relation lines and the scrollable area. Points are in
// diagram coordinates; the window adds its scroll position before calling in.
#include <array>
#include <functional>

#include "designer/model/TarnwickDoc.h"
#include "platform/core/geometry.h"

// HitTestAndSelect's answers.
enum class DiagramHit { Nothing = 0, Title = 1, Row = 2, RowMargin = 3, Relation = 4 };

// Whether p lies within 2 pixels of the segment (strictly: a squared distance below 4),
// measured to the foot of the perpendicular, which must lie on the segment.
bool PointNearSegment(CPoint p, CPoint a, CPoint b);
// The relation's line: from end 1, 15 pixels out of its box, across, 15 pixels out of the
// other box, to end 2.
std::array<CPoint, 4> RelationPolyline(const CRelation& relation);

class CQueryDiagram {
 public:
  static constexpr int kLineStub = 15;
  static constexpr int kRowMargin = 14;

  // invalidate gets diagram rectangles that need repainting.
  CQueryDiagram(CTarnwickDoc& doc, std::function<void(const CRect&)> invalidate);

  CQuery* GetQuery() const { return m_doc.GetCurrentQuery(); }
  // Selects the table's first field when none is, brings the table to the front (index 0).
  void SelectTable(CTable* table);
  DiagramHit HitTestAndSelect(CPoint point);
  // The visible field whose row holds the point, tables in order; null when none.
  CField* FieldAt(CPoint point) const;
  // The relation's line follows its fields' boxes; the project is marked modified.
  void RecalcRelation(CRelation* relation);
  void RecalcRelationsOf(const CTable* table);
  void InvalidateRelation(const CRelation& relation) const;
  void InvalidateTable(const CTable* table) const;

  // The arrow keys and Tab: hidden fields take part like visible ones.
  void OnUp();
  void OnDown();
  void OnTab();

  // Puts the box's top left at top_left, kept within the area; the project is modified.
  void MoveTable(CTable* table, CPoint top_left, CSize area);
  // Three desktop widths by four desktop heights, grown to hold every box.
  CSize ScrollArea(CSize desktop) const;
  // A box at negative coordinates that is not the unplaced mark (-1, -1) moves to 0.
  void NormalisePlacement() const;

 private:
  void ClearTableSelection();
  // By step rows (up is -1), stopping at the ends; with no field selected, up takes the last
  // field and down the first.
  void MoveFieldSelection(int step);
  void InvalidateSegment(CPoint a, CPoint b) const;

  CTarnwickDoc& m_doc;
  std::function<void(const CRect&)> m_invalidate;
};
