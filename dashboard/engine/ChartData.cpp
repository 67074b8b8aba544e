/*
 * Adds points to a category and finds them by scanning in the order added; the category keeps
 * ownership of the points returned.
 */
#include "dashboard/engine/ChartData.h"

CChartPoint* CChartCategory::AddPoint(const CString& series_caption, const CString& series_key) {
  return m_arrPoints[m_arrPoints.Add(std::make_unique<CChartPoint>(series_caption, series_key))];
}

CChartPoint* CChartCategory::FindPoint(const CString& series_key) const {
  for (const auto& point : m_arrPoints) {
    if (point->m_strSeriesKey == series_key) return point.get();
  }
  return nullptr;
}
