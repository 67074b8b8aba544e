#pragma once
// One report of a dashboard: 52 declared properties, the properties of its portlet
// template's tags, and the data of its last render.
#include <memory>

#include "dashboard/engine/ChartData.h"
#include "dashboard/engine/PropertyArray.h"

class CMyReport : public CPropertyArray {
 public:
  CMyReport();

  // Rebuilds the "Portlet:" properties of the template's colour and text tags, prunes the
  // unused ones, then applies the pending values.
  void RefreshProperties() override;
  // Refills the colour list from a palette property; returns 0, the first index to use.
  int ParseColorPalette(unsigned id);

  // The user's number symbols, read at construction.
  CString m_strDecimalSeparator;
  CString m_strThousandsSeparator;

  // Render-time data, never saved.
  CString m_strError;
  CString m_strTableHtml;
  CArray<unsigned> m_arrColors;
  bool m_bSeries = false;
  double m_pieTotal = 0;
  double m_pieAbsTotal = 0;
  COwningArray<CPieSlice> m_arrSlices;
  COwningArray<CChartCategory> m_arrCategories;
  COwningArray<ChartTick> m_arrTicks;
  double axisMin = 0;
  double axisMax = 0;
  double axisSpan = 0;
  RECT axisTitleRect;
};

// The default portlet template and colour palette of a new report.
CString DefaultPortletTemplate();
CString DefaultColorPalette();

// Charts are shown and published as their picture, tables as their HTML.
bool IsChartReport(const CMyReport& report);

// Deletes the slices, categories (with their points) and ticks of a report.
void FreeChartData(CMyReport& report);

// Shows the properties of the array's report type (and every template-driven one).
void SetVisiblePropertiesForType(CPropertyArray& properties);
// Appends the categories of the visible properties in order, skipping repeats (ignoring case).
void CollectVisibleCategories(const CPropertyArray& properties, CStringArray& categories);
