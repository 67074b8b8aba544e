#pragma once
// The bar chart pane: the current pivot state as horizontal bars, one group per category.
// Clicking a caption drills down, the orange strips drill up, a bar's dot shows its value.
#include <cstdint>

#include "browser/document/PelmarisReaderDoc.h"
#include "browser/views/ColumnChart.h"
#include "browser/views/ui/ChartWindowSupport.h"
#include "platform/ui/view.h"

class CColumnView : public pelmaris::ui::CScrollView {
 public:
  CColumnView(wxWindow* parent, CPelmarisReaderDoc* document);

  void OnInitialUpdate() override;
  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;
  // Runs the chart's query for the current state, rebuilds the model, lays it out, repaints
  // and tells the other views.
  void LoadData();
  // Lays the loaded chart out for the current window size.
  void LayoutChart();

  const CColumnChart& GetChart() const { return m_Chart; }
  bool IsInteractive() const { return m_bInteractive != 0; }
  const ChartTooltipTracker& GetTooltip() const { return m_Tooltip; }

 private:
  CPelmarisReaderDoc& Doc() const { return static_cast<CPelmarisReaderDoc&>(*GetDocument()); }
  CPoint LogicalPoint(const wxPoint& client) const;
  void OnPaint(wxPaintEvent& event);
  void Draw(wxDC& dc);
  void DrawLeaders(wxDC& dc);
  void DrawTicks(wxDC& dc, const wxPen& grid_pen);
  void DrawCategory(wxDC& dc, const CCategory& category, bool first, const wxPen& grid_pen);
  void OnMouseMove(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMouseWheel(wxMouseEvent& event);

  COLORREF m_crStrip = 0;
  COLORREF m_crBox = 0;
  CColumnChart m_Chart;
  std::uint8_t m_bInteractive = 0;
  ChartTooltipTracker m_Tooltip;  // holds the hover series
};
