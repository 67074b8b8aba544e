#include "designer/model/OneToOneAssociation.h"

#include "designer/model/ProjectFileError.h"
#include "platform/core/archive.h"

void COneToOneAssociation::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strCategory << static_cast<int32_t>(m_arrValues.GetSize());
    for (const CString& value : m_arrValues) ar << value;
    return;
  }
  ar >> m_strCategory;
  const int32_t count = ReadCount(ar);
  m_arrValues.RemoveAll();
  for (int32_t value_idx = 0; value_idx < count; ++value_idx) m_arrValues.Add(ar.ReadString());
}
