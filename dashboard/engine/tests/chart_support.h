#pragma once
// Chart reports filled in code, as a query would fill them.
#include <vector>

#include "dashboard/engine/MyReport.h"
#include "dashboard/engine/ReportIds.h"

// One category per row; with one value a row the report is a one-axis result (key "<simple>"),
// with more, each column is a series "S1", "S2", ... A NaN value is an empty point.
inline void FillCategories(CMyReport& report, const std::vector<std::pair<CString, std::vector<double>>>& rows,
                           bool series) {
  FreeChartData(report);
  report.m_bSeries = series;
  report.ParseColorPalette(IDS_BARS_PALETTE);
  for (const auto& [label, values] : rows) {
    auto category = std::make_unique<CChartCategory>(label);
    for (std::size_t column = 0; column < values.size(); ++column) {
      CString caption;
      if (series) caption.Format(u"S%d", static_cast<int>(column + 1));
      CChartPoint* point = category->AddPoint(caption, series ? caption : CString(u"<simple>"));
      point->m_color = report.m_arrColors[static_cast<int>(column) % report.m_arrColors.GetSize()];
      if (values[column] == values[column]) {
        point->m_value = values[column];
        point->m_bEmpty = false;
      }
    }
    report.m_arrCategories.Add(std::move(category));
  }
}
