/*
 * Fetches the slices, lays out labels and legend, and paints the result into a picture of exactly
 * the size needed. The layout works in pixels around a pie centre at (0, 0) and stores its
 * rectangles in the slices; the drawing code shifts them by the real centre. LayoutPieChart must
 * therefore run before DrawPieChart, with the same radius and the same label and legend settings.
 */
#include "dashboard/engine/PieChart.h"

#include <cmath>
#include <numbers>

#include "dashboard/engine/ChartAxis.h"
#include "dashboard/engine/ChartFetch.h"
#include "dashboard/engine/ReportIds.h"

using namespace pelmaris::graphics;

namespace {

constexpr int kLeaderStep = 2;        // pixels a label moves out per try
constexpr int kShortLeader = 10;      // labels this close to the rim get no leader line
constexpr double kInnerShare = 0.9;   // the shaded pie's lighter inner part

// The squares are taken in 64 bits because large coordinates would overflow an int. A point
// exactly on the rim counts as outside.
bool CornerInside(int x, int y, int radius) {
  return static_cast<long long>(x) * x + static_cast<long long>(y) * y < static_cast<long long>(radius) * radius;
}

// Tests the corners only, with the pie centred on the origin.
bool InsidePie(const RECT& rect, int radius) {
  return CornerInside(rect.left, rect.top, radius) || CornerInside(rect.right, rect.top, radius) ||
         CornerInside(rect.right, rect.bottom, radius) || CornerInside(rect.left, rect.bottom, radius);
}

// The leader ends at radius plus leader length along the slice's middle ray, and the label is
// centred vertically on that point. Labels between 90 and 270 degrees grow to the left, others to
// the right. With radius 100, leader 20, angle 0 and a 40 by 10 text, the leader ends at (120, 0)
// and the label is {120, -5, 162, 5}.
void PlaceLabel(CPieSlice& slice, double mid, double radians, int radius, int width, int height) {
  const int d = slice.leaderLength + radius;
  slice.leaderEnd = POINT{static_cast<int>(std::cos(radians) * d), static_cast<int>(std::sin(radians) * d)};
  const int top = slice.leaderEnd.y - height / 2;
  slice.labelOnRight = !(mid > 90 && mid < 270);
  slice.labelRect = slice.labelOnRight ? RECT{slice.leaderEnd.x, top, slice.leaderEnd.x + width + 2, top + height}
                                       : RECT{slice.leaderEnd.x - (width + 2), top, slice.leaderEnd.x, top + height};
}

// Places labels in slice order. Earlier labels stay where they are, and a later one moves outwards
// until it is clear of the pie and of all of them.
void LayoutLabels(CMyReport& report, int radius, const TextMeasurer& measurer) {
  const auto font = report.GetFont(IDS_LABELS_FONT);
  // Labels move out at most this far: beyond it a picture could not hold them anyway.
  const int leader_limit = Bitmap::kMaxSide;
  for (int slice_idx = 0; slice_idx < report.m_arrSlices.GetSize(); ++slice_idx) {
    CPieSlice& slice = *report.m_arrSlices[slice_idx];
    const double mid = slice.m_startAngle + slice.m_sweepAngle * 0.5;
    const double radians = mid / 180 * std::numbers::pi;
    slice.rimPoint = POINT{static_cast<int>(std::cos(radians) * radius), static_cast<int>(std::sin(radians) * radius)};
    slice.leaderLength = LayoutInt(report, IDS_LEADER_LENGTH);
    const RectF text = MeasureText(measurer, slice.m_strCaption, font.get(), 1000, 1000);
    const int width = static_cast<int>(text.width);
    const int height = static_cast<int>(text.height);
    while (true) {
      PlaceLabel(slice, mid, radians, radius, width, height);
      bool clear = !InsidePie(slice.labelRect, radius);
      for (int earlier = 0; clear && earlier < slice_idx; ++earlier) {
        clear = !RectsIntersect(report.m_arrSlices[earlier]->labelRect, slice.labelRect);
      }
      // The limit ends the search for a label that never comes clear; it then stays where the last
      // try put it, even if it overlaps.
      if (clear || slice.leaderLength > leader_limit) break;
      slice.leaderLength += kLeaderStep;
    }
  }
}

// Stacks the entries from y = 0, then moves them all so that the legend is centred on the height
// of what is already laid out. For bounds from -100 to 100 and a stack of 60, dy is -100 - (60 -
// 200) / 2 = -30, so the legend runs from -30 to 30.
void LayoutPieLegend(CMyReport& report, RECT& bounds, int radius, const TextMeasurer& measurer) {
  const auto font = report.GetFont(IDS_LEGEND_FONT);
  const int swatch = static_cast<int>(MeasureText(measurer, u"X", font.get(), 1000, 1000).height - 2.0);
  const int x0 = bounds.right + radius / 3;
  int y = 0;
  for (const auto& slice : report.m_arrSlices) {
    const RectF text = MeasureText(measurer, slice->m_strCaption, font.get(), static_cast<float>(2 * radius), 1000);
    const int bottom = static_cast<int>(y + text.height);
    const int top = (y + bottom) / 2 - swatch / 2;
    slice->legendSwatchRect = RECT{x0, top, x0 + swatch, top + swatch};
    slice->legendTextRect = RECT{x0 + swatch + 3, y, static_cast<int>(x0 + swatch + 3 + text.width), bottom};
    y = bottom + 2;
  }
  // Has to be computed before the loop below, which enlarges bounds.
  const int dy = bounds.top - (y - (bounds.bottom - bounds.top)) / 2;
  for (const auto& slice : report.m_arrSlices) {
    OffsetRect(slice->legendSwatchRect, 0, dy);
    OffsetRect(slice->legendTextRect, 0, dy);
    bounds = UnionRect(bounds, slice->legendSwatchRect);
    bounds = UnionRect(bounds, slice->legendTextRect);
  }
}

// Red is in the low byte of a COLORREF, hence the shifts 0, 8 and 16 for red, green and blue.
Argb Scaled(unsigned colorref, double factor) {
  const auto channel = [&](int shift) { return static_cast<int>(((colorref >> shift) & 0xFF) * factor); };
  return MakeArgb(255, channel(0), channel(8), channel(16));
}

// Averages channel by channel and rounds down: 255 and 0 give 127.
Argb MeanColour(unsigned a, unsigned b) {
  const auto channel = [&](int shift) { return static_cast<int>((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2); };
  return MakeArgb(255, channel(0), channel(8), channel(16));
}

RectF Square(POINT centre, int radius) {
  return RectF{static_cast<float>(centre.x - radius), static_cast<float>(centre.y - radius),
               static_cast<float>(2 * radius), static_cast<float>(2 * radius)};
}

}  // namespace

int PieRadius(const CMyReport& report) {
  const int radius = LayoutInt(report, IDS_PIES_RADIUS);
  return radius <= 0 ? 1 : radius;
}

// The order matters: the legend is set to the right of bounds, so these must include the labels
// first, and the margin goes around everything. With radius 100, margin 10 and neither labels nor
// legend, the result is {-110, -110, 110, 110}.
RECT LayoutPieChart(CMyReport& report, int radius, const TextMeasurer& measurer) {
  const bool labels = report.GetBool(IDS_DISPLAY_LABELS);
  if (labels) LayoutLabels(report, radius, measurer);
  RECT bounds{-radius, -radius, radius, radius};
  if (labels) {
    for (const auto& slice : report.m_arrSlices) bounds = UnionRect(bounds, slice->labelRect);
  }
  if (report.GetBool(IDS_DISPLAY_LEGEND)) LayoutPieLegend(report, bounds, radius, measurer);
  const int margin = LayoutInt(report, IDS_MARGIN);
  return RECT{bounds.left - margin, bounds.top - margin, bounds.right + margin, bounds.bottom + margin};
}

// Paints in layers, later ones on top: background, seam lines, wedges, leaders, label texts,
// legend.
void DrawPieChart(Bitmap& bitmap, const CMyReport& report, int radius, POINT centre) {
  Graphics graphics(bitmap);
  DrawChartBackground(graphics, report, bitmap.Width(), bitmap.Height());
  const bool shaded = report.GetBool(IDS_PIES_3D);
  const int inner = static_cast<int>(radius * kInnerShare);
  const auto& slices = report.m_arrSlices;
  const float cx = static_cast<float>(centre.x);
  const float cy = static_cast<float>(centre.y);
  for (int slice_idx = 0; slice_idx < slices.GetSize(); ++slice_idx) {
    const CPieSlice& slice = *slices[slice_idx];
    // Written as a negation so that a NaN sweep is skipped too.
    if (!(slice.m_sweepAngle > 0)) continue;
    // The first slice borders on the last one. A lone slice is its own neighbour and gets a line
    // in its own colour.
    const CPieSlice& before = *slices[slice_idx == 0 ? slices.GetUpperBound() : slice_idx - 1];
    const double angle = slice.m_startAngle / 180 * std::numbers::pi;
    // Drawn before the wedges, which then cover most of the line; its mean colour shows through
    // only where two edges leave a seam. At radius 100 it is 3 pixels wide.
    graphics.DrawLine(Pen{MeanColour(slice.m_color, before.m_color), static_cast<float>(radius * 0.03)}, {cx, cy},
                      {cx + static_cast<int>(std::cos(angle) * (radius - 1)), cy + static_cast<int>(std::sin(angle) * (radius - 1))});
  }
  for (const auto& slice : slices) {
    if (!(slice->m_sweepAngle > 0)) continue;
    const auto start = static_cast<float>(slice->m_startAngle);
    const auto sweep = static_cast<float>(slice->m_sweepAngle);
    if (!shaded) {
      graphics.FillPie(Brush::Solid(OpaqueColor(slice->m_color)), Square(centre, radius), start, sweep);
      continue;
    }
    // Shading takes two fills: a dark wedge of full radius, then a lighter gradient wedge of 0.9
    // of it on top, so a pie of radius 100 keeps a dark rim of 10 pixels.
    graphics.FillPie(Brush::Solid(Scaled(slice->m_color, 0.7)), Square(centre, radius), start, sweep);
    Path wedge;
    wedge.AddPie(Square(centre, inner), start, sweep);
    graphics.FillPath(Brush::PathGradient(wedge, {cx, cy}, OpaqueColor(slice->m_color), Scaled(slice->m_color, 0.8)),
                      wedge);
  }
  if (report.GetBool(IDS_DISPLAY_LABELS)) {
    const Pen leader{report.GetColorById(IDS_LEADER_COLOR), 1.0f};
    for (const auto& slice : slices) {
      // The length tested is the one after layout: a setting of 8 pushed out twice becomes 12 and
      // does get a line.
      if (slice->leaderLength <= kShortLeader) continue;
      const float ex = cx + slice->leaderEnd.x;
      const float ey = cy + slice->leaderEnd.y;
      graphics.DrawLine(leader, {cx + slice->rimPoint.x, cy + slice->rimPoint.y}, {ex, ey});
      graphics.DrawEllipse(leader, RectF{ex - 1, ey - 1, 2, 2});
    }
    const auto font = report.GetFont(IDS_LABELS_FONT);
    const Brush brush = Brush::Solid(report.GetColorById(IDS_LABELS_FONT_COLOR));
    for (const auto& slice : slices) {
      RECT box = slice->labelRect;
      OffsetRect(box, centre.x, centre.y);
      // Aligns the text to the side where the leader ends, so it starts or finishes next to the
      // line.
      graphics.DrawString(slice->m_strCaption, font.get(), brush, ToRectF(box),
                          slice->labelOnRight ? StringAlignment::Near : StringAlignment::Far);
    }
  }
  if (report.GetBool(IDS_DISPLAY_LEGEND)) {
    const auto font = report.GetFont(IDS_LEGEND_FONT);
    const Brush brush = Brush::Solid(report.GetColorById(IDS_LEGEND_FONT_COLOR));
    for (const auto& slice : slices) {
      RECT swatch = slice->legendSwatchRect;
      OffsetRect(swatch, centre.x, centre.y);
      graphics.FillRectangle(Brush::Solid(OpaqueColor(slice->m_color)), ToRectF(swatch));
      RECT text = slice->legendTextRect;
      OffsetRect(text, centre.x, centre.y);
      RectF box = ToRectF(text);
      // The layout cut the measured width down to whole pixels; the extra one makes up for it, so
      // that the caption doesn't wrap.
      box.width += 1;
      graphics.DrawString(slice->m_strCaption, font.get(), brush, box, StringAlignment::Near);
    }
  }
}

// When the fetch fails, nothing is laid out or saved here. The centre is the negated top left of
// the bounds: bounds starting at (-110, -110) put it at (110, 110).
bool RenderPieChart(CMyReport* report, VariableMap& variables, const CString& image_path, const TextMeasurer& measurer) {
  if (!FetchPieSlices(variables, report, image_path)) return false;
  const int radius = PieRadius(*report);
  const RECT bounds = LayoutPieChart(*report, radius, measurer);
  const POINT centre{-bounds.left, -bounds.top};
  return SaveChartPicture(*report, bounds.right - bounds.left, bounds.bottom - bounds.top, image_path,
                          [&](Bitmap& bitmap) { DrawPieChart(bitmap, *report, radius, centre); });
}
