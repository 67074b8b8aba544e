/*
 * Declares the functions that render a chart to a picture file, and the layout and draw pair
 * behind each of them. Layout changes the report and needs its value axis computed already;
 * drawing takes the report as const and relies on the layout having run.
 */
#pragma once
// Column, bar and line charts: fetch, value axis, layout, bounds, drawing and PNG.
#include "dashboard/engine/ChartCanvas.h"
#include "dashboard/engine/VariableMap.h"

// False when the data cannot be fetched, otherwise the result of saving the picture. The file at
// image_path is removed before the fetch, so it may be gone after a failure.
bool RenderBarChart(CMyReport* report, VariableMap& variables, const CString& image_path,
                    const TextMeasurer& measurer = pelmaris::graphics::DefaultTextMeasurer());
bool RenderColumnChart(CMyReport* report, VariableMap& variables, const CString& image_path,
                       const TextMeasurer& measurer = pelmaris::graphics::DefaultTextMeasurer());
bool RenderLineChart(CMyReport* report, VariableMap& variables, const CString& image_path,
                     const TextMeasurer& measurer = pelmaris::graphics::DefaultTextMeasurer());

void LayoutBarChart(CMyReport* report, const TextMeasurer& measurer);
void DrawBarChart(pelmaris::graphics::Bitmap& bitmap, const CMyReport* report);
void LayoutColumnChart(CMyReport* report, const TextMeasurer& measurer);
void DrawColumnChart(pelmaris::graphics::Bitmap& bitmap, const CMyReport* report);
void LayoutLineChart(CMyReport* report, const TextMeasurer& measurer);
void DrawLineChart(pelmaris::graphics::Bitmap& bitmap, const CMyReport* report);

// The fill of a bar or column by "Bars:Gradient Type".
pelmaris::graphics::Brush CreateBarBrush(const CMyReport& report, const pelmaris::graphics::RectF& box,
                                         pelmaris::graphics::Argb colour);
