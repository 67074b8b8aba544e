// Lengths in pixels; integer arithmetic truncates toward zero as the drawing expects, and
// the axis arithmetic relies on exact IEEE rounding (no fast-math).
#include "browser/views/ColumnChartLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Kept clear on all four sides, so LayoutChart takes it off the client size twice in each
// direction.
constexpr int kMargin = 30;
constexpr int kStripWidth = 16;
constexpr int kSeriesPad = 15;
constexpr int kLeader = 15;
constexpr int kMaxBarHeight = 30;
// A degenerate step (a range at the ends of double) must not spin the tick loop for ever.
constexpr int kMaxTicks = 1000;

struct ValueRange {
  double min = 0;
  double max = 0;
};

// Starts inverted, so the first finite value sets both ends. If min is still above max after the
// loops there was none, and the range is 0 to 0, which ComputeValueAxis widens to -1.2 to 1.2.
ValueRange DataRange(const CColumnChart& chart) {
  ValueRange range{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const auto& category : chart.m_Categories) {
    for (const auto& serie : category->m_Series) {
      if (!std::isfinite(serie->m_dValue)) continue;
      range.min = std::min(range.min, serie->m_dValue);
      range.max = std::max(range.max, serie->m_dValue);
    }
  }
  if (range.min > range.max) return {};
  return range;
}

// The horizontal pixel of values on the axis.
struct ValueScale {
  double axis_min = 0;
  double range = 1;
  int width = 0;
  int origin = 0;  // x of axis_min
  // The origin is added before the cast, so the sum is truncated: with axis_min 0, range 200,
  // width 400 and origin 130, value 50 lands at 100 + 130 = 230. The range is a divisor and must
  // not be 0.
  int X(double value) const { return static_cast<int>((value - axis_min) / range * width + origin); }
};

int SeriesCount(const CColumnChart& chart) {
  return chart.m_Categories.empty() ? 0 : static_cast<int>(chart.m_Categories.front()->m_Series.size());
}

// Writes each box through the const chart, as the unique_ptrs do not pass constness on. A label of
// 80 x 16 gives a box of 90 x 26; the largest width and height may come from different categories.
// PlaceCategory sets the final positions.
CSize MeasureCategoryBoxes(const CColumnChart& chart, const ChartTextMeasure& measure, int wrap_width) {
  CSize box;
  for (const auto& category : chart.m_Categories) {
    const CSize label = measure.MeasureWrapped(category->m_strCaption, wrap_width, category->m_bDrillable != 0);
    category->m_rcLabel = {0, 0, label.cx, label.cy};
    category->m_rcBox = category->m_rcLabel;
    category->m_rcBox.InflateRect(5);
    box.cx = std::max(box.cx, category->m_rcBox.Width());
    box.cy = std::max(box.cy, category->m_rcBox.Height());
  }
  return box;
}

// Adds the ticks with their measured labels; returns the tick row's height.
int MakeTicks(CColumnChart& chart, const CValueAxis& axis, const ChartTextMeasure& measure,
              const std::function<CString(double)>& tick_label) {
  int height = 0;
  int count = 0;
  // The count also ends the loop when the step is too small to change value, which would then stay
  // below axis.max.
  for (double value = axis.min; value <= axis.max && count < kMaxTicks; value += axis.step, ++count) {
    auto& tick = chart.m_Ticks.emplace_back(std::make_unique<CAxisTick>());
    tick->m_dValue = value;
    tick->m_strLabel = tick_label(value);
    const CSize size = measure.MeasureLine(tick->m_strLabel, false);
    // Holds a size until PlaceTicks gives it a place: a text of 30 x 14 makes 34 x 18.
    tick->m_rcLabel = {-2, -2, size.cx + 2, size.cy + 2};
    height = std::max(height, tick->m_rcLabel.Height());
  }
  return height + 7;
}

// Grows the bars until the chart fills the height or the bars reach their largest size.
int BarHeight(const CColumnChart& chart, const ChartTextMeasure& measure, int box_height, int tick_height,
              int client_height) {
  const int series = SeriesCount(chart);
  const int categories = static_cast<int>(chart.m_Categories.size());
  const int pad = chart.m_bHasSeries ? kSeriesPad : 0;
  // Starts from the box height shared among the series, but at least one text line, and tests one
  // pixel more before taking it. With four categories of one series, a 26 pixel box, pad 15, 27
  // pixels of ticks and a client height of 260, 27 gives 4 * 57 + 27 = 255, 28 gives 259 and 29
  // gives 263, so the bar is 28. A start that is already too tall is not reduced.
  int bar = series > 0 ? box_height / series : 0;
  bar = std::max(bar, measure.MeasureLine(u"X", false).cy);
  while (bar < kMaxBarHeight) {
    const int group = std::max((bar + 1) * series + 2 * pad, box_height);
    if (categories * group + tick_height >= client_height) break;
    ++bar;
  }
  return bar;
}

void PlaceTicks(CColumnChart& chart, const ValueScale& scale, int top, int tick_height) {
  for (const auto& tick : chart.m_Ticks) {
    const int x = scale.X(tick->m_dValue);
    tick->m_rcMark = {x - 1, top + tick_height - 5, x, top + tick_height};
    const int label_width = tick->m_rcLabel.Width();
    tick->m_rcLabel = {x - label_width / 2, top, x + label_width / 2, top + tick_height};
  }
  // A label that meets an earlier shown one is not drawn.
  for (std::size_t tick_idx = 0; tick_idx < chart.m_Ticks.size(); ++tick_idx) {
    const CRect& shown = chart.m_Ticks[tick_idx]->m_rcLabel;
    // A label that was emptied hides nothing itself: if the first label removes the second, the
    // third is tested against the first alone.
    if (shown.IsRectEmpty()) continue;
    for (std::size_t later_idx = tick_idx + 1; later_idx < chart.m_Ticks.size(); ++later_idx) {
      CRect& later = chart.m_Ticks[later_idx]->m_rcLabel;
      if (later.Intersects(shown)) later.SetRectEmpty();
    }
  }
}

void PlaceSerie(CSerie& serie, const ChartTextMeasure& measure, const ValueScale& scale, int zero_x, int top,
                int bar_height) {
  const CSize caption = measure.MeasureLine(serie.m_strCaption, serie.m_bDrillable != 0);
  serie.m_rcBar.top = top;
  // The extra pixel makes neighbouring bars share a row, as the next one starts bar_height lower:
  // height 20 at top 100 spans 100 to 121, and the next bar starts at 120.
  serie.m_rcBar.bottom = top + 1 + bar_height;
  const int mid_y = (serie.m_rcBar.top + serie.m_rcBar.bottom) / 2;
  serie.m_ptBarEnd.y = serie.m_ptLeaderEnd.y = mid_y;
  serie.m_rcLabel.top = mid_y - caption.cy / 2;
  serie.m_rcLabel.bottom = serie.m_rcLabel.top + caption.cy;
  const int x = scale.X(serie.m_dValue);
  // With zero_x 200 and a caption 40 wide, x 150 gives a bar from 150 to 200, the leader's end at
  // 135 and the caption from 90 to 130; x 260 gives 199 to 260, 275 and 280 to 320. A value on the
  // zero line takes the second branch and keeps a bar one pixel wide.
  if (x < zero_x) {
    serie.m_rcBar.left = x;
    serie.m_rcBar.right = zero_x;
    serie.m_ptBarEnd.x = x;
    serie.m_ptLeaderEnd.x = x - kLeader;
    serie.m_rcLabel.right = serie.m_ptLeaderEnd.x - 5;
    serie.m_rcLabel.left = serie.m_rcLabel.right - caption.cx;
  } else {
    serie.m_rcBar.left = zero_x - 1;
    serie.m_rcBar.right = x;
    serie.m_ptBarEnd.x = x;
    serie.m_ptLeaderEnd.x = x + kLeader;
    serie.m_rcLabel.left = serie.m_ptLeaderEnd.x + 5;
    serie.m_rcLabel.right = serie.m_rcLabel.left + caption.cx;
  }
  const int dot_x = serie.m_ptLeaderEnd.x;
  serie.m_rcDot = {dot_x - 3, mid_y - 3, dot_x + 3, mid_y + 3};
}

// Places one category from top down; returns the top of the next one.
int PlaceCategory(CCategory& category, const ChartTextMeasure& measure, const ValueScale& scale, int zero_x,
                  int left, int top, int box_right, int box_width, int bar_height, int pad) {
  // Wraps at the box width less the 5 pixels that InflateRect added on either side when the box
  // was measured.
  const CSize caption = measure.MeasureWrapped(category.m_strCaption, box_width - 10, category.m_bDrillable != 0);
  CRect& box = category.m_rcBox;
  box.left = left;
  box.top = top;
  box.right = box_right;
  top += pad;
  for (const auto& serie : category.m_Series) {
    PlaceSerie(*serie, measure, scale, zero_x, top, bar_height);
    top += bar_height;
  }
  top += pad;
  box.bottom = top + 1;
  const int label_left = box.left + (box.Width() - caption.cx) / 2;
  const int label_top = box.top + (box.Height() - caption.cy) / 2;
  category.m_rcLabel = {label_left, label_top, label_left + caption.cx, label_top + caption.cy};
  return top;
}

// Negative bars of a chart with series put their captions left of the bar; when one would
// leave the plot, everything right of the category boxes moves right.
void ShiftForLeftCaptions(CColumnChart& chart) {
  if (!chart.m_bHasSeries) return;
  int min_left = std::numeric_limits<int>::max();
  for (const auto& category : chart.m_Categories) {
    for (const auto& serie : category->m_Series) min_left = std::min(min_left, serie->m_rcLabel.left);
  }
  if (min_left == std::numeric_limits<int>::max()) return;
  min_left -= 5;
  // A leftmost caption at 90 counts as 85 with its gap; with the plot's left edge at 129 the shift
  // is 44. That edge stays, so the plot grows wider.
  if (min_left < chart.m_rcPlot.left) chart.ShiftPlot(chart.m_rcPlot.left - min_left);
}

}  // namespace

CValueAxis ComputeValueAxis(double min_value, double max_value) {
  // A single value has no extent to divide into steps, so it is spread both ways: 50 becomes 39.2
  // to 61.2. Min then stays below max when 0 is pulled in, which keeps rough above 0 for the
  // logarithm.
  if (min_value == max_value) {
    min_value = (min_value - 1) - std::fabs((min_value - 1) * 0.2);
    max_value = (max_value + 1) + std::fabs((max_value + 1) * 0.2);
  }
  if (min_value >= 0) min_value = 0;
  if (max_value <= 0) max_value = 0;
  const double rough = (max_value - min_value) / 5;
  const double mag = std::pow(10.0, std::floor(std::log10(rough)));
  CValueAxis axis;
  axis.step = CPelmarisReaderDoc::RoundToNiceStep(rough / mag) * mag;
  // Both ends become whole steps. For data from -30 to 70 mag is 10; were the step 20, min would
  // be floor(-30 / 20) * 20 = -40. Max adds a step before flooring, so it cannot fall below the
  // data: floor(90 / 10 + 1) * 10 = 100, already five whole steps.
  if (min_value != 0) axis.min = std::floor(std::floor(min_value / mag) * mag / axis.step) * axis.step;
  axis.max = std::floor(std::floor((max_value + axis.step) / mag + 1) * mag / axis.step) * axis.step;
  return axis;
}

CSize LayoutChart(CColumnChart& chart, const ChartTextMeasure& measure, CSize client,
                  const std::function<CString(double)>& tick_label) {
  // MakeTicks appends, so laying the same model out again would otherwise pile up ticks.
  chart.m_Ticks.clear();
  const int width = client.cx - 2 * kMargin;
  const int height = client.cy - 2 * kMargin;
  const int categories = static_cast<int>(chart.m_Categories.size());
  const int series = SeriesCount(chart);

  const CSize box = MeasureCategoryBoxes(chart, measure, width / 3);
  const ValueRange data = DataRange(chart);
  const CValueAxis axis = ComputeValueAxis(data.min, data.max);
  const int tick_height = MakeTicks(chart, axis, measure, tick_label);

  const int pad = chart.m_bHasSeries ? kSeriesPad : 0;
  const int bar_height = BarHeight(chart, measure, box.cy, tick_height, height);
  const int group_height = std::max(bar_height * series + 2 * pad, box.cy);
  const int total_height = categories * group_height + tick_height;

  // Grows in tens and keeps about 100 pixels free beside the plot: width 740 with a box 90 wide
  // gives 550. In a narrow window the plot stays at 100 and the scroll size exceeds the client.
  int plot_width = 100;
  while (plot_width < 2000 && plot_width + 10 + box.cx <= width - 100) plot_width += 10;
  const CSize scroll{plot_width + box.cx + 2 * kMargin + (chart.m_RowsPath.GetSize() - 1) * 7,
                     total_height + 2 * kMargin};

  int left = kMargin;
  if (chart.m_RowsPath.GetSize() > 1) {
    chart.m_rcRowsStrip.left = kMargin;
    chart.m_rcRowsStrip.right = left = kMargin + kStripWidth;
  }
  chart.m_rcPlot.left = left + box.cx - 1;
  chart.m_rcPlot.right = chart.m_rcPlot.left + plot_width;

  const ValueScale scale{axis.min, std::fabs(axis.max - axis.min), plot_width, left + box.cx};
  int zero_x = scale.X(0);
  if (axis.min >= 0) zero_x = left + box.cx;
  if (axis.max <= 0) zero_x = plot_width + left + box.cx;

  int top = kMargin;
  if (chart.m_ColumnsPath.GetSize() > 1) {
    chart.m_rcColumnsStrip.top = kMargin;
    chart.m_rcColumnsStrip.bottom = kMargin + kStripWidth;
    top = kMargin + kStripWidth + 4;
  }
  PlaceTicks(chart, scale, top, tick_height);
  // The first tick stands at axis.min and its mark starts one pixel before left + box.cx; the 1
  // added in the loop below brings the boxes' right edge back to that x.
  const int first_tick_x = chart.m_Ticks.empty() ? left + box.cx : chart.m_Ticks.front()->m_rcMark.left;
  top += tick_height;
  chart.m_rcPlot.top = top;

  for (const auto& category : chart.m_Categories) {
    top = PlaceCategory(*category, measure, scale, zero_x, left, top, first_tick_x + 1, box.cx, bar_height, pad);
  }
  chart.m_rcPlot.bottom = top + 1;
  if (chart.m_RowsPath.GetSize() > 1) {
    chart.m_rcRowsStrip.top = chart.m_rcPlot.top;
    chart.m_rcRowsStrip.bottom = chart.m_rcPlot.bottom;
  }
  // Has to run after the captions are placed and before the columns strip copies the plot's edges,
  // because the shift moves the right edge.
  ShiftForLeftCaptions(chart);
  if (chart.m_ColumnsPath.GetSize() > 1) {
    chart.m_rcColumnsStrip.left = chart.m_rcPlot.left;
    chart.m_rcColumnsStrip.right = chart.m_rcPlot.right;
  }
  return scroll;
}
