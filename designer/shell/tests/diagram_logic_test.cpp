// The query diagram's rules without its window: hit tests, keyboard, moving boxes, the
// scrollable area, the popup's submenus, relations and transformed fields.
#include "designer/shell/DiagramCommands.h"
#include "designer/shell/QueryDiagram.h"
#include "designer/shell/tests/dialog_test_support.h"

namespace {

class DiagramLogicTest : public DialogTest {
 protected:
  // Puts Sales at x 100 to 180 and Customer at 300 to 380, both from y 100. The modified flag is
  // cleared last, so that a set flag in a test comes from the test's own steps.
  void SetUp() override {
    DialogTest::SetUp();
    Place(sales_, 100, 100);
    Place(customer_, 300, 100);
    doc_.SetModifiedFlag(false);
  }
  // Boxes 80 wide, title 16, rows 17.
  static void Place(CTable* table, int left, int top) {
    // Title and rows are relative to the box, and only m_rectBox is in diagram coordinates. Sales
    // with its two rows has Amount at 16 to 33 and Day at 33 to 50, so the box ends at y 150.
    table->m_rectTitle = {0, 0, 80, 16};
    int bottom = 16;
    for (const auto& field : table->m_arrFields) {
      // A hidden field keeps an empty rectangle and takes no height, so the rows below it move up.
      field->m_rectRow = {};
      if (field->m_nHidden) continue;
      field->m_rectRow = {0, bottom, 80, bottom + 17};
      bottom += 17;
    }
    table->m_rectBox = {left, top, left + 80, top + bottom};
  }
  // The callback stands in for the window and collects the rectangles to be redrawn.
  CQueryDiagram diagram_{doc_, [this](const CRect& rect) { invalidated_.push_back(rect); }};
  std::vector<CRect> invalidated_;
};

// The distance is measured at a right angle to the line, and the foot must lie on the segment:
// (21,10) is one pixel past the end and does not count. The limit lies between 1.41 pixels, which
// still selects, and 2, which does not. A segment of zero length is treated as a point.
TEST(PointNearSegment, OnePixelSelectsTwoDoNot) {
  struct Row {
    CPoint p, a, b;
    bool near;
  };
  const Row rows[] = {
      {{10, 11}, {0, 10}, {20, 10}, true},    // horizontal
      {{10, 12}, {0, 10}, {20, 10}, false},
      {{21, 10}, {0, 10}, {20, 10}, false},   // beyond the end: the foot is off the segment
      {{11, 5}, {10, 0}, {10, 20}, true},     // vertical
      {{8, 5}, {10, 0}, {10, 20}, false},
      {{10, 21}, {10, 0}, {10, 20}, false},
      {{5, 5}, {5, 5}, {5, 5}, true},         // zero length
      {{5, 6}, {5, 5}, {5, 5}, false},
      {{10, 11}, {0, 0}, {20, 20}, true},     // diagonal: 0.7 pixels
      {{10, 12}, {0, 0}, {20, 20}, true},     // 1.41 pixels
      {{10, 13}, {0, 0}, {20, 20}, false},    // 2.12 pixels
  };
  for (const Row& row : rows) {
    EXPECT_EQ(PointNearSegment(row.p, row.a, row.b), row.near)
        << row.p.x << "," << row.p.y << " to " << row.a.x << "," << row.a.y << "-" << row.b.x << "," << row.b.y;
  }
}

TEST_F(DiagramLogicTest, HitsSelectAndBringToTheFront) {
  EXPECT_EQ(diagram_.HitTestAndSelect({310, 105}), DiagramHit::Title);
  EXPECT_EQ(query_->m_pSelectedTable, customer_);
  // A hit also moves the table to index 0, the front of the drawing order.
  EXPECT_EQ(query_->m_arrTables[0], customer_);
  EXPECT_EQ(customer_->m_pSelectedField, gender_);
  // 36 below the top of the box is 3 pixels into the second row, Day.
  EXPECT_EQ(diagram_.HitTestAndSelect({150, 100 + 16 + 17 + 3}), DiagramHit::Row);
  EXPECT_EQ(sales_->m_pSelectedField, day_);
  EXPECT_EQ(query_->m_arrTables[0], sales_);
  // Only 5 pixels from the left edge the hit is reported as the margin, but it selects the row's
  // field all the same: y 20 lies in Amount's row.
  EXPECT_EQ(diagram_.HitTestAndSelect({105, 120}), DiagramHit::RowMargin);
  EXPECT_EQ(sales_->m_pSelectedField, amount_);
  EXPECT_EQ(diagram_.FieldAt({105, 120}), amount_);
  EXPECT_EQ(diagram_.FieldAt({105, 105}), nullptr);  // title

  // A relation from Sales.Amount to Customer.Gender: 1 pixel from its middle segment selects.
  CRelation* relation = Relate(*query_, amount_, gender_, kJoinInner);
  // The anchor points are brought up to date before the line is asked for, so that the point
  // tested lies beside the current line.
  relation->UpdateAnchorPoints();
  const auto line = RelationPolyline(*relation);
  const CPoint middle{(line[1].x + line[2].x) / 2, (line[1].y + line[2].y) / 2};
  EXPECT_EQ(diagram_.HitTestAndSelect({middle.x, middle.y + 1}), DiagramHit::Relation);
  EXPECT_EQ(query_->m_pSelectedRelation, relation);
  // Selecting a relation clears the table selection, and a hit on nothing, two pixels away, clears
  // the relation again.
  EXPECT_EQ(query_->m_pSelectedTable, nullptr);
  EXPECT_TRUE(doc_.IsModified());
  EXPECT_EQ(diagram_.HitTestAndSelect({middle.x, middle.y + 2}), DiagramHit::Nothing);
  EXPECT_EQ(query_->m_pSelectedRelation, nullptr);
}

TEST_F(DiagramLogicTest, UpDownAndTabTakeHiddenFieldsAndVisitEveryTable) {
  CField* hidden = AddField(*sales_, u"Secret");
  hidden->m_nHidden = 1;
  CTable* third = AddTable(*query_, u"Third");
  Place(third, 500, 100);
  query_->m_pSelectedTable = sales_;
  sales_->m_pSelectedField = nullptr;
  // With no field selected, Up starts from the end and Down, further below, from the beginning.
  diagram_.OnUp();
  EXPECT_EQ(sales_->m_pSelectedField, hidden);  // the last one, hidden or not
  diagram_.OnUp();
  EXPECT_EQ(sales_->m_pSelectedField, day_);
  diagram_.OnDown();
  diagram_.OnDown();
  EXPECT_EQ(sales_->m_pSelectedField, hidden);  // stays at the end
  sales_->m_pSelectedField = nullptr;
  diagram_.OnDown();
  EXPECT_EQ(sales_->m_pSelectedField, amount_);

  std::vector<CTable*> visited;
  // Four presses over three tables show that Tab goes round: Customer, Third, Sales and then
  // Customer again, instead of switching between two tables.
  for (int press = 0; press < 4; ++press) {
    diagram_.OnTab();
    visited.push_back(query_->m_pSelectedTable);
  }
  EXPECT_EQ(visited, (std::vector<CTable*>{customer_, third, sales_, customer_}));
  // Without a selected table Tab starts with the one in front.
  query_->m_pSelectedTable = nullptr;
  diagram_.OnTab();
  EXPECT_EQ(query_->m_pSelectedTable, query_->m_arrTables[0]);
}

TEST_F(DiagramLogicTest, MovingAndTheArea) {
  const CSize area = diagram_.ScrollArea({100, 100});
  // Three widths would be 300, but Customer's right edge is at 380, so the area becomes 380 plus a
  // margin of 30.
  EXPECT_EQ(area.cx, 380 + 30);  // grown past three widths to hold the right box
  EXPECT_EQ(area.cy, 400);
  // The point is the wanted top left corner, not an offset: moving by -50 from 100 would leave the
  // box at 50, whereas it ends at 0, the nearest allowed place.
  diagram_.MoveTable(sales_, {-50, -20}, area);
  EXPECT_EQ(sales_->m_rectBox.left, 0);
  EXPECT_EQ(sales_->m_rectBox.top, 0);
  EXPECT_TRUE(doc_.IsModified());
  // At the far side it is the right and bottom edges that stop at the area, so the whole box stays
  // inside.
  diagram_.MoveTable(sales_, {5000, 5000}, area);
  EXPECT_EQ(sales_->m_rectBox.right, area.cx);
  EXPECT_EQ(sales_->m_rectBox.bottom, area.cy);
  EXPECT_FALSE(invalidated_.empty());

  // From 300, 100 the box goes to -100, -50, and NormalisePlacement must bring it back to the
  // origin. A table that was never placed stays without a place.
  customer_->m_rectBox.OffsetRect(-400, -150);  // from a file: partly at negative places
  CTable* unplaced = AddTable(*query_, u"New");
  diagram_.NormalisePlacement();
  EXPECT_EQ(customer_->m_rectBox.left, 0);
  EXPECT_EQ(customer_->m_rectBox.top, 0);
  EXPECT_FALSE(unplaced->HasPlace());

  customer_->m_rectBox = {100000, 100000, 100080, 100050};
  // The area follows the box however far out it lies, so that it can still be scrolled to.
  const CSize far = diagram_.ScrollArea({1280, 1024});
  EXPECT_GE(far.cx, 100080);
  EXPECT_GE(far.cy, 100050);
}

// Ids are given by position, from 34000 for dimensions and from 35000 for levels, and are turned
// back into objects by the same count. The separator between two dimensions has id 0 and uses up
// no number, so Name gets 35002. An ampersand is doubled because a menu would take a single one as
// a shortcut mark.
TEST_F(DiagramLogicTest, SubmenusOfDimensionsAndLevels) {
  CDimension* time = AddDimension(doc_, u"Time");
  AddLevel(*time, u"Year", query_, u"");
  AddLevel(*time, u"Month", query_, u"");
  CDimension* product = AddDimension(doc_, u"Product & Co");
  CLevel* name = AddLevel(*product, u"Name", query_, u"");
  const auto levels = BuildLevelSubmenu(doc_);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].id, 34000u);
  EXPECT_EQ(levels[0].text, u"[Time]");
  EXPECT_EQ(levels[1].id, 34001u);
  EXPECT_EQ(levels[1].text, u"[Product && Co]");
  const auto properties = BuildPropertySubmenu(doc_);
  std::vector<std::pair<UINT, CString>> seen;
  for (const auto& item : properties) seen.emplace_back(item.id, item.text);
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, CString>>{
                      {35000, u"[Time].[Year]"}, {35001, u"[Time].[Month]"}, {0, u""}, {35002, u"[Product && Co].[Name]"}}));
  EXPECT_EQ(DimensionFromMenuId(doc_, 34001), product);
  EXPECT_EQ(LevelFromMenuId(doc_, 35002), name);
  EXPECT_EQ(LevelFromMenuId(doc_, 35003), nullptr);

  // With more than 1000 entries each submenu stops at its last id. Going on past 34999 would give
  // a dimension an id that belongs to the levels.
  for (int count = 0; count < 1200; ++count) AddLevel(*AddDimension(doc_, u"D"), u"L", query_, u"");
  const auto many_levels = BuildLevelSubmenu(doc_);
  EXPECT_EQ(many_levels.size(), 1000u);
  EXPECT_EQ(many_levels.back().id, 34999u);
  UINT last_property = 0;
  // Takes the highest id, as the list also contains separators with id 0.
  for (const auto& item : BuildPropertySubmenu(doc_)) last_property = std::max(last_property, item.id);
  EXPECT_EQ(last_property, 35999u);
}

TEST_F(DiagramLogicTest, ARightJoinIsStoredAsALeftJoinFromTheOtherSide) {
  // Amount right join Gender becomes Gender left join Amount: the ends change places along with
  // the type.
  CRelation* relation = MakeRelation(doc_, amount_, gender_, kJoinRight);
  ASSERT_NE(relation, nullptr);
  EXPECT_EQ(relation->m_pFirstField, gender_);
  EXPECT_EQ(relation->m_pSecondField, amount_);
  EXPECT_EQ(relation->m_nJoinType, kJoinLeft);
  // The same two fields in the other order find the existing relation and change its join type, so
  // the count stays at one.
  EXPECT_EQ(MakeRelation(doc_, gender_, amount_, kJoinInner), relation);
  EXPECT_EQ(relation->m_nJoinType, kJoinInner);
  EXPECT_EQ(query_->m_arrRelations.GetSize(), 1);
  EXPECT_EQ(MakeRelation(doc_, amount_, day_, kJoinInner), nullptr);  // one table
}

// New transformed fields go after those already below the plain field: with Amount at 0 and Day at
// 1, the first lands at 1, the second at 2 and Day moves to 3. For Day itself the position is 4,
// the end of the list.
TEST_F(DiagramLogicTest, TransformedFieldsGoBelowTheirPlainFieldAndLeaveNothingBehind) {
  auto made = std::make_unique<CField>(u"Amount Transformed", kAdVarChar, CString(), sales_);
  made->m_nKind = kFieldTransformed;
  CField* first = made.get();
  sales_->m_arrFields.InsertAt(TransformedFieldPosition(*sales_, amount_), std::move(made));
  EXPECT_EQ(sales_->IndexOfField(first), 1);
  auto second = std::make_unique<CField>(u"Amount Transformed1", kAdVarChar, CString(), sales_);
  second->m_nKind = kFieldTransformed;
  CField* band = second.get();
  sales_->m_arrFields.InsertAt(TransformedFieldPosition(*sales_, amount_), std::move(second));
  EXPECT_EQ(sales_->IndexOfField(band), 2);
  EXPECT_EQ(sales_->IndexOfField(day_), 3);
  EXPECT_EQ(TransformedFieldPosition(*sales_, day_), 4);

  // The field to be removed is used in three places: as one end of a relation, in a criterion of
  // another relation and in a filter of the query.
  CRelation* joined = Relate(*query_, band, gender_, kJoinInner);
  CRelation* other = Relate(*query_, amount_, gender_, kJoinInner);
  auto on_band = std::make_unique<CCriteria>();
  on_band->m_pField = band;
  other->m_criterias.Add(std::move(on_band));
  auto filter = std::make_unique<CCriteria>();
  filter->m_pField = band;
  query_->m_criterias.Add(std::move(filter));
  query_->m_pSelectedRelation = joined;
  sales_->m_pSelectedField = band;
  // Reset so that the flag found after the removal can only come from DetachTransformedField.
  sales_->m_bPreviewChanged = false;

  // The field is handed back to the caller, who owns it from then on. The relation that ended on
  // it is gone, while the other one stays and loses only its criterion. Both selections are
  // cleared, since they pointed to the removed relation and field.
  std::unique_ptr<CField> removed = DetachTransformedField(*query_, band);
  EXPECT_TRUE(sales_->m_bPreviewChanged);  // its preview showed the removed column
  EXPECT_EQ(removed.get(), band);
  EXPECT_EQ(query_->m_arrRelations.GetSize(), 1);
  EXPECT_EQ(query_->m_arrRelations[0], other);
  EXPECT_EQ(other->m_criterias.GetSize(), 0);
  EXPECT_EQ(query_->m_criterias.GetSize(), 0);
  EXPECT_EQ(query_->m_pSelectedRelation, nullptr);
  EXPECT_EQ(sales_->m_pSelectedField, nullptr);
  EXPECT_EQ(sales_->m_arrFields.GetSize(), 3);
  EXPECT_EQ(sales_->IndexOfField(first), 1);
}

}  // namespace
