#pragma once
// The bar chart's model: categories (the members of one axis), each with one bar per member
// of the other axis, the value axis' ticks, the drill-up paths and, after a layout, every
// rectangle in the view's logical pixels.
#include <cstdint>
#include <memory>
#include <vector>

#include "browser/document/PelmarisReaderDoc.h"
#include "platform/core/geometry.h"

// One bar: one cell of the chart.
class CSerie {
 public:
  explicit CSerie(CString unique_name) : m_strUniqueName(std::move(unique_name)) {}
  virtual ~CSerie() = default;

  // The tooltip text becomes "<measure>: <formatted value>".
  void SetValue(double value, const CString& formatted_value, const CString& measure_name);

  CString m_strUniqueName;  // empty in a chart without series
  double m_dValue = 0;
  CRect m_rcBar;
  COLORREF m_crColor = 0;
  CString m_strCaption;
  CRect m_rcLabel;  // also the click target
  CRect m_rcDot;    // the tooltip's hover target
  CPoint m_ptBarEnd;
  CPoint m_ptLeaderEnd;
  CString m_strTooltipText;
  CString m_strTooltipTitle;
  std::uint8_t m_bDrillable = 0;  // 1 when the member is not a measure
};

// One group of bars.
struct CCategory {
  // The series' tooltip title is the category's caption, then " / " and the series caption
  // when there is one.
  CSerie* AddSerie(const CString& unique_name, const CString& caption);

  CRect m_rcBox;
  CRect m_rcLabel;
  CString m_strCaption;
  CString m_strUniqueName;
  std::vector<std::unique_ptr<CSerie>> m_Series;
  std::uint8_t m_bDrillable = 0;
};

struct CAxisTick {
  CRect m_rcMark;
  CRect m_rcLabel;  // empty when the label is hidden
  double m_dValue = 0;
  CString m_strLabel;
};

class CColumnChart {
 public:
  virtual ~CColumnChart() = default;

  CCategory* AddCategory();
  void Clear();

  // Hit tests on logical points (first match in model order), null when nothing is there.
  CCategory* HitCategoryLabel(CPoint point) const;
  CSerie* HitSerieLabel(CPoint point) const;
  CSerie* HitSerieDot(CPoint point) const;
  // Moves every series' rectangles and points, every tick and the plot's right edge by dx;
  // category boxes and labels and the plot's left edge stay.
  void ShiftPlot(int dx);

  // The hand cursor: over a drillable category or series caption, or a drill-up strip.
  bool IsHandAt(CPoint point) const;
  // A click: drills the rows axis into a category, the columns axis into a series, or either
  // up one level from its strip, with history. True when the state changed (reload then).
  bool DrillAt(CPelmarisReaderDoc& document, CPoint point) const;

  std::uint8_t m_bHasSeries = 1;
  std::vector<std::unique_ptr<CCategory>> m_Categories;
  std::vector<std::unique_ptr<CAxisTick>> m_Ticks;
  CRect m_rcPlot;
  CStringArray m_ColumnsPath;  // the columns axis member and its ancestors, top first
  CStringArray m_RowsPath;
  CRect m_rcRowsStrip;     // drill-up strip at the left
  CRect m_rcColumnsStrip;  // drill-up strip at the top
};
