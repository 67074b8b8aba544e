#pragma once
// What a sorted list control does to its items: orders them by text ignoring case, equal
// texts in the order they were added.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"

template <class Data>
void SortItems(std::vector<std::pair<CString, Data>>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first.CompareNoCase(b.first) < 0; });
}

inline void SortTexts(std::vector<CString>& texts) {
  std::stable_sort(texts.begin(), texts.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
}
