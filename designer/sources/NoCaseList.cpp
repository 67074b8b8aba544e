/*
 * Compares and sorts texts without regard to case.
 */
#include "designer/sources/NoCaseList.h"

#include <algorithm>
#include <vector>

bool StartsWithNoCase(const CString& text, const CString& prefix) {
  // A text shorter than the prefix is taken whole by Left and compares as different.
  return text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

void SortNoCase(CStringArray& items) {
  std::vector<CString> sorted(items.begin(), items.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
  items.RemoveAll();
  for (const CString& item : sorted) items.Add(item);
}
