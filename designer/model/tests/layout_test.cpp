#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "designer/model/DiagramMetrics.h"
#include "designer/model/Query.h"
#include "designer/model/tests/box_checks.h"
#include "designer/model/tests/model_builders.h"

namespace {

// Every character 7 pixels wide, lines of a fixed height.
class FixedMetrics : public CDiagramMetrics {
 public:
  explicit FixedMetrics(int height) : height_(height) {}
  CTextExtent MeasureText(const CString& text) const override { return {7 * text.GetLength(), height_}; }

 private:
  int height_;
};

CRect TitleOf(const CTable& table) {
  CRect title = table.m_rectTitle;
  title.OffsetRect(table.m_rectBox.left, table.m_rectBox.top);
  return title;
}

TEST(ModelLayoutTest, BoxesTitlesAndRows) {
  CQuery query(nullptr, false);
  CTable* table = AddTable(query, u"Orders");  // 42 wide
  AddField(*table, u"ID");
  AddField(*table, u"Hidden")->m_nHidden = 1;
  AddField(*table, u"CustomerName");  // 84 wide
  table->m_rectBox = CRect{100, 50, 0, 0};
  table->CalcLayout(FixedMetrics(10));
  EXPECT_EQ(table->m_rectTitle, (CRect{0, 0, 60, 16}));
  EXPECT_EQ(table->m_arrFields[0]->m_rectRow, (CRect{0, 16, 32, 33}));
  EXPECT_TRUE(table->m_arrFields[1]->m_rectRow.IsRectEmpty());
  EXPECT_EQ(table->m_arrFields[2]->m_rectRow, (CRect{0, 33, 102, 50}));
  EXPECT_EQ(table->m_rectBox, (CRect{100, 50, 202, 100}));

  table->CalcLayout(FixedMetrics(15));  // tall text: its height plus 4
  EXPECT_EQ(table->m_rectTitle.Height(), 19);
  EXPECT_EQ(table->m_arrFields[0]->m_rectRow.Height(), 19);

  for (const auto& field : table->m_arrFields) field->m_nHidden = 1;
  table->CalcLayout(FixedMetrics(10));
  EXPECT_EQ(table->m_rectBox, (CRect{100, 50, 160, 66}));
}

TEST(ModelLayoutTest, NewTablesGoToTheFirstFreeGridPlace) {
  CQuery query(nullptr, false);
  CTable* first = AddTable(query, u"A");
  AddField(*first, u"x");
  CTable* second = AddTable(query, u"B");
  AddField(*second, u"y");
  query.CalcLayout(FixedMetrics(10), 400, 300);
  EXPECT_EQ(first->m_rectBox.left, 20);
  EXPECT_EQ(first->m_rectBox.top, 20);
  // 25 wide: the next grid column free of the first box.
  EXPECT_EQ(second->m_rectBox.left, 60);
  EXPECT_EQ(second->m_rectBox.top, 20);
  // A placed box keeps its place when laid out again.
  first->m_rectBox.OffsetRect(5, 5);
  query.CalcLayout(FixedMetrics(10), 400, 300);
  EXPECT_EQ(first->m_rectBox.left, 25);
}

// Boxes a new box may not cover, and the rectangles of the placed ones.
std::vector<CRect> Boxes(const CQuery& query) {
  std::vector<CRect> boxes;
  for (const auto& table : query.m_arrTables) boxes.push_back(table->m_rectBox);
  return boxes;
}

// Tables added one by one, then several at once, then one removed, into a view lower than the
// tallest boxes (a fact table's many columns): every box placed before keeps its rectangle,
// and no new box covers another, also where the view has no room left and the box goes below it.
TEST(ModelLayoutTest, PlacedBoxesStayThroughAddsAndRemovals) {
  const FixedMetrics metrics(10);
  constexpr int kWidth = 500;
  constexpr int kHeight = 240;
  constexpr int kDepth = 4000;
  CQuery query(nullptr, false);
  const auto add = [&](const CString& name, int field_count) {
    CTable* table = AddTable(query, name);
    for (int field_idx = 0; field_idx < field_count; ++field_idx) AddField(*table, FormatString(u"column_%d", {field_idx}));
    return table;
  };
  const auto layout_keeps_placed_boxes = [&] {
    const PlacedBoxes placed = BoxesPlaced(query);
    query.CalcLayout(metrics, kWidth, kHeight, kDepth);
    ExpectBoxesKept(placed);
    ExpectNoTwoBoxesOverlap(query);
  };
  const std::pair<const char16_t*, int> one_by_one[] = {
      {u"sales_fact_1997", 8}, {u"time_by_day", 10}, {u"customer", 29}, {u"Łódź", 1}, {u"product", 15}};
  for (const auto& [name, fields] : one_by_one) {
    SCOPED_TRACE(CString(name).ToUtf8());
    add(name, fields);
    layout_keeps_placed_boxes();
  }
  // Dragged by the user to where the grid would not put it: it stays there.
  query.m_arrTables[3]->m_rectBox.OffsetRect(7, 3);
  {
    SCOPED_TRACE("several at once");
    for (const auto& [name, fields] : {std::pair{u"store", 24}, std::pair{u"promotion", 7}, std::pair{u"region", 5}}) {
      add(name, fields);
    }
    layout_keeps_placed_boxes();
  }
  {
    SCOPED_TRACE("one removed");
    query.m_arrTables.RemoveAt(2);
    layout_keeps_placed_boxes();
  }
  for (const auto& table : query.m_arrTables) {
    EXPECT_LT(table->m_rectBox.left, kWidth) << table->m_strDisplayName.ToUtf8();  // within the view's width
  }
}

// A field added to a placed box widens it over the box beside it, hiding it whole: that box
// moves to the nearest free place, here just below the widened box. A box the growth covers
// only in part, and boxes it does not reach, keep their places.
TEST(ModelLayoutTest, ABoxAWidenedNeighbourHidesMovesToTheNearestFreePlace) {
  CQuery query(nullptr, false);
  CTable* grown = AddTable(query, u"Sales", {u"Qty"}, 200);
  CTable* beside = AddTable(query, u"Łódź", {u"Id"}, 200);
  CTable* partly = AddTable(query, u"Ørsted", {u"Id"}, 200);
  CTable* below = AddTable(query, u"Kraków", {u"Id"}, 200);
  grown->m_rectBox = CRect{20, 20, 0, 0};
  beside->m_rectBox = CRect{100, 20, 0, 0};
  partly->m_rectBox = CRect{200, 40, 0, 0};
  below->m_rectBox = CRect{20, 200, 0, 0};
  query.CalcLayout(FixedMetrics(10), 600, 400);
  const std::vector<CRect> before = Boxes(query);
  ASSERT_EQ(beside->m_rectBox.left, 100);

  AddField(*grown, u"Qty_transformed_into_ranges");  // 207 wide: up to x 227
  query.CalcLayout(FixedMetrics(10), 600, 400);
  EXPECT_EQ(beside->m_rectBox, (CRect{100, 90, 146, 123}));
  EXPECT_EQ(grown->m_rectBox.left, before[0].left);
  EXPECT_EQ(grown->m_rectBox.top, before[0].top);
  EXPECT_EQ(partly->m_rectBox, before[2]);
  EXPECT_EQ(below->m_rectBox, before[3]);
}

// Boxes the user laid over one another stay so, also when the lower one grows, and so does a
// small box laid wholly on a larger one, which is drawn above it.
TEST(ModelLayoutTest, AnOverlapTheUserMadeStays) {
  CQuery query(nullptr, false);
  CTable* grown = AddTable(query, u"Sales", {u"Qty"}, 200);
  CTable* over = AddTable(query, u"Customer", {u"Id"}, 200);
  grown->m_rectBox = CRect{20, 20, -1, -1};
  over->m_rectBox = CRect{300, 45, -1, -1};
  query.CalcLayout(FixedMetrics(10), 600, 400);
  over->m_rectBox.OffsetRect(30 - 300, 0);  // dragged over the lower part of the other box
  query.CalcLayout(FixedMetrics(10), 600, 400);
  EXPECT_EQ(over->m_rectBox.left, 30);
  AddField(*grown, u"Qty_transformed_into_ranges");
  query.CalcLayout(FixedMetrics(10), 600, 400);
  EXPECT_EQ(over->m_rectBox.left, 30);
  EXPECT_EQ(over->m_rectBox.top, 45);

  CTable* on_top = AddTable(query, u"Ø", {u"a"}, 200);
  on_top->m_rectBox = CRect{40, 38, -1, -1};
  query.CalcLayout(FixedMetrics(10), 600, 400);
  ASSERT_TRUE(on_top->m_rectBox.Intersects(grown->m_rectBox));
  query.m_pSelectedTable = on_top;  // grabbed last: drawn above the box it lies on
  AddField(*grown, u"Qty_transformed_into_ranges_of_hundreds");
  query.CalcLayout(FixedMetrics(10), 600, 400);
  EXPECT_EQ(on_top->m_rectBox.left, 40);
  EXPECT_EQ(on_top->m_rectBox.top, 38);
}

// A box hidden whole by a widened neighbour moves out from under it, however the neighbour got
// wide: grown in this layout, or measured on its own before (as the diagram did after adding a
// transformed field, and as a project saved then stores it). A box whose title a box measured
// for the first time covers, but which shows in part, stays where it is.
TEST(ModelLayoutTest, AHiddenBoxMovesOutFromUnderItsNeighbour) {
  for (const bool measured_alone : {false, true}) {
    SCOPED_TRACE(measured_alone ? "measured alone before" : "grown in the layout");
    CQuery query(nullptr, false);
    CTable* artikel = AddTable(query, u"artikel", {u"artnr", u"bezeichnung"}, 200);  // 100 wide
    CTable* verkauf = AddTable(query, u"verkauf", {u"menge"}, 200);
    artikel->m_rectBox = CRect{390, 20, -1, -1};
    verkauf->m_rectBox = CRect{505, 20, -1, -1};
    query.CalcLayout(FixedMetrics(10), 800, 400);
    ASSERT_EQ(verkauf->m_rectBox.left, 505);
    AddField(*artikel, u"bezeichnung_transformed_upper");  // 221 wide: up to x 611
    if (measured_alone) artikel->CalcLayout(FixedMetrics(10));
    query.CalcLayout(FixedMetrics(10), 800, 400);
    EXPECT_FALSE(verkauf->m_rectBox.Intersects(artikel->m_rectBox))
        << verkauf->m_rectBox.left << "," << verkauf->m_rectBox.top;
    EXPECT_EQ(artikel->m_rectBox.left, 390);
  }

  CQuery query(nullptr, false);
  CTable* placed = AddTable(query, u"Łódź", {u"Id"}, 200);
  CTable* wide = AddTable(query, u"Ørsted", {u"a_very_long_field_name_indeed"}, 200);
  placed->m_rectBox = CRect{120, 40, 171, 73};
  placed->CalcLayout(FixedMetrics(10));
  wide->m_rectBox = CRect{20, 20, -1, -1};  // laid over it, not measured yet
  query.CalcLayout(FixedMetrics(10), 800, 400);
  ASSERT_TRUE(TitleOf(*placed).Intersects(wide->m_rectBox));
  EXPECT_EQ(placed->m_rectBox.left, 120);
  EXPECT_EQ(placed->m_rectBox.top, 40);
  EXPECT_EQ(wide->m_rectBox.left, 20);
}

TEST(ModelLayoutTest, AFullAreaFallsBackToARandomPlace) {
  CQuery query(nullptr, false);
  CTable* big = AddTable(query, u"Big");
  big->m_rectBox = CRect{0, 0, 400, 300};
  big->m_rectTitle = CRect{0, 0, 400, 16};
  CTable* added = AddTable(query, u"New");
  query.CalcLayout(FixedMetrics(10), 400, 300);
  const CRect& box = added->m_rectBox;
  EXPECT_GE(box.left, 0);
  EXPECT_LT(box.left, 400);
  EXPECT_GE(box.top, 0);
  EXPECT_LT(box.top, 300);
  EXPECT_EQ(box.Width(), 39);  // laid out before it was placed
}

TEST(ModelLayoutTest, RelationLinesEndAtTheNearestEdges) {
  struct Case {
    CRect first_box, second_box;
    CPoint first_anchor, second_anchor;
    int first_left, second_left;
  };
  const Case cases[] = {
      {{0, 0, 100, 60}, {200, 0, 300, 60}, {100, 24}, {200, 24}, 0, 1},  // side by side
      {{200, 0, 300, 60}, {0, 0, 100, 60}, {200, 24}, {100, 24}, 1, 0},
      {{0, 0, 100, 60}, {0, 100, 100, 160}, {0, 24}, {0, 124}, 1, 1},  // stacked: left edges win ties
  };
  for (const Case& each : cases) {
    CQuery query(nullptr, false);
    CTable* a = AddTable(query, u"A");
    CTable* b = AddTable(query, u"B");
    CField* x = AddField(*a, u"x");
    CField* y = AddField(*b, u"y");
    a->m_rectBox = each.first_box;
    b->m_rectBox = each.second_box;
    x->m_rectRow = CRect{0, 16, 50, 33};
    y->m_rectRow = CRect{0, 16, 50, 33};
    CRelation relation(x, y);
    relation.UpdateAnchorPoints();
    EXPECT_EQ(relation.m_ptFirstAnchor, each.first_anchor);
    EXPECT_EQ(relation.m_ptSecondAnchor, each.second_anchor);
    EXPECT_EQ(relation.m_nFirstAnchorLeft, each.first_left);
    EXPECT_EQ(relation.m_nSecondAnchorLeft, each.second_left);
  }
}

}  // namespace
