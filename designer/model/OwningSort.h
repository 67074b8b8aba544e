#pragma once
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/collections.h"

// Reorders an owning array in place by less(a, b) on its elements. Stable, so sorting a sorted
// array again (each save does) leaves equal elements where they were.
template <class T, class Less>
void SortOwningArray(COwningArray<T>& array, Less less) {
  std::vector<std::unique_ptr<T>> items;
  while (!array.IsEmpty()) items.push_back(array.Release(0));
  std::stable_sort(items.begin(), items.end(), [&less](const auto& a, const auto& b) { return less(*a, *b); });
  for (auto& item : items) array.Add(std::move(item));
}
