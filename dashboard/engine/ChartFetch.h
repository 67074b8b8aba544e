#pragma once
// Turning a report's query result into chart data: categories and points for column, bar
// and line charts, slices for pies.
#include "dashboard/engine/MyReport.h"
#include "dashboard/engine/VariableMap.h"

// Fills the categories; false (error text set) when the query cannot be run.
bool FetchChartSeries(VariableMap& variables, CMyReport* report);
// Deletes the picture, empties the chart data and fills the slices with their angles; false
// when the query cannot be run or has more than 1000 positions.
bool FetchPieSlices(VariableMap& variables, CMyReport* report, const CString& image_path);

void AddPieSlice(CMyReport& report, const CString& caption, const CString& formatted_value, unsigned colour,
                 const CString& key, double value);
void ComputePieAngles(CMyReport& report);
