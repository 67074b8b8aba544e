/*
 * Chooses the range, ticks and labels of a value axis, then places and draws them for a horizontal
 * or an upright axis. ComputeValueAxis comes first and fills axisMin, axisMax, axisSpan and
 * m_arrTicks in the report. The placing functions take the label sizes from its provisional
 * rectangles and overwrite these with positions, so they are meant to run once per computed axis.
 * Drawing comes last, as it also needs the band of the last category.
 */
#include "dashboard/engine/ChartAxis.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dashboard/engine/ReportIds.h"

using namespace pelmaris::graphics;

namespace {

constexpr int kFirstIntervals = 10;  // the number of intervals tried first
// More ticks than this only come from values near the end of the double range, where the step
// no longer moves the value: such an attempt counts as failed.
constexpr int kMaxTicks = 1000;

struct Range {
  double min = 0;
  double max = 0;
};

Range DataRange(const CMyReport& report) {
  Range range;
  bool first = true;
  for (const auto& category : report.m_arrCategories) {
    for (const auto& point : category->m_arrPoints) {
      if (point->m_bEmpty) continue;
      range.min = first ? point->m_value : std::min(range.min, point->m_value);
      range.max = first ? point->m_value : std::max(range.max, point->m_value);
      first = false;
    }
  }
  // Equal ends would give an axis without length. For a single value 5 they become 4 - 0.8 = 3.2
  // and 6 + 1.2 = 7.2; without any filled point they become -1.2 and 1.2.
  if (report.m_arrCategories.IsEmpty() || range.min == range.max) {
    range.min = (range.min - 1) - std::fabs(0.2 * (range.min - 1));
    range.max = (range.max + 1) + std::fabs(0.2 * (range.max + 1));
  }
  // The range is stretched to include zero, the line from which bars grow.
  if (range.min >= 0) range.min = 0;
  if (range.max <= 0) range.max = 0;
  return range;
}

// Turns the rounded leading figure of an interval's width into 1, 2, 5 or 10, so that ticks fall
// on round values. Those four figures themselves pass through the default case.
double StepMultiplier(int n) {
  switch (n) {
    case 0: return 1;
    case 3: return 2;
    case 4:
    case 6:
    case 7: return 5;
    case 8:
    case 9: return 10;
    default: return n;
  }
}

// One attempt with u intervals; false when two neighbouring labels overlap.
bool TryIntervals(CMyReport& report, const Range& range, int intervals, bool horizontal, const Font* font,
                  const TextMeasurer& measurer) {
  const int size = LayoutInt(report, IDS_CHART_SIZE);
  const double width = (range.max - range.min) / (intervals == 0 ? 1 : intervals);
  const double power = std::pow(10.0, std::floor(std::log10(width)));
  const double q = width / power;
  int n = static_cast<int>(q);
  if (q > n + 0.5) ++n;
  // For a range of 0 to 87 and 10 intervals, width is 8.7, power 1 and n 9, so the step is 10. The
  // maximum becomes floor(98 / 10) * 10 = 90. A range ending at 90 has the same step but ends at
  // 100, which leaves a step of room.
  double step = StepMultiplier(n) * power;
  double axis_min = range.min >= 0 ? 0 : std::floor(range.min / power) * power;
  // A multiple of the step, so that counting up from a negative minimum meets zero on a tick.
  axis_min = std::floor(axis_min / step) * step;
  double axis_max = range.max >= 0 ? std::floor((range.max + step) / power + 1) * power
                                   : std::floor((range.max + step) / power) * power;
  axis_max = std::floor(axis_max / step) * step;
  report.axisMin = axis_min;
  report.axisMax = axis_max;
  report.axisSpan = std::fabs(axis_max - axis_min);
  // The attempt with zero intervals keeps just the two ends of the axis as ticks.
  if (intervals == 0) step = report.axisSpan;
  report.m_arrTicks.RemoveAll();
  // The negated test also catches a step that is not a number. The attempt then counts as
  // successful, with no ticks.
  if (!(step > 0)) return true;
  for (double value = axis_min; value <= axis_max; value += step) {
    auto tick = std::make_unique<ChartTick>();
    tick->value = value;
    tick->label = FormatAxisLabel(&report, value);
    const RectF text = MeasureText(measurer, tick->label, font, 1000, 1000);
    const int lw = static_cast<int>(text.width + 2.0);
    const int lh = static_cast<int>(text.height + 2.0);
    const int pos = static_cast<int>((value - axis_min) / report.axisSpan * size);
    // The label is centred on its tick with a pixel to spare on both sides. Only distances matter
    // for the overlap test, so an upright axis may count downwards here although it is later drawn
    // with high values at the top.
    tick->labelRect = horizontal ? RECT{pos - lw / 2 - 1, 0, pos + lw / 2 + 1, lh}
                                 : RECT{0, pos - lh / 2 - 1, lw, pos + lh / 2 + 1};
    const RECT label = tick->labelRect;
    report.m_arrTicks.Add(std::move(tick));
    const int count = report.m_arrTicks.GetSize();
    // The ticks made so far stay in the report. The next attempt clears them, and after the last
    // one ThinLabels works on what is left.
    if (count > 1 && RectsIntersect(report.m_arrTicks[count - 2]->labelRect, label)) return false;
    if (count >= kMaxTicks) return false;
  }
  return true;
}

// Labels that still run into one another (even the two end ticks of a short axis under long
// labels): those farther from zero, which give the scale, keep their place, and a label that
// would meet a kept one is left out. Its tick keeps its grid line; the zero line shows zero.
void ThinLabels(CMyReport& report) {
  std::vector<ChartTick*> by_distance;
  for (const auto& tick : report.m_arrTicks) by_distance.push_back(tick.get());
  // The sort is stable, so of two ticks equally far from zero, such as -50 and 50, the lower one
  // comes first and keeps its label if they meet.
  std::stable_sort(by_distance.begin(), by_distance.end(),
                   [](const ChartTick* a, const ChartTick* b) { return std::fabs(a->value) > std::fabs(b->value); });
  std::vector<const ChartTick*> kept;
  for (ChartTick* tick : by_distance) {
    const bool meets = std::any_of(kept.begin(), kept.end(),
                                   [tick](const ChartTick* other) { return RectsIntersect(other->labelRect, tick->labelRect); });
    if (!meets) {
      kept.push_back(tick);
      continue;
    }
    tick->label.Empty();
    // The width of zero survives the placing functions, and DrawValueAxis skips the text of such a
    // tick.
    tick->labelRect = RECT{};
  }
}

}  // namespace

// Limits a length setting to kMaxLayoutLength in both directions. A negative setting stays
// negative and is not raised to zero.
int LayoutInt(const CMyReport& report, unsigned id) {
  return std::clamp(report.GetInt(id), -kMaxLayoutLength, kMaxLayoutLength);
}

void ComputeValueAxis(CMyReport* report, bool horizontal, const TextMeasurer& measurer) {
  const Range range = DataRange(*report);
  const auto font = report->GetFont(IDS_AXIS_FONT);
  // Fewer intervals mean wider steps and fewer labels, so the first attempt without a collision is
  // the finest scale that fits.
  for (int intervals = kFirstIntervals; intervals >= 0; --intervals) {
    if (TryIntervals(*report, range, intervals, horizontal, font.get(), measurer)) return;
  }
  ThinLabels(*report);
}

CString FormatAxisLabel(const CMyReport* report, double value) {
  CString format;
  // The doubled percent sign leaves "%.2f", the format used for the value.
  format.Format(u"%%.%df", 2);
  CString text;
  text.Format(format, value);
  int point = text.Find(u'.');
  CString decimals;
  if (!text.IsEmpty() && point > 0) {
    // Trimming stops at the point, so zeros of the integer part survive: "1200.00" becomes "1200."
    // and then "1200", with no decimals. "1234.50" becomes "1234.5", whose ".5" gets the report's
    // own decimal separator.
    text.TrimRight(u'0');
    if (text[text.GetLength() - 1] == u'.') text = text.Left(text.GetLength() - 1);
    decimals = text.Mid(point);
    decimals.Replace(u".", report->m_strDecimalSeparator);
  } else {
    point = text.GetLength();
  }
  CString integer;
  int taken = 0;
  for (int pos = point - 1; pos >= 0; --pos) {
    const char16_t ch = text[pos];
    // Digits are taken from the right, with a separator before every further group of three:
    // 1234567 gives 1, 234 and 567. The minus sign is excluded, so -123 does not get a separator
    // behind its sign.
    if (ch != u'-' && pos < point - 1 && taken % 3 == 0) integer = report->m_strThousandsSeparator + integer;
    integer = CString(ch) + integer;
    ++taken;
  }
  return integer + decimals;
}

// Places the ticks along a horizontal axis whose minimum lies at x0, and returns the height the
// axis takes. That is the tallest label plus 7 pixels, of which the lowest 5 hold the tick marks.
// The heights must be collected before the second loop overwrites the rectangles.
int PlaceHorizontalAxis(CMyReport& report, int x0) {
  int axis_h = 0;
  for (const auto& tick : report.m_arrTicks) axis_h = std::max(axis_h, tick->labelRect.Height());
  axis_h += 7;
  const int size = LayoutInt(report, IDS_CHART_SIZE);
  for (const auto& tick : report.m_arrTicks) {
    const int x = static_cast<int>((tick->value - report.axisMin) / report.axisSpan * size + x0);
    const int half = tick->labelRect.Width() / 2;
    tick->markRect = RECT{x, axis_h - 5, x, axis_h};
    tick->labelRect = RECT{x - half, 0, x + half, axis_h};
  }
  return axis_h;
}

// Zero lies at the left end when the axis has no negative part and at the right end when it has no
// positive one. Otherwise it divides the length in proportion: on an axis from -50 to 150 it lies
// a quarter of the way along.
int ZeroLineX(const CMyReport& report, int x0) {
  const int size = LayoutInt(report, IDS_CHART_SIZE);
  if (report.axisMin >= 0 && report.axisMax >= 0) return x0;
  if (report.axisMin <= 0 && report.axisMax <= 0) return x0 + size;
  return static_cast<int>(std::fabs(report.axisMin) / report.axisSpan * size + x0);
}

// Pixels count downwards, so a larger value gives a smaller y. With base and size 360 on an axis
// from 0 to 90, the value 45 lands at 180 and 90 at 0.
int VerticalAxis::Y(const CMyReport& report, double value) const {
  return static_cast<int>(base - (value - report.axisMin) / report.axisSpan * size);
}

// Places the ticks along an upright axis and returns the measures that Y needs to place values on
// the same scale. The base is the y of axisMin, and values rise from there, so coordinates can be
// negative. It must be set before the loop below calls Y.
VerticalAxis PlaceVerticalAxis(CMyReport& report, const TextMeasurer& measurer) {
  VerticalAxis axis;
  for (const auto& tick : report.m_arrTicks) axis.axisW = std::max(axis.axisW, tick->labelRect.Width());
  axis.axisW += 7;
  const auto font = report.GetFont(IDS_AXIS_FONT);
  axis.axisXW = static_cast<int>(MeasureText(measurer, u"X", font.get(), 1000, 1000).width);
  axis.size = LayoutInt(report, IDS_CHART_SIZE);
  if (report.axisMin >= 0 && report.axisMax >= 0) {
    axis.base = axis.size;
  } else if (report.axisMin <= 0 && report.axisMax <= 0) {
    axis.base = 0;
  } else {
    axis.base = static_cast<int>(0 - std::fabs(report.axisMin) / report.axisSpan * axis.size);
  }
  for (const auto& tick : report.m_arrTicks) {
    const int y = axis.Y(report, tick->value);
    const int h = tick->labelRect.Height();
    const int wd = tick->labelRect.Width();
    tick->markRect = RECT{axis.axisW - 5, y, axis.axisW, y};
    // Labels share a right edge half an "X" short of the axis, whatever their width.
    const int right = axis.axisW - axis.axisXW / 2;
    tick->labelRect = RECT{right - wd, y - (h + 1) / 2, right, y + (h + 1) / 2};
  }
  return axis;
}

// Puts the turned title to the left of the tick labels, centred on their height, so the labels
// must have their final places first. An empty title leaves an empty rectangle, not one from an
// earlier layout.
void PlaceAxisTitle(CMyReport& report, const TextMeasurer& measurer) {
  RECT labels{};
  for (const auto& tick : report.m_arrTicks) labels = UnionRect(labels, tick->labelRect);
  report.axisTitleRect = RECT{};
  const CString title = report.GetValue(IDS_AXIS_TITLE);
  if (title.IsEmpty()) return;
  const auto font = report.GetFont(IDS_AXIS_FONT);
  const RectF text = MeasureText(measurer, title, font.get(), 10000, 10000);
  const int mid_y = (labels.top + labels.bottom) / 2;
  // The text's height becomes the box's width. With labels.left 0, mid_y 180 and a text 80 wide
  // and 14 high, the box spans -19 to -4 across and 140 to 221 down.
  report.axisTitleRect = RECT{static_cast<int>(labels.left - 5 - text.height), static_cast<int>(mid_y - text.width * 0.5),
                              labels.left - 4, static_cast<int>(mid_y + text.width * 0.5 + 1.0)};
}

void DrawValueAxis(Graphics& graphics, const CMyReport& report, bool bar_chart) {
  const Pen grid{report.GetColorById(IDS_GRID_COLOR), 1.0f};
  const auto font = report.GetFont(IDS_AXIS_FONT);
  const Brush brush = Brush::Solid(report.GetColorById(IDS_AXIS_FONT_COLOR));
  const CChartCategory* last = report.m_arrCategories.IsEmpty() ? nullptr : report.m_arrCategories[report.m_arrCategories.GetUpperBound()];
  for (const auto& tick : report.m_arrTicks) {
    const RECT& mark = tick->markRect;
    if (bar_chart) {
      // The grid line runs from the tick mark to the far edge of the last category, so the layout
      // must have set that band.
      const float bottom = last != nullptr ? static_cast<float>(last->bandRect.bottom) : 0.0f;
      graphics.DrawLine(grid, PointF{static_cast<float>(mark.left), static_cast<float>(mark.top)},
                        PointF{static_cast<float>(mark.left), bottom});
    } else {
      const float right = last != nullptr ? static_cast<float>(last->bandRect.right) : 0.0f;
      graphics.DrawLine(grid, PointF{static_cast<float>(mark.left), static_cast<float>(mark.top)},
                        PointF{right, static_cast<float>(mark.top)});
    }
    if (IsRectEmpty(tick->labelRect)) continue;  // left out where it met another
    graphics.DrawString(tick->label, font.get(), brush, ToRectF(tick->labelRect),
                        bar_chart ? StringAlignment::Near : StringAlignment::Far);
  }
}

// Moves the origin to the given point and then turns it, in that order, so the text starts at x, y
// and runs upwards. The reset at the end also drops any transform the caller had set.
void DrawRotatedText(Graphics& graphics, const CString& text, const Font* font, const Brush& brush, int x, int y) {
  graphics.TranslateTransform(static_cast<float>(x), static_cast<float>(y));
  graphics.RotateTransform(-90);
  graphics.DrawString(text, font, brush, RectF{}, StringAlignment::Near);
  graphics.ResetTransform();
}

void DrawAxisTitle(Graphics& graphics, const CMyReport& report) {
  const CString title = report.GetValue(IDS_AXIS_TITLE);
  if (title.IsEmpty()) return;
  const auto font = report.GetFont(IDS_AXIS_FONT);
  DrawRotatedText(graphics, title, font.get(), Brush::Solid(report.GetColorById(IDS_AXIS_FONT_COLOR)),
                  report.axisTitleRect.left, report.axisTitleRect.bottom);
}
