/*
 * Works on the document's report array by index and object pointer. FindReportIndex turns a tree
 * item's object into an index, and deleting and moving both start from it, so an object that is
 * not a report changes nothing. Both edits set the modified flag, but only deletion updates the
 * views itself.
 */
#include "dashboard/shell/ReportTreeLogic.h"

#include <algorithm>

int ReportTreeHeight(int item_height, int item_count, int view_height) {
  // With items 20 high and a view 600 high, 3 items give min(70, 200) = 70 and 20 items give
  // min(410, 200) = 200.
  return std::min(item_height * item_count + item_height / 2, view_height / 3);
}

CMyReport* ReportToSelectAfterUpdate(const CDashboardDoc& document) {
  for (const auto& report : document.m_arrReports) {
    CMyReport* candidate = report.get();
    if (candidate == document.m_pReportToSelect || candidate == document.m_pShownItem) return candidate;
  }
  return nullptr;
}

int FindReportIndex(const CDashboardDoc& document, const CPropertyArray* object) {
  for (int report_idx = 0; report_idx < document.m_arrReports.GetSize(); ++report_idx) {
    // The object test keeps a null argument from matching an empty slot.
    if (object && document.m_arrReports[report_idx] == object) return report_idx;
  }
  return -1;
}

std::unique_ptr<CMyReport> DeleteReport(CDashboardDoc& document, const CPropertyArray* object) {
  const int index = FindReportIndex(document, object);
  if (index < 0) return nullptr;
  // Cleared whichever report is deleted, even when another one is shown.
  document.m_pShownItem = nullptr;
  std::unique_ptr<CMyReport> removed = document.m_arrReports.RemoveAt(index);
  document.SetModifiedFlag(true);
  // The dashboard page drops the portlet at once, rebuilt from the other reports' last render.
  if (!document.m_dashboard.m_strPagePath.IsEmpty()) {
    VariableMap variables;
    document.BuildVariableMap(variables);
    document.GenerateDashboardPage(variables);
  }
  document.UpdateAllViews(nullptr);
  return removed;
}

bool CanMoveReport(const CDashboardDoc& document, const CPropertyArray* object, int step) {
  const int index = FindReportIndex(document, object);
  return index >= 0 && index + step >= 0 && index + step < document.m_arrReports.GetSize();
}

bool MoveReport(CDashboardDoc& document, const CPropertyArray* object, int step) {
  if (!CanMoveReport(document, object, step)) return false;
  const int index = FindReportIndex(document, object);
  // SetAt hands back the old owner, so three calls swap two unique_ptrs; the slot at index is null
  // until the last one.
  auto moving = document.m_arrReports.SetAt(index, nullptr);
  auto neighbour = document.m_arrReports.SetAt(index + step, std::move(moving));
  document.m_arrReports.SetAt(index, std::move(neighbour));
  document.SetModifiedFlag(true);
  return true;
}
