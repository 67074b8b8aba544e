/*
 * Measures what charts with a value axis have in common: bar widths, category labels, boxes of
 * turned point labels, and the fonts and brushes for drawing. Layout code sizes a category from
 * MeasureBarSpacing, FilledPoints and LongTitleBroken, while drawing code builds one AxisChartText
 * per picture. The report is only read here.
 */
#include "dashboard/engine/AxisChartParts.h"

#include "dashboard/engine/ChartAxis.h"
#include "dashboard/engine/ReportIds.h"

using namespace pelmaris::graphics;

namespace {

constexpr int kLongTitle = 15;  // longer labels are first measured broken at every blank

}  // namespace

int FilledPoints(const CChartCategory& category) {
  int count = 0;
  for (const auto& point : category.m_arrPoints) count += point->m_bEmpty ? 0 : 1;
  return count;
}

CString LongTitleBroken(const CString& label) {
  CString copy = label;
  if (copy.GetLength() > kLongTitle) copy.Replace(u" ", u"\n");
  return copy;
}

BarSpacing MeasureBarSpacing(const CMyReport& report, const TextMeasurer& measurer) {
  const int bar_width_property = LayoutInt(report, IDS_BAR_WIDTH);
  const auto labels_font = report.GetFont(IDS_LABELS_FONT);
  BarSpacing spacing;
  spacing.gap = report.m_bSeries ? bar_width_property / 2 : 0;
  spacing.label_xh = static_cast<int>(MeasureText(measurer, u"X", labels_font.get(), 1000, 1000).height);
  const bool labels = report.GetBool(IDS_DISPLAY_LABELS);
  // With a bar width setting of 10 and labels 14 high the bar becomes 14, while the gap stays 5,
  // since it is taken from the setting.
  spacing.bar_width = labels && bar_width_property < spacing.label_xh ? spacing.label_xh : bar_width_property;
  return spacing;
}

AxisChartText::AxisChartText(const CMyReport& report)
    : titles_font(report.GetFont(IDS_BARS_TITLES_FONT)),
      labels_font(report.GetFont(IDS_LABELS_FONT)),
      titles_brush(Brush::Solid(report.GetColorById(IDS_BARS_TITLES_FONT_COLOR))),
      labels_brush(Brush::Solid(report.GetColorById(IDS_LABELS_FONT_COLOR))) {}

float LastTickTop(const CMyReport& report) {
  if (report.m_arrTicks.IsEmpty()) return 0.0f;
  return static_cast<float>(report.m_arrTicks[report.m_arrTicks.GetUpperBound()]->markRect.top);
}

RECT UprightLabelRect(const TextMeasurer& measurer, const Font* font, const CString& caption, int x, int y) {
  const RectF label = MeasureText(measurer, caption, font, 1000, 1000);
  const int lh = static_cast<int>(label.height + 1.0);
  const int lw = static_cast<int>(label.width + 2.0);
  // The text's width becomes the box's height. A text 40 wide and 12 high gives lw 42 and lh 13,
  // so at x 100, y 200 the box spans 94 to 106 across and 153 to 195 down.
  return RECT{x - lh / 2, y - lw - 5, x + lh / 2, y - 5};
}
