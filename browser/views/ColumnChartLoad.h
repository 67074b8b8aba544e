#pragma once
// Filling the bar chart from the document's pivot state: the query, the model and the Excel
// export script that rebuilds the same chart.
#include "browser/views/ChartQuery.h"
#include "browser/views/ColumnChart.h"

// Normalises the axes for the chart, runs its query and fills chart (no layout). True when
// the load ran to its end; false with an empty chart when there is no axis to show or the
// query failed (after its message).
bool LoadColumnChart(CPelmarisReaderDoc& document, CColumnChart& chart);

// The model and the export script's lines from a result of the chart's query (one or two
// axes; any other count gives no category). False when the result lacks a cell it announced.
bool FillColumnChart(const CPelmarisReaderDoc& document, CColumnChart& chart,
                     const pelmaris::olap::mdx::Cellset& cellset, ExportScript& script);
