#pragma once
#include <cstdint>

#include "platform/core/archive.h"

// A slicer member of a pivot state. The sibling flags come from the caller; they are kept and
// saved, and nothing in the document reads them.
class CFilter {
 public:
  CFilter() = default;
  CFilter(CString member, bool has_previous, bool has_next)
      : m_strMember(std::move(member)), m_bHasPrevious(has_previous ? 1 : 0), m_bHasNext(has_next ? 1 : 0) {}

  // The member, then the two flags as one byte each.
  void Serialize(CArchive& archive);

  CString m_strMember;
  std::uint8_t m_bHasPrevious = 0;
  std::uint8_t m_bHasNext = 0;
};
