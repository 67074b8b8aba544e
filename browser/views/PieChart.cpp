#include "browser/views/PieChart.h"

#include <cmath>
#include <cstdio>

#include "browser/document/UniqueNames.h"
#include "browser/views/ChartQuery.h"

namespace {

constexpr int kFirstLeaderGap = 20;
constexpr int kLeaderGapStep = 5;
constexpr int kDotSide = 10;  // the part of a label facing the pie

void WriteFooter(ExportScript& script) {
  for (const char16_t* line : {u"Set objChart = objWorkSheet.ChartObjects.Add(50,50,550,450).Chart",
                               u"objChart.ChartWizard objWorkSheet.Range(\"A1:B\"& line-1),xlPie,1,2,1",
                               u"objChart.HasLegend = False",
                               u"objChart.ApplyDataLabels 2,False,True,True,False,True,False,False,False",
                               u"objXL.Visible = True"}) {
    script.Line(line);
  }
}

}  // namespace

void CPieChart::MoveMeasuresOffRows(CPelmarisReaderDoc& document) {
  if (document.GetRowsAxis() != kAxisMeasures) return;
  document.SetRowsAxis(document.GetColumnsAxis(), false);
  document.SetColumnsAxis(kAxisEmpty, false);
}

bool CPieChart::LoadData(CPelmarisReaderDoc& document, const ChartTextMeasure& measure) {
  Reset();
  // Every load starts without a message: one refused load must not outlive a later state.
  m_strMessage.Empty();
  m_strRowsValue = document.GetRowsAxis();
  if (m_strRowsValue == kAxisEmpty) return false;
  m_nDrillUpLevels = 0;
  const CDimension* dimension = document.FindDimensionOfMember(m_strRowsValue);
  if (!dimension) return false;
  const CString mdx = document.BuildOneAxisQuery(dimension, m_strRowsValue, false);
  const int min_depth = dimension->m_strAllMember.IsEmpty() ? 1 : 2;
  const int depth = GetMemberDepth(m_strRowsValue);
  if (depth != -1 && depth >= min_depth) m_nDrillUpLevels = depth - min_depth + 1;
  const auto cellset = RunChartQuery(document, mdx);
  if (!cellset) return false;

  document.OpenExportScript();
  ExportScript script;
  script.Line(u"Const xlPie = 5");
  script.WorkbookLines();
  script.Line(u"line=1");
  if (cellset->Axes().size() == 1) {
    const auto& positions = cellset->Axes()[0].positions;
    if (static_cast<int>(positions.size()) > kMaxSlices) {
      script.WriteTo(document);
      document.CloseExportScript();
      Clear();
      m_strMessage = u"Sorry, this pie chart cannot be displayed: too many pies.";
      return false;
    }
    unsigned color_index = CPelmarisReaderDoc::GetFirstColorIndex();
    for (int position_idx = 0; position_idx < static_cast<int>(positions.size()); ++position_idx) {
      const ChartMember member = PositionMember(document, positions[position_idx]);
      const auto* cell = cellset->Item(position_idx);
      if (!cell) return false;
      if (!CPelmarisReaderDoc::IsNumericVariant(cell->value)) continue;
      const double value = CPelmarisReaderDoc::VariantToDouble(cell->value);
      const COLORREF color = CPelmarisReaderDoc::NextChartColor(color_index);
      AddSlice(value, cell->formatted_value, member.drillable, color, member.unique_name, member.caption);
      script.CaptionLine(u"line,1", member.caption);
      script.ValueLine(u"line,2", value);
      script.Line(u"line = line + 1");
    }
  }
  WriteFooter(script);
  script.WriteTo(document);
  document.CloseExportScript();
  ComputeAngles();
  LayoutLabels(measure);
  MakeTooltips(document);
  ComputeBounds();
  return true;
}

void CPieChart::Reset() {
  Clear();
  m_dSumOfAbsValues = 0;
}

void CPieChart::Clear() {
  m_Slices.clear();
  m_pHoverSlice = nullptr;
}

void CPieChart::AddSlice(double value, const CString& formatted_value, std::uint8_t drillable, COLORREF color,
                         const CString& unique_name, const CString& caption) {
  if (value == 0) return;
  auto& slice = *m_Slices.emplace_back(std::make_unique<CPieSlice>());
  slice.m_dValue = value;
  slice.m_strFormattedValue = formatted_value;
  slice.m_bDrillable = drillable;
  slice.m_crColor = color;
  slice.m_strUniqueName = unique_name;
  slice.m_strTitle = slice.m_strCaption = caption;
  m_dSumOfAbsValues += std::fabs(value);
}

void CPieChart::ComputeAngles() {
  double angle = -90;
  for (const auto& slice : m_Slices) {
    slice->m_dStartAngle = angle;
    slice->m_dSweepAngle = m_dSumOfAbsValues == 0 ? 0 : std::fabs(slice->m_dValue * 360 / m_dSumOfAbsValues);
    angle += slice->m_dSweepAngle;
  }
}

// Each caption sits beyond its slice's middle; it moves outward in steps until it is clear
// of every earlier caption.
void CPieChart::LayoutLabels(const ChartTextMeasure& measure) {
  for (std::size_t slice_idx = 0; slice_idx < m_Slices.size(); ++slice_idx) {
    CPieSlice& slice = *m_Slices[slice_idx];
    const double mid = slice.m_dStartAngle + slice.m_dSweepAngle / 2;
    const double t = mid / 180 * pi;
    slice.m_ptEdge = {static_cast<int>(std::cos(t) * m_dRadius), static_cast<int>(std::sin(t) * m_dRadius)};
    CSize size = measure.MeasureWrapped(slice.m_strCaption, 1000, slice.m_bDrillable != 0);
    size.cx += kDotSide;
    slice.m_bLabelOnRight = (mid >= 270 || mid <= 90) ? 1 : 0;
    for (int gap = kFirstLeaderGap;; gap += kLeaderGapStep) {
      const int reach = static_cast<int>(gap + m_dRadius);
      slice.m_ptLeaderEnd = {static_cast<int>(std::cos(t) * reach), static_cast<int>(std::sin(t) * reach)};
      CRect& label = slice.m_rcLabel;
      label.top = slice.m_ptLeaderEnd.y - size.cy / 2;
      label.bottom = label.top + size.cy;
      label.left = slice.m_bLabelOnRight ? slice.m_ptLeaderEnd.x - 5 : slice.m_ptLeaderEnd.x - size.cx + 5;
      label.right = label.left + size.cx;
      bool clear = true;
      for (std::size_t earlier_idx = 0; earlier_idx < slice_idx && clear; ++earlier_idx) {
        clear = !label.Intersects(m_Slices[earlier_idx]->m_rcLabel);
      }
      if (clear) break;
    }
  }
}

void CPieChart::MakeTooltips(const CPelmarisReaderDoc& document) {
  const CString measure = CurrentMeasureName(document);
  for (const auto& slice : m_Slices) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", slice->m_dSweepAngle * 100 / 360);
    CString percent(buffer);
    percent.Replace(u".", document.m_strDecimalSeparator);
    slice->m_strTooltipText = measure + u": " + slice->m_strFormattedValue + u" (" + percent + u"%)";
    if (slice->m_bDrillable) slice->m_strTooltipText += u"\n\nClick to drill down";
  }
}

void CPieChart::ComputeBounds() {
  const int radius = static_cast<int>(m_dRadius);
  CRect all{-radius, -radius, radius, radius};
  for (const auto& slice : m_Slices) all = all.United(slice->m_rcLabel);
  m_rcContent = all;
  const int c = std::max(all.right, -all.left);
  const int e = std::max(all.bottom, -all.top);
  m_rcBounds = {-c - 10, -e - 10, c + 10, e + 10};
}

int CPieChart::CountVisibleSlices() const {
  int count = 0;
  for (const auto& slice : m_Slices) count += slice->m_dSweepAngle > 0 ? 1 : 0;
  return count;
}

int CPieChart::GetMemberDepth(const CString& member) {
  if (member.IsEmpty()) return -1;
  return ::GetMemberDepth(member);
}

CPieSlice* CPieChart::HitSliceByAngle(CPoint point) const {
  const double x = point.x;
  const double y = point.y;
  if (x < -m_dRadius || x > m_dRadius || y < -m_dRadius || y > m_dRadius) return nullptr;
  if (std::sqrt(x * x + y * y) > m_dRadius) return nullptr;
  double angle = std::atan(y / x) * 180 / pi;
  if (x < 0) angle += 180;
  for (const auto& slice : m_Slices) {
    if (slice->m_dStartAngle <= angle && angle < slice->m_dStartAngle + slice->m_dSweepAngle) return slice.get();
  }
  return nullptr;
}

CPieSlice* CPieChart::HitLeaderEnd(CPoint point) const {
  for (const auto& slice : m_Slices) {
    CRect end = slice->m_rcLabel;
    if (slice->m_bLabelOnRight) {
      end.right = end.left + kDotSide;
    } else {
      end.left = end.right - kDotSide;
    }
    if (end.PtInRect(point)) return slice.get();
  }
  return nullptr;
}

CPieSlice* CPieChart::HitLabel(CPoint point) const {
  for (const auto& slice : m_Slices) {
    CRect text = slice->m_rcLabel;
    if (slice->m_bLabelOnRight) {
      text.left += kDotSide;
    } else {
      text.right -= kDotSide;
    }
    if (text.PtInRect(point)) return slice.get();
  }
  return nullptr;
}

CPieSlice* CPieChart::HitAny(CPoint point) const {
  if (CPieSlice* slice = HitSliceByAngle(point)) return slice;
  if (CPieSlice* slice = HitLeaderEnd(point)) return slice;
  return HitLabel(point);
}

bool CPieChart::IsOnDisc(CPoint point, bool edge_included) const {
  if (m_nDrillUpLevels <= 0) return false;
  const double distance = std::sqrt(double(point.x) * point.x + double(point.y) * point.y);
  return edge_included ? distance <= kDiscRadius : distance < kDiscRadius;
}

bool CPieChart::IsHandAt(CPoint point) const {
  if (IsOnDisc(point, true)) return true;
  const CPieSlice* slice = HitLabel(point);
  if (!slice) slice = HitSliceByAngle(point);
  return slice && slice->m_bDrillable;
}

bool CPieChart::DrillAt(CPelmarisReaderDoc& document, CPoint point) const {
  if (IsOnDisc(point, false)) {
    document.SetRowsAxis(GetParentMember(m_strRowsValue), true);
    return true;
  }
  const CPieSlice* slice = HitAny(point);
  if (!slice || !slice->m_bDrillable) return false;
  document.SetRowsAxis(slice->m_strUniqueName, true);
  return true;
}
