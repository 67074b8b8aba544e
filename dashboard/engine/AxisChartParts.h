#pragma once
// What the bar, column and line charts lay out and draw alike.
#include <memory>

#include "dashboard/engine/ChartCanvas.h"

// The points of a category that are drawn: empty ones take no room.
int FilledPoints(const CChartCategory& category);
// A category label as it is first measured for the titles' room: broken at every blank when long.
CString LongTitleBroken(const CString& label);

struct BarSpacing {
  int gap = 0;        // on each side of a category's bars, with series only
  int bar_width = 0;  // never thinner than a label line when labels show
  int label_xh = 0;   // height of "X" in the labels' font
};
BarSpacing MeasureBarSpacing(const CMyReport& report, const TextMeasurer& measurer);

// The fonts and brushes of the category titles and the point labels.
struct AxisChartText {
  explicit AxisChartText(const CMyReport& report);
  std::unique_ptr<pelmaris::graphics::Font> titles_font;
  std::unique_ptr<pelmaris::graphics::Font> labels_font;
  pelmaris::graphics::Brush titles_brush;
  pelmaris::graphics::Brush labels_brush;
};

// The top of the last tick mark (0 without ticks), where the upright grid lines end.
float LastTickTop(const CMyReport& report);
// The box of a point label turned a quarter turn, standing 5 pixels above y, centred on x.
RECT UprightLabelRect(const TextMeasurer& measurer, const pelmaris::graphics::Font* font, const CString& caption, int x,
                      int y);
