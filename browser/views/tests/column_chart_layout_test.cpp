// The bar chart's value axis and geometry with fixed text metrics.
#include <gtest/gtest.h>

#include <cstdio>

#include "browser/views/ColumnChartLayout.h"
#include "browser/views/tests/chart_test_support.h"

namespace {

// The range of the data, then the axis ends and tick step expected for it.
struct AxisCase {
  double min_value, max_value;
  double axis_min, axis_max, step;
};

TEST(ColumnChartAxis, RoundEndsAndStepIncludeZero) {
  const AxisCase cases[] = {
      {0, 0, -1.5, 1.5, 0.5},        // no data or all zero: widened to -1.2 .. 1.2 first
      {10, 87, 0, 100, 20},          // a positive range starts at 0
      {0, 100, 0, 120, 20},          // a round maximum gets one more step
      {-35, 80, -40, 100, 20},       // zero lies inside
      {-87, -10, -100, 20, 20},      // a negative range ends above 0
      {5, 5, 0, 9, 1},               // equal values widen around themselves: 3.2 .. 7.2
  };
  for (const AxisCase& row : cases) {
    SCOPED_TRACE(testing::Message() << row.min_value << " .. " << row.max_value);
    const CValueAxis axis = ComputeValueAxis(row.min_value, row.max_value);
    // In every row both ends are whole multiples of the step: -40 and 100 are -2 and 5 steps of
    // 20.
    EXPECT_DOUBLE_EQ(axis.min, row.axis_min);
    EXPECT_DOUBLE_EQ(axis.max, row.axis_max);
    EXPECT_DOUBLE_EQ(axis.step, row.step);
  }
}

class ColumnChartLayoutTest : public ::testing::Test {
 protected:
  // Categories of (caption, {(series caption, value)...}); a chart with series when the
  // first category names one.
  void Fill(const std::vector<std::pair<CString, std::vector<std::pair<CString, double>>>>& categories) {
    chart_.Clear();
    for (const auto& [caption, series] : categories) {
      CCategory& category = *chart_.AddCategory();
      category.m_strCaption = caption;
      category.m_bDrillable = 1;
      for (const auto& [serie_caption, value] : series) {
        // The caption is passed for both texts. to_string writes six decimals, so a value of 7 is
        // formatted as 7.000000, which the tooltip test relies on.
        category.AddSerie(serie_caption, serie_caption)->SetValue(value, CString(std::to_string(value)), u"Sales");
      }
    }
    // Reads the first series of the first category, so Fill needs at least one category with at
    // least one series. An empty caption there makes a chart without series.
    chart_.m_bHasSeries = categories.front().second.front().first.IsEmpty() ? 0 : 1;
  }
  CSize Layout(CSize client = {800, 600}) {
    // The labels are cut to whole numbers, which suits ticks in the range of int. Tests with
    // larger values must pass their own formatter.
    return LayoutChart(chart_, metrics_.Measure(), client, [](double value) { return CString(std::to_string(int(value))); });
  }
  std::vector<double> TickValues() const {
    std::vector<double> values;
    for (const auto& tick : chart_.m_Ticks) values.push_back(tick->m_dValue);
    return values;
  }

  chart_test::FixedMetrics metrics_;
  CColumnChart chart_;
};

TEST_F(ColumnChartLayoutTest, OneAxisBarsGrowRightOfTheBoxesAlongTheTicks) {
  Fill({{u"Drink", {{u"", 10}}}, {u"Food", {{u"", 87}}}, {u"Non-Consumable", {{u"", 40}}}});
  Layout();
  // The largest value, 87, gives an axis from 0 to 100 in steps of 20, hence six ticks.
  EXPECT_EQ(TickValues(), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  // The widest caption, 14 characters, makes the boxes 98 + 10 wide, from x 30.
  const int box_width = 14 * 7 + 10;
  // The boxes are 108 pixels wide, which puts the plot's left edge at 137: it shares the boxes'
  // last pixel column.
  EXPECT_EQ(chart_.m_rcPlot.left, 30 + box_width - 1);
  const auto& first = *chart_.m_Categories[0];
  EXPECT_EQ(first.m_rcBox.left, 30);
  EXPECT_EQ(first.m_rcBox.right, chart_.m_Ticks.front()->m_rcMark.left + 1);
  // Every category has one bar from the zero column, ending where the value axis shows its value:
  // the ticks say where, with the last one (100) at the plot's right.
  const int zero_x = 30 + box_width;
  const auto tick_x = [&](std::size_t tick) { return chart_.m_Ticks[tick]->m_rcMark.right; };
  EXPECT_NEAR(tick_x(0), zero_x, 1);
  EXPECT_NEAR(tick_x(5), chart_.m_rcPlot.right, 1);
  EXPECT_NEAR(chart_.m_Categories[2]->m_Series[0]->m_rcBar.right, tick_x(2), 1);  // 40 ends at the tick of 40
  // The scale is taken from the outer ticks, 100 units apart, so the bars are checked against the
  // drawn axis. The tolerance of one pixel allows for rounding.
  const double pixels_per_unit = (tick_x(5) - tick_x(0)) / 100.0;
  for (const auto& category : chart_.m_Categories) {
    const CSerie& bar = *category->m_Series[0];
    EXPECT_EQ(bar.m_rcBar.left, zero_x - 1);
    EXPECT_NEAR(bar.m_rcBar.right, tick_x(0) + bar.m_dValue * pixels_per_unit, 1);
    // The leader runs 15 pixels past the bar's end, and the dot is a square of 6 pixels centred on
    // the leader's end.
    EXPECT_EQ(bar.m_ptLeaderEnd.x, bar.m_rcBar.right + 15);
    EXPECT_EQ(bar.m_rcDot, (CRect{bar.m_ptLeaderEnd.x - 3, bar.m_ptLeaderEnd.y - 3, bar.m_ptLeaderEnd.x + 3,
                                   bar.m_ptLeaderEnd.y + 3}));
    EXPECT_GE(bar.m_rcBar.top, category->m_rcBox.top);
    EXPECT_LE(bar.m_rcBar.bottom, category->m_rcBox.bottom);
  }
  // Boxes follow each other down the plot.
  EXPECT_EQ(chart_.m_Categories[1]->m_rcBox.top, chart_.m_Categories[0]->m_rcBox.bottom - 1);
  EXPECT_EQ(chart_.m_rcPlot.bottom, chart_.m_Categories.back()->m_rcBox.bottom);
  // No drill path was added for either axis, so neither strip takes up room.
  EXPECT_TRUE(chart_.m_rcRowsStrip.IsRectEmpty());
  EXPECT_TRUE(chart_.m_rcColumnsStrip.IsRectEmpty());
}

TEST_F(ColumnChartLayoutTest, NegativeCaptionsShiftThePlotButNotTheBoxes) {
  // The values stay the same in both layouts, so any difference between them comes from the
  // caption's length alone.
  const auto layout_with = [&](const CString& caption) {
    Fill({{u"USA", {{u"Drink", 100}, {caption, -50}}}, {u"Mexico", {{u"Drink", 20}, {caption, 30}}}});
    Layout();
  };
  layout_with(u"x");
  // These are copies because the next layout_with clears and refills the chart. The reference to
  // the negative bar below must not be used after that, so the bar is fetched again as shifted.
  const CRect plot_unshifted = chart_.m_rcPlot;
  const CRect box = chart_.m_Categories[0]->m_rcBox;
  const int first_tick = chart_.m_Ticks.front()->m_rcMark.left;
  const CSerie& negative = *chart_.m_Categories[0]->m_Series[1];
  ASSERT_LT(negative.m_rcBar.left, negative.m_rcBar.right);
  // A negative bar is mirrored: its leader runs 15 pixels to the left, and the caption ends 5
  // pixels before the dot's centre.
  EXPECT_EQ(negative.m_ptLeaderEnd.x, negative.m_rcBar.left - 15);
  EXPECT_EQ(negative.m_rcLabel.right, negative.m_ptLeaderEnd.x - 5);
  EXPECT_GE(negative.m_rcLabel.left - 5, plot_unshifted.left);  // short enough: no shift

  layout_with(u"A caption far too long to fit");
  const CSerie& shifted = *chart_.m_Categories[0]->m_Series[1];
  // The caption has 29 characters, 203 pixels wide. The first tick's movement measures how far the
  // plot's contents were pushed right to make room for it.
  const int dx = chart_.m_Ticks.front()->m_rcMark.left - first_tick;
  EXPECT_GT(dx, 0);
  EXPECT_EQ(shifted.m_rcLabel.left - 5, chart_.m_rcPlot.left);  // the overlap plus 5 pixels
  EXPECT_EQ(chart_.m_rcPlot.left, plot_unshifted.left);
  // The left edge stays and the right edge moves by the same distance, so the plot grows and its
  // scale is not squeezed.
  EXPECT_EQ(chart_.m_rcPlot.right, plot_unshifted.right + dx);
  EXPECT_EQ(chart_.m_Categories[0]->m_rcBox, box);
  // Series captions of positive bars sit right of their dot.
  const CSerie& positive = *chart_.m_Categories[0]->m_Series[0];
  EXPECT_EQ(positive.m_rcLabel.left, positive.m_ptLeaderEnd.x + 5);
  EXPECT_EQ(positive.m_rcLabel.Width(), 5 * 7);
}

TEST_F(ColumnChartLayoutTest, StripsAndHitTests) {
  Fill({{u"USA", {{u"Drink", 10}, {u"Food", 20}}}, {u"Mexico", {{u"Drink", 5}, {u"Food", 7}}}});
  // Two path entries on each axis are enough to make the strips appear.
  chart_.m_RowsPath.Add(u"[Store].[All Stores]");
  chart_.m_RowsPath.Add(u"[Store].[All Stores].[North America]");
  chart_.m_ColumnsPath.Add(u"[Product].[All Products]");
  chart_.m_ColumnsPath.Add(u"[Product].[All Products].[Drink]");
  Layout();
  // Each strip is 16 pixels thick and starts at 30, so the boxes begin at 46 instead of 30.
  EXPECT_EQ(chart_.m_rcRowsStrip, (CRect{30, chart_.m_rcPlot.top, 46, chart_.m_rcPlot.bottom}));
  EXPECT_EQ(chart_.m_rcColumnsStrip, (CRect{chart_.m_rcPlot.left, 30, chart_.m_rcPlot.right, 46}));
  EXPECT_EQ(chart_.m_Categories[0]->m_rcBox.left, 46);

  const CCategory& mexico = *chart_.m_Categories[1];
  const CRect& label = mexico.m_rcLabel;
  // The left and top edges belong to the label, but the right edge does not.
  EXPECT_EQ(chart_.HitCategoryLabel({label.left, label.top}), &mexico);
  EXPECT_EQ(chart_.HitCategoryLabel({label.right, label.top}), nullptr);  // right edge outside
  const CSerie& food = *mexico.m_Series[1];
  EXPECT_EQ(chart_.HitSerieLabel({food.m_rcLabel.left + 1, food.m_rcLabel.top + 1}), &food);
  EXPECT_EQ(chart_.HitSerieDot(food.m_ptLeaderEnd), &food);
  // The dot reaches 3 pixels either side of its centre, and its right edge is outside too.
  EXPECT_EQ(chart_.HitSerieDot({food.m_ptLeaderEnd.x + 3, food.m_ptLeaderEnd.y}), nullptr);
  EXPECT_EQ(food.m_strTooltipTitle, CString(u"Mexico / Food"));
  EXPECT_EQ(food.m_strTooltipText, CString(u"Sales: 7.000000"));
  // Both points lie inside a strip: 35 is between 30 and 46, on x for the rows and on y for the
  // columns. The last point, in the plot's far corner, must hit nothing.
  EXPECT_TRUE(chart_.IsHandAt({35, chart_.m_rcPlot.top + 2}));
  EXPECT_TRUE(chart_.IsHandAt({chart_.m_rcPlot.left + 5, 35}));
  EXPECT_FALSE(chart_.IsHandAt({chart_.m_rcPlot.right - 2, chart_.m_rcPlot.bottom - 2}));
}

TEST_F(ColumnChartLayoutTest, OverlappingTickLabelsAreHidden) {
  Fill({{u"A", {{u"", 0.01}}}, {u"B", {{u"", 123456789}}}});
  // The formatter ignores the value and returns 17 characters, 119 pixels, so in a window 400 wide
  // the labels cannot all fit.
  LayoutChart(chart_, metrics_.Measure(), {400, 300}, [](double) { return CString(u"a very wide label"); });
  ASSERT_GT(chart_.m_Ticks.size(), 2u);
  // An empty rectangle marks a hidden label. The first tick keeps its label, and at least one
  // other must lose its own.
  EXPECT_FALSE(chart_.m_Ticks[0]->m_rcLabel.IsRectEmpty());
  int shown = 0;
  for (const auto& tick : chart_.m_Ticks) shown += tick->m_rcLabel.IsRectEmpty() ? 0 : 1;
  EXPECT_LT(shown, static_cast<int>(chart_.m_Ticks.size()));
  for (std::size_t first = 0; first < chart_.m_Ticks.size(); ++first) {
    for (std::size_t second = first + 1; second < chart_.m_Ticks.size(); ++second) {
      EXPECT_FALSE(chart_.m_Ticks[first]->m_rcLabel.Intersects(chart_.m_Ticks[second]->m_rcLabel));
    }
  }
}

// Totals of 10^18 give labels of 25 characters and more, wider than a narrow plot's step:
// labels that would meet a shown one stay hidden, whatever the window's width and sign of the data.
TEST_F(ColumnChartLayoutTest, LabelsOfHugeTotalsNeverMeet) {
  // The first pair is all positive; the second spans zero, so labels with a minus sign are covered
  // as well.
  const std::pair<double, double> totals[] = {{3.553849162036102e18, 1.2e18}, {-2.5e18, 3.553849162036102e18}};
  for (const auto& [first, second] : totals) {
    for (const int width : {300, 500, 900}) {
      SCOPED_TRACE(testing::Message() << first << " " << width);
      Fill({{u"A", {{u"", first}}}, {u"B", {{u"", second}}}});
      LayoutChart(chart_, metrics_.Measure(), {width, 300}, [](double value) {
        // Values near 10^18 do not fit an int, so the whole number is printed from the double. Its
        // 19 digits or so and a sign fit easily in the buffer.
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", value);
        return CString(text);
      });
      int shown = 0;
      for (std::size_t one = 0; one < chart_.m_Ticks.size(); ++one) {
        if (chart_.m_Ticks[one]->m_rcLabel.IsRectEmpty()) continue;
        ++shown;
        for (std::size_t other = one + 1; other < chart_.m_Ticks.size(); ++other) {
          EXPECT_FALSE(chart_.m_Ticks[one]->m_rcLabel.Intersects(chart_.m_Ticks[other]->m_rcLabel));
        }
      }
      // Without this check a layout that hid every label would pass, as there would be no pair
      // left to compare.
      EXPECT_GE(shown, 1);
    }
  }
}

}  // namespace
