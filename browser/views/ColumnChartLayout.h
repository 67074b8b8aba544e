#pragma once
// The bar chart's geometry: the value axis from the data's range, then every rectangle of the
// model for a client size, measured with the window's font.
#include <functional>

#include "browser/views/ChartTextMeasure.h"
#include "browser/views/ColumnChart.h"

// A value axis with round ends that always includes 0.
struct CValueAxis {
  double min = 0;
  double max = 0;
  double step = 0;
};

// The axis for data from min_value to max_value (both 0 when there is no data).
CValueAxis ComputeValueAxis(double min_value, double max_value);

// Lays the loaded chart out for a client area of client.cx x client.cy pixels (scroll bars
// already taken off) and returns the scrollable size. tick_label formats a tick's value.
CSize LayoutChart(CColumnChart& chart, const ChartTextMeasure& measure, CSize client,
                  const std::function<CString(double)>& tick_label);
