/*
 * Picks between two stored page paths and returns the choice only after stat succeeds, so an empty
 * or missing path yields nullopt.
 */
#include "dashboard/shell/ReportPreview.h"

#include <sys/stat.h>


std::optional<CString> PreviewPagePath(const CDashboardDoc& document) {
  const CString path = document.m_pShownItem ? document.m_pShownItem->m_strPagePath : document.m_dashboard.m_strPagePath;
  struct stat status {};
  if (path.IsEmpty() || ::stat(path.ToUtf8().c_str(), &status) != 0) return std::nullopt;
  return path;
}
