#pragma once
#include <cstdint>

#include "browser/document/Filter.h"
#include "platform/core/collections.h"

// One pivot layout: what lies on rows, columns and sub-rows, the measure, the slicer, sort and
// top set, empty cells and the view. Also the unit of a favorite.
class CCubeState {
 public:
  CCubeState() { Clear(); }
  CCubeState(const CCubeState&) = delete;
  CCubeState& operator=(const CCubeState&) = delete;

  // Everything but the name, the option and the view type back to nothing.
  void Clear();
  void CopyFrom(const CCubeState& other);
  // The state record of a favorites file of that version (sub-rows from version 3 on).
  void SerializeVersioned(CArchive& archive, int version);

  CString m_strName;
  std::uint8_t m_bDefault = 0;
  int m_nOption = 0;
  int m_nSort = 0;  // 1 ascending, -1 descending, 0 none
  int m_nMeasure = 0;
  CString m_strTopFunction;
  CString m_strTopArgument;
  std::uint8_t m_bShowEmptyCells = 0;
  COwningArray<CFilter> m_Filters;
  int m_nViewType = 0;  // 1 grid, 2 pie, 3 bar
  CString m_strRows;
  CString m_strColumns;
  CString m_strSubrows;
};

// The newest favorites file layout this program reads and writes.
inline constexpr int kFavoritesVersion = 3;
