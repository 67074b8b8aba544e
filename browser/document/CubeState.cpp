/*
 * Resets, copies and stores one pivot layout. The order of the fields in SerializeVersioned is the
 * file format, so its storing and loading halves must name the same fields in the same order and
 * widths. A new field needs a line in CopyFrom, and in the file it has to go behind a check of a
 * higher version, as m_strSubrows does.
 */
#include "browser/document/CubeState.h"

#include <memory>

void CCubeState::Clear() {
  m_Filters.RemoveAll();
  m_bDefault = 0;
  m_bShowEmptyCells = 0;
  m_nMeasure = 0;
  m_nSort = 0;
  m_strRows.Empty();
  m_strSubrows.Empty();
  m_strColumns.Empty();
  m_strTopFunction.Empty();
  m_strTopArgument.Empty();
}

void CCubeState::CopyFrom(const CCubeState& other) {
  // Without this test Clear would wipe the source as well.
  if (&other == this) return;
  Clear();
  m_strName = other.m_strName;
  m_bDefault = other.m_bDefault;
  m_nSort = other.m_nSort;
  m_strTopFunction = other.m_strTopFunction;
  m_strTopArgument = other.m_strTopArgument;
  m_bShowEmptyCells = other.m_bShowEmptyCells;
  for (const auto& filter : other.m_Filters) {
    // The array owns its filters, so the copy gets new ones and later changes to either state
    // leave the other alone.
    m_Filters.Add(std::make_unique<CFilter>(filter->m_strMember, filter->m_bHasPrevious, filter->m_bHasNext));
  }
  m_nOption = other.m_nOption;
  m_strRows = other.m_strRows;
  m_strSubrows = other.m_strSubrows;
  m_strColumns = other.m_strColumns;
  m_nViewType = other.m_nViewType;
  m_nMeasure = other.m_nMeasure;
}

void CCubeState::SerializeVersioned(CArchive& archive, int version) {
  if (archive.IsStoring()) {
    archive << m_strName << static_cast<std::uint8_t>(m_bDefault ? 1 : 0)
            << static_cast<std::uint8_t>(m_bShowEmptyCells ? 1 : 0) << std::int32_t{m_nOption}
            << std::int32_t{m_nViewType} << std::int32_t{m_nMeasure} << m_strRows << m_strColumns
            << std::int32_t{m_nSort} << m_strTopFunction << m_strTopArgument << std::int32_t{m_Filters.GetSize()};
    for (const auto& filter : m_Filters) filter->Serialize(archive);
    if (version >= 3) archive << m_strSubrows;
    return;
  }
  // The file holds flags as one byte and numbers as 32 bits; both pass through these locals, and a
  // flag byte other than 0 becomes 1.
  std::uint8_t flag = 0;
  std::int32_t number = 0;
  archive >> m_strName >> flag;
  m_bDefault = flag != 0 ? 1 : 0;
  archive >> flag;
  m_bShowEmptyCells = flag != 0 ? 1 : 0;
  archive >> number;
  m_nOption = number;
  archive >> number;
  m_nViewType = number;
  archive >> number;
  m_nMeasure = number;
  archive >> m_strRows >> m_strColumns >> number;
  m_nSort = number;
  archive >> m_strTopFunction >> m_strTopArgument;
  std::int32_t filter_count = 0;
  archive >> filter_count;
  // The count is not trusted for an allocation: a short file ends the loop at its first short read.
  for (std::int32_t filter_idx = 0; filter_idx < filter_count; ++filter_idx) {
    auto filter = std::make_unique<CFilter>();
    filter->Serialize(archive);
    m_Filters.Add(std::move(filter));
  }
  // A version 2 record ends with the filters; m_strSubrows then keeps its value, which is empty in
  // a new state.
  if (version >= 3) archive >> m_strSubrows;
}
