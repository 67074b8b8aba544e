#pragma once
// What the two chart views share around their query: running it with the charts' failure
// message, the current measure's name and the export script's common lines.
#include <memory>
#include <string>
#include <string_view>

#include "browser/document/PelmarisReaderDoc.h"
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

// The lines of a chart's export script, handed to the document in one piece when complete
// (a line at a time would cost a system call each).
class ChartExportScript {
 public:
  void Line(std::u16string_view line);
  // The opening: a workbook with its first sheet active.
  void WorkbookLines();
  // `objXL.Cells(<where>)="<caption>"`, the caption as a script literal's inside.
  void CaptionLine(std::u16string_view where, const CString& caption);
  // `objXL.Cells(<where>)=<value>`; no line for a value that is not finite, so the cell stays empty.
  void ValueLine(std::u16string_view where, double value);
  // Writes the lines to the document's open export script.
  void WriteTo(CPelmarisReaderDoc& document) const;

 private:
  std::u16string text_;
};
