#pragma once
// Checks of a diagram's boxes, shared by the layout's tests and the window's.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "designer/model/Query.h"
#include "designer/model/Table.h"

using PlacedBoxes = std::vector<std::pair<const CTable*, CRect>>;

// The boxes that have a place, with their rectangles.
inline PlacedBoxes BoxesPlaced(const CQuery& query) {
  PlacedBoxes placed;
  for (const auto& table : query.m_arrTables) {
    if (table->HasPlace()) placed.emplace_back(table.get(), table->m_rectBox);
  }
  return placed;
}

inline void ExpectBoxesKept(const PlacedBoxes& placed) {
  for (const auto& [table, before] : placed) EXPECT_EQ(table->m_rectBox, before) << table->m_strDisplayName.ToUtf8();
}

inline void ExpectNoTwoBoxesOverlap(const CQuery& query) {
  for (int first = 0; first < query.m_arrTables.GetSize(); ++first) {
    for (int second = first + 1; second < query.m_arrTables.GetSize(); ++second) {
      EXPECT_FALSE(query.m_arrTables[first]->m_rectBox.Intersects(query.m_arrTables[second]->m_rectBox))
          << query.m_arrTables[first]->m_strDisplayName.ToUtf8() << " and " << query.m_arrTables[second]->m_strDisplayName.ToUtf8();
    }
  }
}
