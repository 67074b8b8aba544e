/*
 * Places the upright bars of a column chart and paints them. The layout writes every rectangle
 * into the report and the drawing only reads them, so the layout must have run first on the same
 * data. Categories stand side by side, and each band begins where the one before it ends.
 */
#include "dashboard/engine/AxisChartParts.h"
#include "dashboard/engine/AxisCharts.h"
#include "dashboard/engine/ChartAxis.h"
#include "dashboard/engine/ReportIds.h"

using namespace pelmaris::graphics;

void LayoutColumnChart(CMyReport* report, const TextMeasurer& measurer) {
  const bool labels = report->GetBool(IDS_DISPLAY_LABELS);
  const auto [gap, bar_width, label_xh] = MeasureBarSpacing(*report, measurer);
  const auto labels_font = report->GetFont(IDS_LABELS_FONT);
  const auto titles_font = report->GetFont(IDS_BARS_TITLES_FONT);

  for (const auto& category : report->m_arrCategories) {
    const RectF text = MeasureText(measurer, LongTitleBroken(category->m_strLabel), titles_font.get(), 10000, 10000);
    // Provisional boxes at the origin, set before the axis is placed. The second loop takes the
    // title width from them and then overwrites both.
    category->bandRect = category->titleRect =
        RECT{0, 0, static_cast<int>(text.width + 2.0), static_cast<int>(label_xh + text.height)};
  }
  const VerticalAxis axis = PlaceVerticalAxis(*report, measurer);
  PlaceAxisTitle(*report, measurer);

  const int y0 = axis.base;
  int x = axis.axisW;
  for (const auto& category : report->m_arrCategories) {
    // FilledPoints has to count the same points that the loop below gives a bar; otherwise the
    // title is measured for another width than its band gets.
    const int cat_w = 2 * gap + bar_width * FilledPoints(*category);
    const int title_w = category->titleRect.Width();
    // Widens the band for a long title, rounding up so it is never narrower than the title: a
    // title of 75 over bars of 60 gives a pad of 8 on each side and a band of 76.
    const int pad = title_w > cat_w ? (title_w - cat_w + 1) / 2 : 0;
    const RectF text =
        MeasureText(measurer, category->m_strLabel, titles_font.get(), static_cast<float>(cat_w + 2 * pad), 10000);
    // The right edge is known only after the bars are placed and is filled in below.
    category->bandRect = RECT{x, y0, 0, static_cast<int>(y0 + text.height + 2.0)};
    x += pad + gap;
    for (const auto& point : category->m_arrPoints) {
      if (point->m_bEmpty) continue;
      const int y = axis.Y(*report, point->m_value);
      // The bar runs from its value's y to axis.base, whatever the value's sign. Bars of one
      // category touch, and empty points leave no gap.
      point->barRect = RECT{x, y, x + bar_width, axis.base};
      if (labels) {
        const int mid = (point->barRect.left + point->barRect.right) / 2;
        point->labelRect = UprightLabelRect(measurer, labels_font.get(), point->m_strSeriesCaption, mid, y);
      }
      x += bar_width;
    }
    x += pad + gap;
    category->bandRect.right = x;
    // The title takes the whole band, so that drawing can centre it under its bars.
    category->titleRect = category->bandRect;
  }
}

// Paints from back to front: background, axis, then each category's separators, title and bars, so
// the bars cover the grid lines.
void DrawColumnChart(Bitmap& bitmap, const CMyReport* report) {
  Graphics graphics(bitmap);
  DrawChartBackground(graphics, *report, bitmap.Width(), bitmap.Height());
  const AxisChartText text(*report);
  DrawValueAxis(graphics, *report, false);
  const float last_tick_y = LastTickTop(*report);
  const Pen border{report->GetColorById(IDS_BARS_BORDER_COLOR), 1.0f};
  const Pen grid{report->GetColorById(IDS_GRID_COLOR), 1.0f};
  const bool labels = report->GetBool(IDS_DISPLAY_LABELS);
  bool first = true;
  for (const auto& category : report->m_arrCategories) {
    const RECT& band = category->bandRect;
    // The separators reach 10 pixels past the axis, in between the titles.
    const float below_axis = static_cast<float>(band.top + 10);
    // The left edge is needed for the first band alone; after that, each band's right line is also
    // the next one's left.
    if (first) graphics.DrawLine(grid, {static_cast<float>(band.left), last_tick_y}, {static_cast<float>(band.left), below_axis});
    first = false;
    graphics.DrawLine(grid, {static_cast<float>(band.right), last_tick_y}, {static_cast<float>(band.right), below_axis});
    graphics.DrawString(category->m_strLabel, text.titles_font.get(), text.titles_brush, ToRectF(category->titleRect),
                        StringAlignment::Center);
    for (const auto& point : category->m_arrPoints) {
      if (point->m_bEmpty) continue;
      const RectF box = ToRectF(point->barRect);
      graphics.FillRectangle(CreateBarBrush(*report, box, OpaqueColor(point->m_color)), box);
      graphics.DrawRectangle(border, box);
      // In a one-axis result the points have empty captions, so there is nothing to write.
      if (labels && report->m_bSeries) {
        // The text reads upwards, so it starts at the bottom of its box.
        DrawRotatedText(graphics, point->m_strSeriesCaption, text.labels_font.get(), text.labels_brush, point->labelRect.left,
                        point->labelRect.bottom);
      }
    }
  }
  DrawAxisTitle(graphics, *report);
  if (report->GetBool(IDS_DISPLAY_LEGEND)) DrawLegend(graphics, *report);
}
