#pragma once
// The pie chart's model: one slice per member of the rows axis, sized by the absolute value of
// the current measure, with its caption outside the pie. Geometry is relative to the pie's
// centre, in pixels, y downwards.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "browser/document/PelmarisReaderDoc.h"
#include "platform/core/geometry.h"
#include "browser/views/ChartTextMeasure.h"

struct CPieSlice {
  double m_dStartAngle = 0;  // degrees clockwise from the positive x axis; the first starts at -90
  double m_dSweepAngle = 0;
  double m_dValue = 0;
  COLORREF m_crColor = 0;
  CString m_strTitle;
  CString m_strCaption;
  CString m_strFormattedValue;
  CString m_strTooltipText;
  CRect m_rcLabel;  // includes the 10 pixels facing the pie, where the dot sits
  CPoint m_ptLeaderEnd;
  CPoint m_ptEdge;
  std::uint8_t m_bLabelOnRight = 1;
  std::uint8_t m_bDrillable = 0;
  CString m_strUniqueName;
};

class CPieChart {
 public:
  // More positions than this are not drawn.
  static constexpr int kMaxSlices = 1000;
  // The drill-up disc in the middle.
  static constexpr int kDiscRadius = 40;

  explicit CPieChart(double radius) : m_dRadius(radius) {}

  // Loads the rows axis of the document's state and lays the labels out; false when the pie
  // cannot be drawn (no rows axis, a failed query, too many positions: the message says so).
  bool LoadData(CPelmarisReaderDoc& document, const ChartTextMeasure& measure);
  void Reset();
  void Clear();
  // A value of 0 adds nothing.
  void AddSlice(double value, const CString& formatted_value, std::uint8_t drillable, COLORREF color,
                const CString& unique_name, const CString& caption);
  void ComputeAngles();
  void LayoutLabels(const ChartTextMeasure& measure);
  void ComputeBounds();
  int CountVisibleSlices() const;
  // Parts of the unique name minus one; -1 for the empty text.
  static int GetMemberDepth(const CString& member);

  // Hit tests on points relative to the centre; first match in slice order, else null.
  CPieSlice* HitSliceByAngle(CPoint point) const;
  CPieSlice* HitLeaderEnd(CPoint point) const;
  CPieSlice* HitLabel(CPoint point) const;
  CPieSlice* HitAny(CPoint point) const;
  bool IsOnDisc(CPoint point, bool edge_included) const;
  // The hand cursor: on the drill-up disc (its edge included) or a drillable slice or caption.
  bool IsHandAt(CPoint point) const;
  // A click: the disc (inside its edge) drills the rows axis up, a drillable slice, caption
  // or dot drills into that member, with history. True when the state changed.
  bool DrillAt(CPelmarisReaderDoc& document, CPoint point) const;

  // Measures on the rows axis move off: the pie shows one measure.
  static void MoveMeasuresOffRows(CPelmarisReaderDoc& document);

  const double pi = 4 * std::atan(1.0);
  CString m_strMessage;
  std::vector<std::unique_ptr<CPieSlice>> m_Slices;
  int m_nDrillUpLevels = 0;
  double m_dRadius;
  double m_dSumOfAbsValues = 0;
  CRect m_rcBounds;
  CRect m_rcContent;  // relative to the centre: the pie and all labels, as drawn (not made symmetric)
  CPieSlice* m_pHoverSlice = nullptr;
  CString m_strRowsValue;

 private:
  void MakeTooltips(const CPelmarisReaderDoc& document);
};
