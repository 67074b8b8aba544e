#pragma once
// The value axis of column, bar and line charts: range and step (1, 2 or 5 times a power of
// ten) with as many ticks as fit without their labels overlapping; placing and drawing.
#include "dashboard/engine/ChartCanvas.h"

// The longest axis, bar or margin this program lays out; larger property values (either sign)
// are read as this, and the picture then fails the size check instead of overflowing the layout.
constexpr int kMaxLayoutLength = 1000000;
int LayoutInt(const CMyReport& report, unsigned id);

void ComputeValueAxis(CMyReport* report, bool horizontal, const TextMeasurer& measurer);
CString FormatAxisLabel(const CMyReport* report, double value);

// Bar charts: ticks along the top from x0; returns the axis height (axisH).
int PlaceHorizontalAxis(CMyReport& report, int x0);
// The zero line of the bars.
int ZeroLineX(const CMyReport& report, int x0);

struct VerticalAxis {
  int axisW = 0;
  int axisXW = 0;
  int base = 0;  // the y of axisMin
  int size = 0;
  int Y(const CMyReport& report, double value) const;
};
// Column and line charts: ticks down the left side.
VerticalAxis PlaceVerticalAxis(CMyReport& report, const TextMeasurer& measurer);
// Column charts: the box of the rotated "Axis:Title" left of the tick labels.
void PlaceAxisTitle(CMyReport& report, const TextMeasurer& measurer);

// Grid lines and tick labels. Bar charts: lines down to the last band; others: lines right to
// the last band's end, labels right-aligned.
void DrawValueAxis(pelmaris::graphics::Graphics& graphics, const CMyReport& report, bool bar_chart);
void DrawAxisTitle(pelmaris::graphics::Graphics& graphics, const CMyReport& report);
// Text turned a quarter turn, reading upwards from (x, y).
void DrawRotatedText(pelmaris::graphics::Graphics& graphics, const CString& text, const pelmaris::graphics::Font* font,
                     const pelmaris::graphics::Brush& brush, int x, int y);
