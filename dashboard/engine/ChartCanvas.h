#pragma once
// What every chart picture shares: the background with its gradient, border and rounded
// corners, the bounds of a laid-out axis chart, the legend, and the PNG output.
#include <functional>

#include "dashboard/engine/MyReport.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/text_measurer.h"

using pelmaris::graphics::TextMeasurer;

// The drawing colour of a COLORREF: opaque.
pelmaris::graphics::Argb OpaqueColor(unsigned colorref);
pelmaris::graphics::RectF ToRectF(const RECT& rect);

// Measures text in a report's font (null: an empty box) in a box of that size.
pelmaris::graphics::RectF MeasureText(const TextMeasurer& measurer, const CString& text,
                                      const pelmaris::graphics::Font* font, float box_width, float box_height);

void DrawChartBackground(pelmaris::graphics::Graphics& graphics, const CMyReport& report, int width, int height);
void FillRoundRect(pelmaris::graphics::Graphics& graphics, const pelmaris::graphics::Brush& brush,
                   pelmaris::graphics::Argb pen_colour, int pen_width, int x, int y, int width, int height);
void BuildRoundRectPath(pelmaris::graphics::Path& path, int x, int y, int width, int height);

RECT GetChartBounds(const CMyReport& report, RECT* out, bool with_legend);
void OffsetChartLayout(int dx, int dy, CMyReport& report);
void LayoutLegend(CMyReport& report, const RECT& bounds, const TextMeasurer& measurer);
void DrawLegend(pelmaris::graphics::Graphics& graphics, const CMyReport& report);

// Widens the axis chart's bounds by the margin (with the legend when shown) and moves the
// layout to begin at (0, 0); returns the picture's size.
RECT PlaceAxisChart(CMyReport& report, const TextMeasurer& measurer);

// Makes a picture of the size, draws it and saves it as PNG; false with the report's error text
// set when the size is unusable or the file cannot be written.
bool SaveChartPicture(CMyReport& report, int width, int height, const CString& image_path,
                      const std::function<void(pelmaris::graphics::Bitmap&)>& draw);
