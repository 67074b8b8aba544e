#pragma once
// The pie chart: one slice per numeric, non-zero cell, clockwise from the top, labels moved out
// along their rays until clear, an optional legend and shading.
#include "dashboard/engine/ChartCanvas.h"
#include "dashboard/engine/VariableMap.h"

bool RenderPieChart(CMyReport* report, VariableMap& variables, const CString& image_path,
                    const TextMeasurer& measurer = pelmaris::graphics::DefaultTextMeasurer());

// The layout of the slices' labels and legend; returns the picture's bounds around the centre.
RECT LayoutPieChart(CMyReport& report, int radius, const TextMeasurer& measurer);
void DrawPieChart(pelmaris::graphics::Bitmap& bitmap, const CMyReport& report, int radius, POINT centre);
// The pie's radius: "Pies:Radius", 1 for 0 or less.
int PieRadius(const CMyReport& report);
