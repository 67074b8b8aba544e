#pragma once
// The data of a chart report, rebuilt from its query at every render: categories with one
// point per series (column, bar, line), pie slices, and the value axis' ticks.
#include <memory>

#include "dashboard/engine/ChartRect.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"

class CChartPoint {
 public:
  CChartPoint(const CString& series_caption, const CString& series_key)
      : m_strSeriesCaption(series_caption), m_strSeriesKey(series_key) {}

  CString m_strSeriesCaption;
  CString m_strSeriesKey;  // "<simple>" for a one-axis result
  unsigned m_color = 0;    // COLORREF
  double m_value = 0;
  bool m_bEmpty = true;
  RECT barRect;
  RECT labelRect;
  RECT legendSwatchRect;
  RECT legendTextRect;
};

class CChartCategory {
 public:
  explicit CChartCategory(const CString& label) : m_strLabel(label) {}

  CChartPoint* AddPoint(const CString& series_caption, const CString& series_key);
  // The first point of this series (exact key), or null.
  CChartPoint* FindPoint(const CString& series_key) const;

  CString m_strLabel;
  COwningArray<CChartPoint> m_arrPoints;
  RECT bandRect;
  RECT titleRect;
};

class CPieSlice {
 public:
  double m_startAngle = 0;
  double m_sweepAngle = 0;
  double m_value = 0;
  unsigned m_color = 0;  // COLORREF
  CString m_strCaption;
  CString m_strFormattedValue;
  CString m_strKey;
  POINT rimPoint;
  POINT leaderEnd;
  int leaderLength = 0;
  RECT labelRect;
  bool labelOnRight = true;
  RECT legendSwatchRect;
  RECT legendTextRect;
};

struct ChartTick {
  RECT markRect;
  RECT labelRect;
  double value = 0;
  CString label;
};
