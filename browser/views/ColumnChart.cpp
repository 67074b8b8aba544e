#include "browser/views/ColumnChart.h"

void CSerie::SetValue(double value, const CString& formatted_value, const CString& measure_name) {
  m_dValue = value;
  m_strTooltipText = measure_name + u": " + formatted_value;
}

CSerie* CCategory::AddSerie(const CString& unique_name, const CString& caption) {
  auto& serie = m_Series.emplace_back(std::make_unique<CSerie>(unique_name));
  serie->m_strCaption = caption;
  serie->m_strTooltipTitle = caption.IsEmpty() ? m_strCaption : m_strCaption + u" / " + caption;
  return serie.get();
}

CCategory* CColumnChart::AddCategory() { return m_Categories.emplace_back(std::make_unique<CCategory>()).get(); }

void CColumnChart::Clear() {
  m_bHasSeries = 1;
  m_Categories.clear();
  m_Ticks.clear();
  m_rcPlot.SetRectEmpty();
  m_rcRowsStrip.SetRectEmpty();
  m_rcColumnsStrip.SetRectEmpty();
  m_RowsPath.RemoveAll();
  m_ColumnsPath.RemoveAll();
}

CCategory* CColumnChart::HitCategoryLabel(CPoint point) const {
  for (const auto& category : m_Categories) {
    if (category->m_rcLabel.PtInRect(point)) return category.get();
  }
  return nullptr;
}

CSerie* CColumnChart::HitSerieLabel(CPoint point) const {
  for (const auto& category : m_Categories) {
    for (const auto& serie : category->m_Series) {
      if (serie->m_rcLabel.PtInRect(point)) return serie.get();
    }
  }
  return nullptr;
}

CSerie* CColumnChart::HitSerieDot(CPoint point) const {
  for (const auto& category : m_Categories) {
    for (const auto& serie : category->m_Series) {
      if (serie->m_rcDot.PtInRect(point)) return serie.get();
    }
  }
  return nullptr;
}

void CColumnChart::ShiftPlot(int dx) {
  for (const auto& category : m_Categories) {
    for (const auto& serie : category->m_Series) {
      serie->m_rcBar.OffsetRect(dx, 0);
      serie->m_rcLabel.OffsetRect(dx, 0);
      serie->m_rcDot.OffsetRect(dx, 0);
      serie->m_ptBarEnd.x += dx;
      serie->m_ptLeaderEnd.x += dx;
    }
  }
  for (const auto& tick : m_Ticks) {
    tick->m_rcMark.OffsetRect(dx, 0);
    tick->m_rcLabel.OffsetRect(dx, 0);
  }
  m_rcPlot.right += dx;
}

bool CColumnChart::IsHandAt(CPoint point) const {
  const CCategory* category = HitCategoryLabel(point);
  if (category && category->m_bDrillable) return true;
  const CSerie* serie = HitSerieLabel(point);
  if (serie && serie->m_bDrillable) return true;
  return m_rcRowsStrip.PtInRect(point) || m_rcColumnsStrip.PtInRect(point);
}

bool CColumnChart::DrillAt(CPelmarisReaderDoc& document, CPoint point) const {
  if (const CCategory* category = HitCategoryLabel(point); category && category->m_bDrillable) {
    document.SetRowsAxis(category->m_strUniqueName, true);
    return true;
  }
  if (const CSerie* serie = HitSerieLabel(point); serie && serie->m_bDrillable) {
    document.SetColumnsAxis(serie->m_strUniqueName, true);
    return true;
  }
  if (m_RowsPath.GetSize() > 1 && m_rcRowsStrip.PtInRect(point)) {
    document.SetRowsAxis(m_RowsPath[m_RowsPath.GetSize() - 2], true);
    return true;
  }
  if (m_ColumnsPath.GetSize() > 1 && m_rcColumnsStrip.PtInRect(point)) {
    document.SetColumnsAxis(m_ColumnsPath[m_ColumnsPath.GetSize() - 2], true);
    return true;
  }
  return false;
}
