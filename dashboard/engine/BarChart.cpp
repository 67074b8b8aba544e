/*
 * Lays out and draws horizontal bars, with categories stacked downwards and values running to the
 * right. LayoutBarChart sizes the title column, places the axis next to it and stores the band,
 * title, bar and label rectangles in the report. DrawBarChart takes its positions from them, so it
 * needs a finished layout, and the layout needs the axis range and ticks.
 */
#include "dashboard/engine/AxisChartParts.h"
#include "dashboard/engine/AxisCharts.h"
#include "dashboard/engine/ChartAxis.h"
#include "dashboard/engine/ReportIds.h"

using namespace pelmaris::graphics;

void LayoutBarChart(CMyReport* report, const TextMeasurer& measurer) {
  const auto [gap, bar_width, label_xh] = MeasureBarSpacing(*report, measurer);
  const auto labels_font = report->GetFont(IDS_LABELS_FONT);
  const auto titles_font = report->GetFont(IDS_BARS_TITLES_FONT);
  const int title_xw = static_cast<int>(MeasureText(measurer, u"X", titles_font.get(), 1000, 1000).width);
  const bool labels = report->GetBool(IDS_DISPLAY_LABELS);

  int title_w = 0;
  // The first pass only finds the width of the title column, because the axis and the bars all
  // start at its right edge. The rectangles set here are provisional, and the second pass replaces
  // them.
  for (const auto& category : report->m_arrCategories) {
    const int cat_h = 2 * gap + bar_width * FilledPoints(*category);
    const RectF text =
        MeasureText(measurer, LongTitleBroken(category->m_strLabel), titles_font.get(), 1000, static_cast<float>(cat_h));
    category->bandRect = category->titleRect =
        RECT{0, 0, static_cast<int>(title_xw + text.width), static_cast<int>(text.height)};
    title_w = std::max(title_w, category->bandRect.right);
  }

  const int size = LayoutInt(*report, IDS_CHART_SIZE);
  const int axis_h = PlaceHorizontalAxis(*report, title_w);
  const int first_x = report->m_arrTicks.IsEmpty() ? title_w : report->m_arrTicks[0]->markRect.left;
  const int zero_x = ZeroLineX(*report, title_w);
  int y = axis_h;
  for (const auto& category : report->m_arrCategories) {
    const int cat_h = 2 * gap + bar_width * FilledPoints(*category);
    const int half_x = title_xw / 2;
    // The title is measured again without the forced line breaks, in the width the column really
    // got less a margin of half an "X". The large height limit lets a wrapped title report its
    // full height.
    const RectF text =
        MeasureText(measurer, category->m_strLabel, titles_font.get(), static_cast<float>(title_w - half_x), 10000);
    const int text_h = static_cast<int>(text.height + 1.0);
    // A title taller than its bars pushes the band apart evenly above and below. Text 50 high
    // beside bars 41 high gives a pad of (9 + 1) / 2 = 5, so the band is 51 high.
    const int pad = text_h > cat_h ? (text_h - cat_h + 1) / 2 : 0;
    category->bandRect = RECT{0, y, first_x + 1, 0};
    y += gap + pad;
    for (const auto& point : category->m_arrPoints) {
      if (point->m_bEmpty) continue;
      // On an axis from -50 to 150 with size 400 and title_w 80, the value 50 lands at 100 / 200 *
      // 400 + 80 = 280 and zero at 180, so the bar spans 180 to 280. The value -25 lands at 130,
      // and its bar spans 130 to 180, which keeps left below right.
      const int x = static_cast<int>((point->m_value - report->axisMin) / report->axisSpan * size + title_w);
      point->barRect = x >= zero_x ? RECT{zero_x, y, x, y + bar_width} : RECT{x, y, zero_x, y + bar_width};
      if (labels) {
        const RectF label = MeasureText(measurer, point->m_strSeriesCaption, labels_font.get(), 1000, 1000);
        const int lh = static_cast<int>(label.height);
        const int lw = static_cast<int>(label.width + 2.0);
        const int mid = (2 * y + bar_width) / 2;
        const int top = mid - lh / 2;
        // The label stands 5 pixels beyond the bar's free end, on the side away from the zero
        // line.
        point->labelRect = x >= zero_x ? RECT{x + 5, top, x + 5 + lw, top + lh} : RECT{x - 5 - lw, top, x - 5, top + lh};
      }
      y += bar_width;
    }
    y += pad + gap;
    // Known only now that the bars are stacked; it is also the top of the next band.
    category->bandRect.bottom = y;
    const int centre = (y + category->bandRect.top) / 2;
    category->titleRect = RECT{0, centre - text_h / 2, first_x + 1 - half_x, centre + text_h / 2};
  }
}

void DrawBarChart(Bitmap& bitmap, const CMyReport* report) {
  Graphics graphics(bitmap);
  DrawChartBackground(graphics, *report, bitmap.Width(), bitmap.Height());
  const AxisChartText text(*report);
  DrawValueAxis(graphics, *report, true);
  const Pen border{report->GetColorById(IDS_BARS_BORDER_COLOR), 1.0f};
  const Pen grid{report->GetColorById(IDS_GRID_COLOR), 1.0f};
  const float last_tick_x =
      report->m_arrTicks.IsEmpty() ? 0.0f : static_cast<float>(report->m_arrTicks[report->m_arrTicks.GetUpperBound()]->markRect.left);
  const bool labels = report->GetBool(IDS_DISPLAY_LABELS);
  bool first = true;
  for (const auto& category : report->m_arrCategories) {
    const RECT& band = category->bandRect;
    const float line_start = static_cast<float>(band.right - 10);
    // Only the first band draws its top line, since the bottom line of each band is the top line
    // of the next.
    if (first) graphics.DrawLine(grid, {line_start, static_cast<float>(band.top)}, {last_tick_x, static_cast<float>(band.top)});
    first = false;
    graphics.DrawLine(grid, {line_start, static_cast<float>(band.bottom)}, {last_tick_x, static_cast<float>(band.bottom)});
    const RECT& title = category->titleRect;
    graphics.DrawString(category->m_strLabel, text.titles_font.get(), text.titles_brush,
                        RectF{static_cast<float>(title.left), static_cast<float>(title.top - 1),
                              static_cast<float>(title.Width()), static_cast<float>(title.Height())},
                        StringAlignment::Far);
    for (const auto& point : category->m_arrPoints) {
      if (point->m_bEmpty) continue;
      RECT bar = point->barRect;
      // Without series the bar fills the whole height of its band, including any room added for a
      // tall title. The report keeps the narrower rectangle; only the local copy is changed.
      if (!report->m_bSeries) {
        bar.top = band.top;
        bar.bottom = band.bottom;
      }
      const RectF box = ToRectF(bar);
      graphics.FillRectangle(CreateBarBrush(*report, box, OpaqueColor(point->m_color)), box);
      graphics.DrawRectangle(border, box);
      if (labels && report->m_bSeries) {
        graphics.DrawString(point->m_strSeriesCaption, text.labels_font.get(), text.labels_brush, ToRectF(point->labelRect),
                            StringAlignment::Near);
      }
    }
  }
  if (report->GetBool(IDS_DISPLAY_LEGEND)) DrawLegend(graphics, *report);
}
