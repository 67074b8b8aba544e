/*
 * Lays out and paints a line chart with one column per category. LayoutLineChart measures the
 * titles, places the axis and then stores the positions in the rectangles of the categories and
 * points; DrawLineChart reads those, so it must run after the layout on the same report. A point's
 * bar rectangle has no width: its left edge is the column's centre and its top the height of the
 * value. Painting goes from the background through grid, titles and lines to the markers, and
 * later parts cover earlier ones.
 */
#include "dashboard/engine/AxisChartParts.h"
#include "dashboard/engine/AxisCharts.h"
#include "dashboard/engine/ChartAxis.h"
#include "dashboard/engine/ReportIds.h"

using namespace pelmaris::graphics;

namespace {

constexpr int kTitleStagger = 5;  // pixels a title moves down to clear an earlier one

// Only the categories before index count: they hold their final rectangles, while index itself and
// those after it still hold bare sizes at the origin.
bool OverlapsEarlierTitle(const CMyReport& report, int index, const RECT& title) {
  for (int earlier = 0; earlier < index; ++earlier) {
    if (RectsIntersect(report.m_arrCategories[earlier]->titleRect, title)) return true;
  }
  return false;
}

// Halved as integers, so the centre falls on a whole pixel: 40 and 55 give 47.
float CentreX(const RECT& rect) { return static_cast<float>((rect.left + rect.right) / 2); }

}  // namespace

void LayoutLineChart(CMyReport* report, const TextMeasurer& measurer) {
  // Half a column's width, rounded up: a bar width of 15 gives 8. Vertical titles may widen it
  // below, for all columns alike.
  int half = (LayoutInt(*report, IDS_BAR_WIDTH) + 1) / 2;
  const auto labels_font = report->GetFont(IDS_LABELS_FONT);
  const auto titles_font = report->GetFont(IDS_BARS_TITLES_FONT);
  const int label_xh = static_cast<int>(MeasureText(measurer, u"X", labels_font.get(), 1000, 1000).height);
  const bool vertical = report->GetBool(IDS_VERTICAL_TITLES);
  for (const auto& category : report->m_arrCategories) {
    CString copy = category->m_strLabel;
    // One word per line, so the measured width is that of the widest word.
    if (!vertical) copy.Replace(u" ", u"\n");
    const RectF text = MeasureText(measurer, copy, titles_font.get(), 10000, 10000);
    if (vertical) {
      // Sizes only for now, with height and width swapped because the text is drawn rotated; the
      // second loop reads them and writes the positions.
      category->bandRect = category->titleRect = RECT{0, 0, static_cast<int>(text.height), static_cast<int>(text.width)};
      half = std::max(half, static_cast<int>(text.height) / 2 + 1);
    } else {
      category->bandRect = category->titleRect =
          RECT{0, 0, static_cast<int>(text.width + 2.0), static_cast<int>(label_xh + text.height)};
    }
  }
  const VerticalAxis axis = PlaceVerticalAxis(*report, measurer);
  const bool labels = report->GetBool(IDS_DISPLAY_LABELS);
  const int y0 = axis.base;
  int x = axis.axisW;
  // x is the column's left edge and mid its centre. Each moves by half twice per category: with
  // axisW 40 and half 8 the first band spans 40 to 56, its points lie at 48 and the second band
  // starts at 56.
  int mid = axis.axisW + half;
  for (int category_idx = 0; category_idx < report->m_arrCategories.GetSize(); ++category_idx) {
    CChartCategory& category = *report->m_arrCategories[category_idx];
    if (vertical) {
      const int th = category.titleRect.Width();
      const int tw = category.titleRect.Height();
      category.bandRect = RECT{x, y0, x + 2 * half, y0 + tw + 2};
      category.titleRect = RECT{mid - th / 2 - 1, y0 + 10, mid + th / 2 + 1, y0 + tw + 2 + 10};
    } else {
      // The room for wrapping is the column's width or, where that is larger, the widest word
      // measured above.
      const int avail = std::max(category.titleRect.Width(), 2 * half);
      const RectF text = MeasureText(measurer, category.m_strLabel, titles_font.get(), static_cast<float>(avail), 10000);
      category.bandRect = RECT{x, y0, x + 2 * half, static_cast<int>(y0 + text.height + 2.0)};
      RECT title{static_cast<int>(mid - text.width * 0.5 - 1.0), y0 + 10, static_cast<int>(mid + text.width * 0.5 + 1.0),
                 static_cast<int>(y0 + text.height + 2.0) + 10};
      while (OverlapsEarlierTitle(*report, category_idx, title)) OffsetRect(title, 0, kTitleStagger);
      category.titleRect = title;
    }
    x += half;
    mid += half;
    for (const auto& point : category.m_arrPoints) {
      // Gets no rectangles here; DrawLineChart skips empty points by the same test.
      if (point->m_bEmpty) continue;
      const int y = axis.Y(*report, point->m_value);
      point->barRect = RECT{x, y, x, axis.base};
      if (labels) point->labelRect = UprightLabelRect(measurer, labels_font.get(), point->m_strSeriesCaption, x, y);
    }
    x += half;
    mid += half;
  }
}

void DrawLineChart(Bitmap& bitmap, const CMyReport* report) {
  Graphics graphics(bitmap);
  DrawChartBackground(graphics, *report, bitmap.Width(), bitmap.Height());
  const AxisChartText text(*report);
  DrawValueAxis(graphics, *report, false);
  const float last_tick_y = LastTickTop(*report);
  const Pen grid{report->GetColorById(IDS_GRID_COLOR), 1.0f};
  const auto& categories = report->m_arrCategories;
  for (int category_idx = 0; category_idx < categories.GetSize(); ++category_idx) {
    const RECT& band = categories[category_idx]->bandRect;
    if (category_idx == 0) {
      graphics.DrawLine(grid, {static_cast<float>(band.left), last_tick_y}, {static_cast<float>(band.left), static_cast<float>(band.top)});
    }
    if (category_idx == categories.GetUpperBound()) {
      graphics.DrawLine(grid, {static_cast<float>(band.right), last_tick_y}, {static_cast<float>(band.right), static_cast<float>(band.top)});
    }
    // Runs down to the title's top, so a title that was moved down still hangs on its category's
    // line.
    graphics.DrawLine(grid, {CentreX(band), last_tick_y},
                      {CentreX(band), static_cast<float>(categories[category_idx]->titleRect.top)});
  }
  const bool vertical = report->GetBool(IDS_VERTICAL_TITLES);
  for (const auto& category : categories) {
    const RECT& title = category->titleRect;
    if (vertical) {
      DrawRotatedText(graphics, category->m_strLabel, text.titles_font.get(), text.titles_brush, title.left, title.bottom);
    } else {
      graphics.DrawString(category->m_strLabel, text.titles_font.get(), text.titles_brush, ToRectF(title), StringAlignment::Near);
    }
  }
  const Pen border{report->GetColorById(IDS_BARS_BORDER_COLOR), 1.0f};
  for (int category_idx = 1; category_idx < categories.GetSize(); ++category_idx) {
    for (const auto& point : categories[category_idx]->m_arrPoints) {
      if (point->m_bEmpty) continue;
      // Matched by series key, not by position, as a category may lack a series. A missing or
      // empty point leaves a gap: with values in the first and third category only, no segment is
      // drawn.
      const CChartPoint* previous = categories[category_idx - 1]->FindPoint(point->m_strSeriesKey);
      if (previous == nullptr || previous->m_bEmpty) continue;
      graphics.DrawLine(Pen{OpaqueColor(point->m_color), 5.0f},
                        {CentreX(previous->barRect), static_cast<float>(previous->barRect.top)},
                        {CentreX(point->barRect), static_cast<float>(point->barRect.top)});
    }
  }
  const bool labels = report->GetBool(IDS_DISPLAY_LABELS);
  // A pass of its own after all segments, so that no line covers a marker.
  for (const auto& category : categories) {
    for (const auto& point : category->m_arrPoints) {
      if (point->m_bEmpty) continue;
      const RectF marker{CentreX(point->barRect) - 3, static_cast<float>(point->barRect.top - 3), 6, 6};
      graphics.FillEllipse(Brush::Solid(OpaqueColor(point->m_color)), marker);
      graphics.DrawEllipse(border, marker);
      if (labels && report->m_bSeries) {
        DrawRotatedText(graphics, point->m_strSeriesCaption, text.labels_font.get(), text.labels_brush, point->labelRect.left,
                        point->labelRect.bottom);
      }
    }
  }
  if (report->GetBool(IDS_DISPLAY_LEGEND)) DrawLegend(graphics, *report);
}
