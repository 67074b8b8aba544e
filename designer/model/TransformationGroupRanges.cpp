#include "designer/model/TransformationGroupRanges.h"

#include "designer/model/ProjectFileError.h"
#include "platform/core/archive.h"

CTransformationGroupRanges::CTransformationGroupRanges(const CTransformationGroupRanges& other)
    : CTransformationGroupBase(other) {
  for (const auto& range : other.m_arrRanges) m_arrRanges.Add(range->Clone());
}

void CTransformationGroupRanges::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<int32_t>(m_arrRanges.GetSize());
    for (const auto& range : m_arrRanges) range->Serialize(ar);
    return;
  }
  const int32_t count = ReadCount(ar);
  m_arrRanges.RemoveAll();
  for (int32_t range_idx = 0; range_idx < count; ++range_idx) {
    auto range = std::make_unique<CRange>();
    range->Serialize(ar);
    m_arrRanges.Add(std::move(range));
  }
}

std::unique_ptr<CTransformationGroupBase> CTransformationGroupRanges::Clone() const {
  return std::make_unique<CTransformationGroupRanges>(*this);
}

template <class ValueOf>
void CTransformationGroupRanges::AppendTests(CStringArray& lines, ValueOf value_of) const {
  if (m_arrRanges.IsEmpty()) return;
  for (int range_idx = 0; range_idx < m_arrRanges.GetSize(); ++range_idx) {
    const CString keyword = range_idx == 0 ? u"  If " : u"  ElseIf ";
    lines.Add(keyword + m_arrRanges[range_idx]->GetCondition() + u" Then");
    lines.Add(u"    a = " + ScriptStringLiteral(value_of(range_idx)));
  }
  lines.Add(u"  End If");
}

void CTransformationGroupRanges::GetCode(CStringArray& lines, const CString& key) const {
  (void)key;
  AppendTests(lines, [this](int range_idx) { return m_arrRanges[range_idx]->m_strLabel; });
}

void CTransformationGroupRanges::GetSortCode(CStringArray& lines, const CString& key) const {
  (void)key;
  CString count_text;
  count_text.Format(u"%d", m_arrRanges.GetSize());
  CString index_format;
  index_format.Format(u"%%0%dd", count_text.GetLength());
  AppendTests(lines, [&index_format](int range_idx) {
    CString index_text;
    index_text.Format(index_format, range_idx);
    return index_text;
  });
}
