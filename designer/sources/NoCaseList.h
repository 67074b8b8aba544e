#pragma once
// What the designer's sorted lists, combos and links do with their texts: ignore case.
#include "platform/core/collections.h"

// Whether text begins with prefix (ignoring case); an empty prefix begins every text.
bool StartsWithNoCase(const CString& text, const CString& prefix);

// The first of the items (any range of CString) that begins with prefix (ignoring case); -1
// when none does.
template <class Items>
int FindByPrefix(const Items& items, const CString& prefix) {
  int item_idx = 0;
  for (const CString& item : items) {
    if (StartsWithNoCase(item, prefix)) return item_idx;
    ++item_idx;
  }
  return -1;
}
// Orders the items ignoring case; equal texts keep their order.
void SortNoCase(CStringArray& items);
