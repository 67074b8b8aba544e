#include "dashboard/shell/ReportPreview.h"

#include <sys/stat.h>

#include "platform/core/percent_encoding.h"

std::optional<CString> PreviewPagePath(const CDashboardDoc& document) {
  const CString path = document.m_pShownItem ? document.m_pShownItem->m_strPagePath : document.m_dashboard.m_strPagePath;
  struct stat status {};
  if (path.IsEmpty() || ::stat(path.ToUtf8().c_str(), &status) != 0) return std::nullopt;
  return path;
}

CString FileUrl(const CString& path) {
  CString url(u"file://");
  int start = 0;
  while (start <= path.GetLength()) {
    int slash = path.Find(u'/', start);
    if (slash < 0) slash = path.GetLength();
    url += pelmaris::core::PercentEncode(path.Mid(start, slash - start));
    if (slash < path.GetLength()) url += u"/";
    start = slash + 1;
  }
  return url;
}
