#include "designer/sources/NoCaseList.h"

#include <algorithm>
#include <vector>

int FindByPrefix(const CStringArray& items, const CString& prefix) {
  for (int item_idx = 0; item_idx < items.GetSize(); ++item_idx) {
    if (items[item_idx].Left(prefix.GetLength()).CompareNoCase(prefix) == 0) return item_idx;
  }
  return -1;
}

void SortNoCase(CStringArray& items) {
  std::vector<CString> sorted(items.begin(), items.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
  items.RemoveAll();
  for (const CString& item : sorted) items.Add(item);
}
