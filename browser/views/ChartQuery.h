#pragma once
// What the two chart views share around their query: running it with the charts' failure
// message, and the current measure's name.
#include <memory>

#include "browser/document/PelmarisReaderDoc.h"
#include "browser/views/ExportScript.h"
#include "platform/olap/mdx/cellset.h"

// Runs mdx through the document's query worker. A query that fails, or cannot start, is
// reported by the document (which then puts back the last state shown) and gives null; one of
// a cube no longer open gives null without a word.
std::shared_ptr<const pelmaris::olap::mdx::Cellset> RunChartQuery(CPelmarisReaderDoc& document, const CString& mdx);

// The name of the measure the charts show; empty for a cube without measures.
CString CurrentMeasureName(const CPelmarisReaderDoc& document);

// The unique name, caption and drill flag of a position: its last member wins.
struct ChartMember {
  CString unique_name;
  CString caption;
  std::uint8_t drillable = 0;
};
ChartMember PositionMember(const CPelmarisReaderDoc& document, const pelmaris::olap::mdx::CellsetPosition& position);

// A cell's value as the charts draw it: 0 unless numeric.
double ChartCellValue(const pelmaris::core::Variant& value);
