#include "dashboard/engine/AxisCharts.h"
#include "dashboard/engine/ChartAxis.h"
#include "dashboard/engine/ReportIds.h"

using namespace pelmaris::graphics;

namespace {

constexpr int kLongTitle = 15;  // longer labels are first measured broken at every blank

int FilledPoints(const CChartCategory& category) {
  int count = 0;
  for (const auto& point : category.m_arrPoints) count += point->m_bEmpty ? 0 : 1;
  return count;
}

}  // namespace

void LayoutColumnChart(CMyReport* report, const TextMeasurer& measurer) {
  const bool labels = report->GetBool(IDS_DISPLAY_LABELS);
  const int bar_width_property = LayoutInt(*report, IDS_BAR_WIDTH);
  const int gap = report->m_bSeries ? bar_width_property / 2 : 0;
  const auto labels_font = report->GetFont(IDS_LABELS_FONT);
  const auto titles_font = report->GetFont(IDS_BARS_TITLES_FONT);
  const int label_xh = static_cast<int>(MeasureText(measurer, u"X", labels_font.get(), 1000, 1000).height);
  const int bar_width = labels && bar_width_property < label_xh ? label_xh : bar_width_property;

  for (const auto& category : report->m_arrCategories) {
    CString copy = category->m_strLabel;
    if (copy.GetLength() > kLongTitle) copy.Replace(u" ", u"\n");
    const RectF text = MeasureText(measurer, copy, titles_font.get(), 10000, 10000);
    category->bandRect = category->titleRect =
        RECT{0, 0, static_cast<int>(text.width + 2.0), static_cast<int>(label_xh + text.height)};
  }
  const VerticalAxis axis = PlaceVerticalAxis(*report, measurer);
  PlaceAxisTitle(*report, measurer);

  const int y0 = axis.base;
  int x = axis.axisW;
  for (const auto& category : report->m_arrCategories) {
    const int cat_w = 2 * gap + bar_width * FilledPoints(*category);
    const int title_w = category->titleRect.Width();
    const int pad = title_w > cat_w ? (title_w - cat_w + 1) / 2 : 0;
    const RectF text =
        MeasureText(measurer, category->m_strLabel, titles_font.get(), static_cast<float>(cat_w + 2 * pad), 10000);
    category->bandRect = RECT{x, y0, 0, static_cast<int>(y0 + text.height + 2.0)};
    x += pad + gap;
    for (const auto& point : category->m_arrPoints) {
      if (point->m_bEmpty) continue;
      const int y = axis.Y(*report, point->m_value);
      point->barRect = RECT{x, y, x + bar_width, axis.base};
      if (labels) {
        const RectF label = MeasureText(measurer, point->m_strSeriesCaption, labels_font.get(), 1000, 1000);
        const int lh = static_cast<int>(label.height + 1.0);
        const int lw = static_cast<int>(label.width + 2.0);
        const int mid = (point->barRect.left + point->barRect.right) / 2;
        point->labelRect = RECT{mid - lh / 2, y - lw - 5, mid + lh / 2, y - 5};
      }
      x += bar_width;
    }
    x += pad + gap;
    category->bandRect.right = x;
    category->titleRect = category->bandRect;
  }
}

void DrawColumnChart(Bitmap& bitmap, const CMyReport* report) {
  Graphics graphics(bitmap);
  DrawChartBackground(graphics, *report, bitmap.Width(), bitmap.Height());
  const Brush titles_brush = Brush::Solid(report->GetColorById(IDS_BARS_TITLES_FONT_COLOR));
  const Brush labels_brush = Brush::Solid(report->GetColorById(IDS_LABELS_FONT_COLOR));
  const auto titles_font = report->GetFont(IDS_BARS_TITLES_FONT);
  const auto labels_font = report->GetFont(IDS_LABELS_FONT);
  DrawValueAxis(graphics, *report, false);
  const float last_tick_y =
      report->m_arrTicks.IsEmpty() ? 0.0f : static_cast<float>(report->m_arrTicks[report->m_arrTicks.GetUpperBound()]->markRect.top);
  const Pen border{report->GetColorById(IDS_BARS_BORDER_COLOR), 1.0f};
  const Pen grid{report->GetColorById(IDS_GRID_COLOR), 1.0f};
  const bool labels = report->GetBool(IDS_DISPLAY_LABELS);
  bool first = true;
  for (const auto& category : report->m_arrCategories) {
    const RECT& band = category->bandRect;
    const float below_axis = static_cast<float>(band.top + 10);
    if (first) graphics.DrawLine(grid, {static_cast<float>(band.left), last_tick_y}, {static_cast<float>(band.left), below_axis});
    first = false;
    graphics.DrawLine(grid, {static_cast<float>(band.right), last_tick_y}, {static_cast<float>(band.right), below_axis});
    graphics.DrawString(category->m_strLabel, titles_font.get(), titles_brush, ToRectF(category->titleRect),
                        StringAlignment::Center);
    for (const auto& point : category->m_arrPoints) {
      if (point->m_bEmpty) continue;
      const RectF box = ToRectF(point->barRect);
      graphics.FillRectangle(CreateBarBrush(*report, box, OpaqueColor(point->m_color)), box);
      graphics.DrawRectangle(border, box);
      if (labels && report->m_bSeries) {
        DrawRotatedText(graphics, point->m_strSeriesCaption, labels_font.get(), labels_brush, point->labelRect.left,
                        point->labelRect.bottom);
      }
    }
  }
  DrawAxisTitle(graphics, *report);
  if (report->GetBool(IDS_DISPLAY_LEGEND)) DrawLegend(graphics, *report);
}
