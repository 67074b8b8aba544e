#include "browser/views/ChartQuery.h"

#include "browser/document/QueryWorker.h"

using pelmaris::olap::mdx::Cellset;

std::shared_ptr<const Cellset> RunChartQuery(CPelmarisReaderDoc& document, const CString& mdx) {
  const CellsetQueryResult result = RunCellsetQuery(document, mdx);
  if (result.dropped) return nullptr;
  if (result.Succeeded()) {
    if (auto cellset = ResultOf(result.cellset)) {
      document.NoteStateShown();
      return cellset;
    }
  }
  document.ReportFailedQuery(mdx, result.error);
  return nullptr;
}

CString CurrentMeasureName(const CPelmarisReaderDoc& document) {
  const int index = document.GetMeasureIndex();
  if (index >= 0 && index < document.m_MeasureNames.GetSize()) return document.m_MeasureNames[index];
  return {};
}

ChartMember PositionMember(const CPelmarisReaderDoc& document, const pelmaris::olap::mdx::CellsetPosition& position) {
  ChartMember member;
  if (position.members.empty()) return member;
  const auto& last = position.members.back();
  member.unique_name = last.unique_name;
  member.caption = last.caption;
  member.drillable = document.IsMeasureName(last.unique_name) ? 0 : 1;
  return member;
}

double ChartCellValue(const pelmaris::core::Variant& value) {
  return CPelmarisReaderDoc::IsNumericVariant(value) ? CPelmarisReaderDoc::VariantToDouble(value) : 0;
}
