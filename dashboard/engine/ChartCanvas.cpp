/*
 * Lays out and paints the parts the axis charts have in common and turns a finished drawing into a
 * PNG. The report's rectangles are the shared state: the layout functions write them,
 * GetChartBounds and OffsetChartLayout read and move them, and the drawing functions use them as
 * they stand. PlaceAxisChart ties the layout together and must run once bars, ticks and titles
 * have their rectangles, because it measures those, puts the legend beside them and shifts the
 * whole to the origin. The size it returns is what a bitmap needs to hold the drawing.
 */
#include "dashboard/engine/ChartCanvas.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "dashboard/engine/ChartAxis.h"
#include "dashboard/engine/PropertyValues.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/resources/DashboardStrings.h"

using namespace pelmaris::graphics;

namespace {

constexpr int kCornerDiameter = 20;  // corner radius at most 10

// The first rectangle starts the bounds, so the origin is not pulled in by itself. Corners are put
// in order on the copy first: JoinCorners takes the smaller top and the larger bottom, so a
// rectangle with top 300 and bottom 200 would otherwise lose its real extent.
void Join(std::optional<RECT>& bounds, RECT rect) {
  NormalizeRect(rect);
  bounds = bounds ? JoinCorners(*bounds, rect) : rect;
}

// No brush means that nothing is filled and the cleared canvas shows. Names are compared without
// regard to case.
std::optional<Brush> BackgroundBrush(const CMyReport& report, int width, int height) {
  const CString type = report.GetValue(IDS_BACKGROUND_TYPE);
  const Argb colour = report.GetColorById(IDS_BACKGROUND_COLOR);
  const Argb gradient = report.GetColorById(IDS_GRADIENT_COLOR);
  const RectF box{0, 0, static_cast<float>(width), static_cast<float>(height)};
  if (type.CompareNoCase(u"Transparent") == 0) return std::nullopt;
  if (type.CompareNoCase(u"Horizontal Gradient") == 0) {
    return Brush::LinearGradient(box, colour, gradient, LinearGradientMode::Horizontal);
  }
  if (type.CompareNoCase(u"Vertical Gradient") == 0) {
    return Brush::LinearGradient(box, colour, gradient, LinearGradientMode::Vertical);
  }
  return Brush::Solid(colour);  // "Regular", and any name this program does not know
}

}  // namespace

Argb OpaqueColor(unsigned colorref) { return ColorRefToArgb(colorref); }

RectF ToRectF(const RECT& rect) {
  return RectF{static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.Width()),
               static_cast<float>(rect.Height())};
}

RectF MeasureText(const TextMeasurer& measurer, const CString& text, const Font* font, float box_width,
                  float box_height) {
  return measurer.Measure(text, font, box_width, box_height);
}

void DrawChartBackground(Graphics& graphics, const CMyReport& report, int width, int height) {
  graphics.SetSmoothing(true);
  // Alpha 0: where no background is filled, the picture stays see-through instead of white.
  graphics.Clear(0x00FFFFFF);
  const Argb border_colour = report.GetColorById(IDS_APPEARANCE_BORDER_COLOR);
  const int border_width = report.GetInt(IDS_APPEARANCE_BORDER_WIDTH);
  const bool rounded = report.GetBool(IDS_ROUNDED_CORNERS);
  const auto brush = BackgroundBrush(report, width, height);
  if (brush) {
    if (rounded) {
      // The rounded border is drawn here along the same path as the fill, which is why the square
      // border below is left out for rounded corners.
      FillRoundRect(graphics, *brush, border_colour, border_width, 0, 0, width, height);
    } else {
      graphics.FillRectangle(*brush, RectF{0, 0, static_cast<float>(width), static_cast<float>(height)});
    }
  }
  if (border_width > 0 && !rounded) {
    // The outline lies on the far edges of its box, so the box is one pixel smaller: at width 400
    // the right line is at x = 399, the last pixel column.
    graphics.DrawRectangle(Pen{border_colour, static_cast<float>(border_width)},
                           RectF{0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1)});
  }
}

void FillRoundRect(Graphics& graphics, const Brush& brush, Argb pen_colour, int pen_width, int x, int y, int width,
                   int height) {
  Path path;
  BuildRoundRectPath(path, x, y, width, height);
  graphics.FillPath(brush, path);
  if (pen_width > 0) graphics.DrawPath(Pen{pen_colour, static_cast<float>(pen_width)}, path);
}

void BuildRoundRectPath(Path& path, int x, int y, int width, int height) {
  // A box smaller than the corner circle gets a smaller circle: 100 by 12 gives a diameter of 12.
  const int d = std::min({kCornerDiameter, width, height});
  path.Reset();
  // Each call adds a quarter circle. They go clockwise from the top left (180, 270, 0, 90
  // degrees), so that the outline does not cross itself before CloseFigure joins its ends.
  auto arc = [&path](int left, int top, int side, float start) {
    path.AddArc(RectF{static_cast<float>(left), static_cast<float>(top), static_cast<float>(side),
                      static_cast<float>(side)},
                start, 90);
  };
  arc(x, y, d, 180);
  // With the full diameter the later corners are one pixel larger, so their outer edges still end
  // at x + width - 1 and y + height - 1.
  const bool full = d == kCornerDiameter;
  const int s = full ? kCornerDiameter + 1 : d;
  const int w2 = full ? width - 1 : width;
  const int h2 = full ? height - 1 : height;
  // With x = 0 and width 100 this arc starts at 99 - 20 - 1 = 78 and is 21 wide, so it ends at 99.
  arc(x + w2 - d - 1, y, s, 270);
  arc(x + w2 - d - 1, y + h2 - d - 1, s, 0);
  arc(x, y + h2 - d - 1, s, 90);
  path.CloseFigure();
}

// Returns the box around everything laid out, also through out when that is not null; with nothing
// laid out it is all zeros. A rectangle counted here must also be moved by OffsetChartLayout, or
// it would drift away from the rest of the chart.
RECT GetChartBounds(const CMyReport& report, RECT* out, bool with_legend) {
  std::optional<RECT> bounds;
  for (const auto& tick : report.m_arrTicks) {
    Join(bounds, tick->markRect);
    Join(bounds, tick->labelRect);
  }
  // Join counts even an empty rectangle by its corners, so an unset title at (0, 0) would stretch
  // the bounds to the origin.
  if (!IsRectEmpty(report.axisTitleRect)) Join(bounds, report.axisTitleRect);
  const bool labels = report.GetBool(IDS_DISPLAY_LABELS);
  for (const auto& category : report.m_arrCategories) {
    Join(bounds, category->bandRect);
    Join(bounds, category->titleRect);
    for (const auto& point : category->m_arrPoints) {
      // The layout gives empty points no bar or label, and their zero rectangles would pull in the
      // origin.
      if (point->m_bEmpty) continue;
      Join(bounds, point->barRect);
      if (labels) Join(bounds, point->labelRect);
    }
  }
  if (with_legend && report.GetBool(IDS_DISPLAY_LEGEND) && !report.m_arrCategories.IsEmpty()) {
    // The legend has one entry per point of the first category. Empty points count too, since
    // LayoutLegend places an entry for a series even where it has no value there.
    for (const auto& point : report.m_arrCategories[0]->m_arrPoints) {
      Join(bounds, point->legendSwatchRect);
      Join(bounds, point->legendTextRect);
    }
  }
  const RECT result = bounds.value_or(RECT{});
  if (out != nullptr) *out = result;
  return result;
}

void OffsetChartLayout(int dx, int dy, CMyReport& report) {
  for (const auto& tick : report.m_arrTicks) {
    OffsetRect(tick->markRect, dx, dy);
    OffsetRect(tick->labelRect, dx, dy);
  }
  OffsetRect(report.axisTitleRect, dx, dy);
  for (const auto& category : report.m_arrCategories) {
    OffsetRect(category->bandRect, dx, dy);
    OffsetRect(category->titleRect, dx, dy);
    for (const auto& point : category->m_arrPoints) {
      if (!point->m_bEmpty) {
        OffsetRect(point->barRect, dx, dy);
        OffsetRect(point->labelRect, dx, dy);
      }
      // Outside the test above because empty points have legend entries as well.
      OffsetRect(point->legendSwatchRect, dx, dy);
      OffsetRect(point->legendTextRect, dx, dy);
    }
  }
}

// Stacks the entries from y = 0, 20 pixels right of the bounds, then moves the stack to the middle
// of the chart's height. The bounds passed in must not include the legend itself.
void LayoutLegend(CMyReport& report, const RECT& bounds, const TextMeasurer& measurer) {
  if (report.m_arrCategories.IsEmpty()) return;
  const auto font = report.GetFont(IDS_LEGEND_FONT);
  const int swatch = static_cast<int>(MeasureText(measurer, u"X", font.get(), 1000, 1000).height - 2.0);
  const int x0 = bounds.right + 20;
  int y = 0;
  const auto& points = report.m_arrCategories[0]->m_arrPoints;
  for (const auto& point : points) {
    const RectF text = MeasureText(measurer, point->m_strSeriesCaption, font.get(), 100, 1000);
    const int bottom = static_cast<int>(y + text.height);
    // Centres the swatch on its text: with text 16 high and a swatch of 14, the first entry has
    // top 8 - 7 = 1.
    const int top = (y + bottom) / 2 - swatch / 2;
    point->legendSwatchRect = RECT{x0, top, x0 + swatch, top + swatch};
    const int text_left = x0 + swatch + 3;
    point->legendTextRect = RECT{text_left, y, static_cast<int>(text_left + text.width), bottom};
    y = bottom + 2;
  }
  // Three entries 16 high end with y = 54; beside a chart 200 high they move to bounds.top + 73. A
  // legend taller than the chart starts above bounds.top, which is why PlaceAxisChart measures the
  // bounds again afterwards.
  const int dy = bounds.top - (y - (bounds.bottom - bounds.top)) / 2;
  for (const auto& point : points) {
    OffsetRect(point->legendSwatchRect, 0, dy);
    OffsetRect(point->legendTextRect, 0, dy);
  }
}

void DrawLegend(Graphics& graphics, const CMyReport& report) {
  if (report.m_arrCategories.IsEmpty()) return;
  const auto font = report.GetFont(IDS_LEGEND_FONT);
  const Brush text_brush = Brush::Solid(report.GetColorById(IDS_LEGEND_FONT_COLOR));
  for (const auto& point : report.m_arrCategories[0]->m_arrPoints) {
    graphics.FillRectangle(Brush::Solid(OpaqueColor(point->m_color)), ToRectF(point->legendSwatchRect));
    RectF box = ToRectF(point->legendTextRect);
    // LayoutLegend cut the measured width down to whole pixels; the extra pixel gives the lost
    // fraction back, so that the text does not wrap differently from how it was measured.
    box.width += 1;
    graphics.DrawString(point->m_strSeriesCaption, font.get(), text_brush, box, StringAlignment::Near);
  }
}

RECT PlaceAxisChart(CMyReport& report, const TextMeasurer& measurer) {
  const int margin = LayoutInt(report, IDS_MARGIN);
  // Measured without the legend first, since the legend is placed relative to these bounds.
  RECT bounds = GetChartBounds(report, nullptr, false);
  if (report.GetBool(IDS_DISPLAY_LEGEND)) {
    LayoutLegend(report, bounds, measurer);
    bounds = GetChartBounds(report, nullptr, true);
  }
  // Bounds of (-30, 5) to (370, 205) with margin 10 become (-40, -5) to (380, 215); the layout
  // then moves by (40, 5) and the picture is 420 by 220.
  bounds = RECT{bounds.left - margin, bounds.top - margin, bounds.right + margin, bounds.bottom + margin};
  OffsetChartLayout(-bounds.left, -bounds.top, report);
  return RECT{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
}

bool SaveChartPicture(CMyReport& report, int width, int height, const CString& image_path,
                      const std::function<void(Bitmap&)>& draw) {
  CString size;
  size.Format(u"%d x %d pixels", width, height);
  const CString name = report.GetValue(IDS_NAME);
  // Tested before the bitmap is made, so an oversized layout ends as an error text and not as a
  // huge allocation.
  if (width <= 0 || height <= 0 || width > Bitmap::kMaxSide || height > Bitmap::kMaxSide) {
    report.m_strError = u"the picture of report \"" + name + u"\" would be " + size +
                        u"; a picture must be 1 to 32,767 pixels on a side";
    return false;
  }
  try {
    Bitmap bitmap(width, height);
    draw(bitmap);
    // Cleared so that the message below does not report an error left by an earlier call.
    errno = 0;
    if (!bitmap.SavePng(image_path)) {
      report.m_strError = u"the picture of report \"" + name + u"\" could not be written to " + image_path;
      if (errno != 0) report.m_strError += u" (" + CString(std::string(std::strerror(errno))) + u")";
      return false;
    }
  } catch (const std::invalid_argument& error) {
    report.m_strError = u"the picture of report \"" + name + u"\" (" + size + u") could not be made: " + error.what();
    return false;
  }
  return true;
}
