#include "designer/model/TransformationGroupCustom.h"

#include "platform/core/split_array.h"
#include "platform/core/archive.h"

void CTransformationGroupCustom::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strCode;
  } else {
    ar >> m_strCode;
  }
}

std::unique_ptr<CTransformationGroupBase> CTransformationGroupCustom::Clone() const {
  return std::make_unique<CTransformationGroupCustom>(*this);
}

void CTransformationGroupCustom::GetCode(CStringArray& lines, const CString& key) const {
  (void)key;
  lines.Append(CSplitArray(m_strCode));
}
